// A pixel surface: what a window's client area, a non-client part or a composed image is drawn
// into. Rows are addressed through a row table so that a full-width scroll moves row entries
// instead of pixels. Pixels are 0x00RRGGBB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t*> rows;

    Surface() = default;
    // A copy has rows of its own, in the original's order (after a scroll they are out of
    // order), pointing into its own pixels.
    Surface(const Surface& other);
    Surface& operator=(const Surface& other);
    Surface(Surface&&) noexcept = default;
    Surface& operator=(Surface&&) noexcept = default;

    // Reallocates to width x height filled with `fill`; the row table is reset to identity.
    void resize(int newWidth, int newHeight, uint32_t fill = 0xFFFFFF);
    uint32_t* row(int y) { return rows[static_cast<size_t>(y)]; }
    const uint32_t* row(int y) const { return rows[static_cast<size_t>(y)]; }
    uint32_t at(int x, int y) const { return row(y)[x]; }
};

}  // namespace plat
