// Pixel surfaces: storage and the row table.
#include <algorithm>
#include <cstddef>

#include "platform/internal/surface.h"

namespace plat {

void Surface::resize(int newWidth, int newHeight, uint32_t fill) {
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    pixels.assign(count, fill);
    rows.resize(static_cast<size_t>(height));
    // Assigning may move the pixel storage, so the row table is rebuilt after it, and row pointers
    // a caller kept from before must not be used again.
    for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = pixels.data() + static_cast<size_t>(y) * width;
}

Surface::Surface(const Surface& other) { *this = other; }

Surface& Surface::operator=(const Surface& other) {
    if (this == &other) return *this;
    width = other.width;
    height = other.height;
    pixels = other.pixels;
    rows.resize(other.rows.size());
    const uint32_t* base = other.pixels.data();
    for (size_t y = 0; y < other.rows.size(); ++y) {
        const uint32_t* row = other.rows[y];
        // A row of the original's own pixels is found again in the copy's; any other (none
        // is made so) is taken as it is.
        const bool own = row >= base && row < base + other.pixels.size();
        rows[y] = own ? pixels.data() + (row - base) : const_cast<uint32_t*>(row);
    }
    return *this;
}

}  // namespace plat
