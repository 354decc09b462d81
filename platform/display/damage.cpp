// Finding the changed parts of a presented image by comparing it with the one shown before.
#include "platform/display/damage.h"

#include <algorithm>
#include <cstring>

namespace plat::display {

namespace {
// Up to this many bands are returned one by one; with 17 or more, Bands returns only their
// bounding box.
constexpr size_t MAX_BOXES = 16;
}

// A row table shorter than the height counts as none. The plain array is then read with rows of
// exactly `width` pixels, one after another without padding.
const uint32_t* ImageRow(const Surface& image, int y) {
    if (image.rows.size() >= static_cast<size_t>(image.height)) return image.row(y);
    return image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
}

namespace {

// Groups the changed rows into bands. `rowChange(y, &left, &right)` tells whether row y
// changed and where: the pixels [left, right).
template <typename RowChange>
std::vector<Box> Bands(int width, int height, RowChange rowChange) {
    // The boxes come out from top to bottom and never share a row, as one unchanged row ends a
    // band. If rows 2 and 3 change at [5, 9) and [3, 7), the band is x 3, y 2, w 6, h 2.
    std::vector<Box> boxes;
    bool open = false;
    Box band;
    // The right edge is kept apart from the band because a later row may still move `band.x` left;
    // the width is certain only when the band closes.
    int bandRight = 0;
    auto close = [&] {
        if (!open) return;
        band.w = bandRight - band.x;
        boxes.push_back(band);
        open = false;
    };
    for (int y = 0; y < height; ++y) {
        // Each row starts from the full width, since `rowChange` only narrows the two ends.
        int left = 0, right = width;
        if (!rowChange(y, &left, &right)) {
            close();
            continue;
        }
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

}  // namespace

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
    return Bands(width, height, [&](int y, int* left, int* right) {
        const uint32_t* now = ImageRow(image, y);
        uint32_t* before = shown.row(y);
        // Past this test at least one pixel differs, which is what stops the two scans below; they
        // have no bounds check of their own.
        if (std::memcmp(now, before, rowBytes) == 0) return false;
        while (now[*left] == before[*left]) ++*left;
        while (now[*right - 1] == before[*right - 1]) --*right;
        // Pixels outside the span are equal already, so this makes the whole row match `image` for
        // the next comparison.
        std::memcpy(before + *left, now + *left, static_cast<size_t>(*right - *left) * sizeof(uint32_t));
        return true;
    });
}

std::vector<Box> ChangedBoxes(const Surface& image, const ShownPixels& shown) {
    const int width = image.width, height = image.height;
    if (width <= 0 || height <= 0 || !shown.pixels) return {};
    const size_t step = static_cast<size_t>(std::max(shown.scale, 1));
    // The mask clears bits of the window's pixels only, so an image pixel can match only if its
    // own bits under `ignore` are zero.
    const uint32_t keep = ~shown.ignore;
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
    return Bands(width, height, [&](int y, int* left, int* right) {
        const uint32_t* now = ImageRow(image, y);
        // With scale 2 and pitch 200, image row 3 starts at window pixel 3 * 2 * 200 = 1200, and
        // column x lies 2 * x further on.
        const uint32_t* before = shown.pixels + static_cast<size_t>(y) * step * shown.pitch;
        // A byte comparison of whole rows works only when the window's pixels lie side by side and
        // every bit counts.
        if (step == 1 && keep == ~0u) {
            if (std::memcmp(now, before, rowBytes) == 0) return false;
        } else {
            int x = 0;
            while (x < width && now[x] == (before[static_cast<size_t>(x) * step] & keep)) ++x;
            if (x == width) return false;
        }
        while (now[*left] == (before[static_cast<size_t>(*left) * step] & keep)) ++*left;
        while (now[*right - 1] == (before[static_cast<size_t>(*right - 1) * step] & keep)) --*right;
        return true;
    });
}

}  // namespace plat::display
