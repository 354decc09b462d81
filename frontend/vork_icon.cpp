// The program's icon "VorkIcon", drawn in code: a small console window, a title bar over a dark
// pane with two lines of text and a highlighted block, the way the front end looks.
#include "frontend/vork_icon.h"

#include <cstdint>
#include <vector>

#include "platform/win16.h"

namespace {

constexpr int ICON_SIZE = 32;

constexpr uint32_t CLEAR = 0x00000000;
constexpr uint32_t FRAME = 0xFF202020;
constexpr uint32_t TITLE = 0xFF000080;
constexpr uint32_t FACE = 0xFFC0C0C0;
constexpr uint32_t PANE = 0xFFFFFFFF;
constexpr uint32_t TEXT = 0xFF000000;
constexpr uint32_t MARK = 0xFF000080;
constexpr uint32_t MARK_TEXT = 0xFFFFFFFF;

void Fill(std::vector<uint32_t>& px, int x, int y, int w, int h, uint32_t colour) {
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col) px[static_cast<size_t>(row * ICON_SIZE + col)] = colour;
}

std::vector<uint32_t> DrawIcon() {
    std::vector<uint32_t> px(ICON_SIZE * ICON_SIZE, CLEAR);
    Fill(px, 1, 2, 30, 28, FRAME);     // the window's outline
    Fill(px, 2, 3, 28, 5, TITLE);      // title bar
    Fill(px, 2, 8, 28, 21, FACE);      // the grey main window
    Fill(px, 4, 10, 24, 13, PANE);     // the output pane
    Fill(px, 6, 12, 14, 2, TEXT);      // a line of text
    Fill(px, 6, 16, 6, 2, TEXT);       // a shorter one, then a marked block
    Fill(px, 12, 15, 12, 4, MARK);
    Fill(px, 14, 16, 8, 2, MARK_TEXT);
    Fill(px, 4, 25, 8, 3, PANE);       // the label and the command line below the pane
    Fill(px, 13, 25, 15, 3, PANE);
    Fill(px, 14, 26, 1, 1, TEXT);
    return px;
}

}  // namespace

void RegisterVorkIcon() {
    static const std::vector<uint32_t> pixels = DrawIcon();
    RegisterIcon("VorkIcon", ICON_SIZE, ICON_SIZE, pixels.data());
}
