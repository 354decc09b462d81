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

}  // namespace plat::display
