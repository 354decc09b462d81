// The program's icon as a drawing: rectangles on a 32 x 32 grid, painted in order. The window's
// icon is the drawing at 32 pixels; the installed icons are the same drawing at other sizes.
#pragma once

#include <cstdint>
#include <vector>

namespace vork_icon {

constexpr int GRID = 32;

struct Shape {
    int x, y, width, height;  // in grid units
    uint32_t argb;            // 0xAARRGGBB
};

const std::vector<Shape>& Shapes();

// The drawing at `size` x `size` pixels (0xAARRGGBB, row by row). Each pixel takes every
// shape's colour by the part of the pixel the shape covers, so sizes that are multiples of the
// grid repeat its pixels exactly and other sizes blend the edges. Empty for a size outside
// 1..1024.
std::vector<uint32_t> Render(int size);

}  // namespace vork_icon
