// The icon's drawing: a small console window, a title bar over the grey main window with the
// output pane (two lines of text and a highlighted block) and the command line below it.
#include "frontend/window/vork_icon_image.h"

#include <algorithm>

namespace vork_icon {
namespace {

constexpr uint32_t FRAME = 0xFF202020;
constexpr uint32_t TITLE = 0xFF000080;
constexpr uint32_t FACE = 0xFFC0C0C0;
constexpr uint32_t PANE = 0xFFFFFFFF;
constexpr uint32_t TEXT = 0xFF000000;
constexpr uint32_t MARK = 0xFF000080;
constexpr uint32_t MARK_TEXT = 0xFFFFFFFF;

// One channel of a colour, 0..255.
double Channel(uint32_t argb, int shift) { return static_cast<double>((argb >> shift) & 0xFF); }

}  // namespace

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {1, 2, 30, 28, FRAME},      // the window's outline
        {2, 3, 28, 5, TITLE},       // title bar
        {2, 8, 28, 21, FACE},       // the grey main window
        {4, 10, 24, 13, PANE},      // the output pane
        {6, 12, 14, 2, TEXT},       // a line of text
        {6, 16, 6, 2, TEXT},        // a shorter one, then a marked block
        {12, 15, 12, 4, MARK},
        {14, 16, 8, 2, MARK_TEXT},
        {4, 25, 8, 3, PANE},        // the label and the command line below the pane
        {13, 25, 15, 3, PANE},
        {14, 26, 1, 1, TEXT},       // the caret
    };
    return shapes;
}

std::vector<uint32_t> Render(int size) {
    if (size < 1 || size > 1024) return {};
    const size_t count = static_cast<size_t>(size) * static_cast<size_t>(size);
    // Premultiplied channels, painted over from back to front.
    std::vector<double> a(count, 0.0), r(count, 0.0), g(count, 0.0), b(count, 0.0);
    const double scale = static_cast<double>(size) / GRID;
    for (const Shape& s : Shapes()) {
        const double left = s.x * scale, top = s.y * scale;
        const double right = (s.x + s.width) * scale, bottom = (s.y + s.height) * scale;
        const double alpha = Channel(s.argb, 24) / 255.0;
        const int x0 = static_cast<int>(left), x1 = std::min(size, static_cast<int>(right + 0.999999));
        const int y0 = static_cast<int>(top), y1 = std::min(size, static_cast<int>(bottom + 0.999999));
        for (int y = y0; y < y1; ++y) {
            const double cy = std::min<double>(bottom, y + 1) - std::max<double>(top, y);
            for (int x = x0; x < x1; ++x) {
                const double cx = std::min<double>(right, x + 1) - std::max<double>(left, x);
                const double cover = std::clamp(cx * cy, 0.0, 1.0) * alpha;
                if (cover <= 0) continue;
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x);
                a[i] = cover + a[i] * (1 - cover);
                r[i] = cover * Channel(s.argb, 16) + r[i] * (1 - cover);
                g[i] = cover * Channel(s.argb, 8) + g[i] * (1 - cover);
                b[i] = cover * Channel(s.argb, 0) + b[i] * (1 - cover);
            }
        }
    }
    std::vector<uint32_t> pixels(count, 0);
    for (size_t i = 0; i < count; ++i) {
        if (a[i] <= 0) continue;
        auto byte = [](double v) { return static_cast<uint32_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
        pixels[i] = byte(a[i] * 255) << 24 | byte(r[i] / a[i]) << 16 | byte(g[i] / a[i]) << 8 | byte(b[i] / a[i]);
    }
    return pixels;
}

}  // namespace vork_icon
