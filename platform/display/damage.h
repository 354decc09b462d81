// What changed between two presented images, so that a back end shows only that.
// Private to platform/display/.
#pragma once

#include <vector>

#include "platform/internal/surface.h"

namespace plat::display {

// A rectangle of image pixels: left, top, width, height.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

// The pixels of row `y` of an image handed to present (rows through the row table when it
// has one, else the plain pixel array).
const uint32_t* ImageRow(const Surface& image, int y);

// Brings `shown` (a plain copy of the image last shown) up to `image` and returns the boxes
// that differ: changed rows grouped in bands, each band as wide as its changes. A size change
// gives one box over everything. Many bands are merged into their bounding box, since a few
// large updates cost less than very many small ones.
std::vector<Box> UpdateShown(Surface& shown, const Surface& image);

// What a window's own pixels show of the image last presented into them, each image pixel as
// the top-left pixel of a `scale` x `scale` square, `pitch` pixels a row; bits of `ignore`
// (an alpha channel) are not compared.
struct ShownPixels {
    const uint32_t* pixels = nullptr;
    size_t pitch = 0;
    int scale = 1;
    uint32_t ignore = 0;
};

// The boxes of `image` that differ from what `shown` shows, grouped as UpdateShown groups
// them; `shown` is left as it is (the caller draws the boxes into it).
std::vector<Box> ChangedBoxes(const Surface& image, const ShownPixels& shown);

}  // namespace plat::display
