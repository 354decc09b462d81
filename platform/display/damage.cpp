// Finding the changed parts of a presented image by comparing it with the one shown before.
#include "platform/display/damage.h"

#include <algorithm>
#include <cstring>

namespace plat::display {

namespace {
// Each new image is compared row by row with `shown`, and the changed span of a row is copied over
// at once, so one pass both finds the damage and updates the copy. The caller must keep the same
// `shown` between calls, since changes are judged against it alone.
constexpr size_t MAX_BOXES = 16;
}

// A row table with fewer entries than the height is not used; the pixel array is then read as rows
// of `width` pixels without gaps.
const uint32_t* ImageRow(const Surface& image, int y) {
    if (image.rows.size() >= static_cast<size_t>(image.height)) return image.row(y);
    return image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
}

std::vector<Box> UpdateShown(Surface& shown, const Surface& image) {
    const int width = image.width, height = image.height;
    std::vector<Box> boxes;
    if (width <= 0 || height <= 0) return boxes;
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
    if (shown.width != width || shown.height != height) {
        shown.resize(width, height);
        for (int y = 0; y < height; ++y) std::memcpy(shown.row(y), ImageRow(image, y), rowBytes);
        boxes.push_back(Box{0, 0, width, height});
        return boxes;
    }
    bool open = false;
    Box band;
    int bandRight = 0;
    // The band's width is settled only here, once its last row is known; without an open band this
    // does nothing.
    auto close = [&] {
        if (!open) return;
        band.w = bandRight - band.x;
        boxes.push_back(band);
        open = false;
    };
    for (int y = 0; y < height; ++y) {
        const uint32_t* now = ImageRow(image, y);
        uint32_t* before = shown.row(y);
        if (std::memcmp(now, before, rowBytes) == 0) {
            close();
            continue;
        }
        // The rows are known to differ, so both scans stop without a bounds check. If pixels 3 and
        // 6 changed, left is 3 and right 7.
        int left = 0;
        while (now[left] == before[left]) ++left;
        int right = width;
        while (now[right - 1] == before[right - 1]) --right;
        std::memcpy(before + left, now + left, static_cast<size_t>(right - left) * sizeof(uint32_t));
        if (!open) {
            open = true;
            band = Box{left, y, 0, 0};
            bandRight = right;
        } else {
            band.x = std::min(band.x, left);
            bandRight = std::max(bandRight, right);
        }
        band.h = y + 1 - band.y;
    }
    close();
    if (boxes.size() > MAX_BOXES) {
        // The edges start inverted, so the first box sets all four.
        int left = width, top = height, right = 0, bottom = 0;
        for (const Box& b : boxes) {
            left = std::min(left, b.x);
            top = std::min(top, b.y);
            right = std::max(right, b.x + b.w);
            bottom = std::max(bottom, b.y + b.h);
        }
        boxes.assign(1, Box{left, top, right - left, bottom - top});
    }
    return boxes;
}

}  // namespace plat::display
