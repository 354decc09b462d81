// ScrollWindow: moves a window's client pixels (over the whole client also its update area and
// children) and invalidates the band they uncover.
#include "platform/gdi/gdi_internal.h"
#include "platform/internal/bridge.h"
#include "platform/remote/remote.h"
#include "platform/win16/gdi.h"
#include "platform/win16/user.h"

void ScrollWindow(HWND wnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    plat::Surface* s = plat::WindowSurface(wnd);
    dx = plat::Coord16(dx);
    dy = plat::Coord16(dy);
    if (!s) return plat::remote::ScrollWindow(wnd, dx, dy, scroll, clip);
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
