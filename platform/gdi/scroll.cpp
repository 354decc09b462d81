// Scrolling: ScrollWindow moves a window's client pixels (over the whole client also its update
// area and children) and invalidates the band they uncover; beneath it, the moving of a surface
// rectangle's pixels. A move of whole rows (full width, vertical only) rotates entries of the
// row table, so its cost does not depend on the width or the distance.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/internal/bridge.h"
#include "platform/remote/remote.h"
#include "platform/win16/gdi.h"
#include "platform/win16/user.h"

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

namespace {

// ScrollWindow on a window of this process, whose client surface is `s`.
void ScrollHere(HWND wnd, plat::Surface* s, int dx, int dy, const RECT* scroll, const RECT* clip) {
    // The pixels that move are those of the scroll rectangle (or the client area) within the
    // clip rectangle; nothing outside both changes.
    RECT area{0, 0, static_cast<int16_t>(s->width), static_cast<int16_t>(s->height)};
    if (scroll && !IntersectRect(&area, &area, scroll)) return;
    if (clip && !IntersectRect(&area, &area, clip)) return;
    RECT bands[2];
    int count = 0;
    plat::gdi::ScrollSurface(*s, dx, dy, area, bands, &count);
    // Over the whole client the pending update area and the children move with the pixels
    // (before the uncovered bands are added); with a scroll or clip rectangle they stay.
    if (!scroll && !clip) plat::ScrollWindowContents(wnd, dx, dy);
    for (int i = 0; i < count; ++i) InvalidateRect(wnd, &bands[i], TRUE);
}

}  // namespace

void ScrollWindow(HWND wnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    dx = plat::Coord16(dx);
    dy = plat::Coord16(dy);
    plat::remote::HereOrOwner(
        plat::WindowSurface(wnd), [&](plat::Surface& s) { ScrollHere(wnd, &s, dx, dy, scroll, clip); },
        [&] { plat::remote::ScrollWindow(wnd, dx, dy, scroll, clip); });
}
