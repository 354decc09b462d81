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

}  // namespace plat
