// Moving the pixels of a surface rectangle. A move of whole rows (full width, vertical only)
// rotates entries of the row table, so its cost does not depend on the width or the distance.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi_internal.h"

namespace plat::gdi {

void ScrollSurface(Surface& s, int dx, int dy, const RECT& area, RECT bands[2], int* bandCount) {
    *bandCount = 0;
    int l = area.left, t = area.top, r = area.right, b = area.bottom;
    if (!ClipToSurface(s, l, t, r, b)) return;
    auto band = [&](int bl, int bt, int br, int bb) {
        bands[(*bandCount)++] = RECT{static_cast<int16_t>(bl), static_cast<int16_t>(bt),
                                     static_cast<int16_t>(br), static_cast<int16_t>(bb)};
    };
    if (dx == 0 && dy == 0) return;
    if (std::abs(dx) >= r - l || std::abs(dy) >= b - t) {
        band(l, t, r, b);  // everything moves out: the whole area is uncovered
        return;
    }
    if (dx == 0 && l == 0 && r == s.width) {
        // The rows that leave at one end come back at the other: save the few that leave,
        // slide the rest in one move, and put the saved ones in the uncovered band.
        uint32_t** rows = s.rows.data();
        const int shift = std::abs(dy), keep = (b - t) - shift;
        uint32_t* saved[512];
        std::vector<uint32_t*> large;
        uint32_t** tmp = saved;
        if (shift > 512) {
            large.resize(static_cast<size_t>(shift));
            tmp = large.data();
        }
        if (dy < 0) {
            std::memcpy(tmp, rows + t, sizeof(uint32_t*) * static_cast<size_t>(shift));
            std::memmove(rows + t, rows + t + shift, sizeof(uint32_t*) * static_cast<size_t>(keep));
            std::memcpy(rows + t + keep, tmp, sizeof(uint32_t*) * static_cast<size_t>(shift));
        } else {
            std::memcpy(tmp, rows + t + keep, sizeof(uint32_t*) * static_cast<size_t>(shift));
            std::memmove(rows + t + shift, rows + t, sizeof(uint32_t*) * static_cast<size_t>(keep));
            std::memcpy(rows + t, tmp, sizeof(uint32_t*) * static_cast<size_t>(shift));
        }
    } else {
        const int dstTop = t + std::max(dy, 0), dstBottom = b + std::min(dy, 0);
        const int dstLeft = l + std::max(dx, 0), dstRight = r + std::min(dx, 0);
        const size_t bytes = static_cast<size_t>(dstRight - dstLeft) * 4;
        auto move = [&](int y) { std::memmove(s.row(y) + dstLeft, s.row(y - dy) + dstLeft - dx, bytes); };
        // Rows are taken in the order that reads each source row before it is overwritten.
        if (dy <= 0) {
            for (int y = dstTop; y < dstBottom; ++y) move(y);
        } else {
            for (int y = dstBottom - 1; y >= dstTop; --y) move(y);
        }
    }
    if (dy > 0) band(l, t, r, t + dy);
    if (dy < 0) band(l, b + dy, r, b);
    if (dx > 0) band(l, t, l + dx, b);
    if (dx < 0) band(r + dx, t, r, b);
}

}  // namespace plat::gdi
