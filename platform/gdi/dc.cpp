// Device contexts: creation on a window's client surface (GetDC, BeginPaint) or on any surface,
// colours and modes, the current position, mapping.
#include <cstdlib>

#include "platform/gdi/gdi_internal.h"
#include "platform/internal/bridge.h"
#include "platform/win16/gdi.h"

namespace plat::gdi {

// A fresh context: SYSTEM_FONT, black text on white, opaque, current position (0, 0).
HDC NewDC(Surface* surface, HWND wnd) {
    Object o;
    o.kind = Kind::DC;
    o.dc.surface = surface;
    o.dc.wnd = wnd;
    // Only the surface, window and these stock handles are set here. Colours, background mode and
    // position keep the initial values of DeviceContext.
    o.dc.font = GetStockObject(SYSTEM_FONT);
    o.dc.brush = GetStockObject(WHITE_BRUSH);
    o.dc.pen = GetStockObject(BLACK_PEN);
    return Allocate(std::move(o));
}

}  // namespace plat::gdi

namespace plat {

HDC CreateWindowDC(HWND wnd) {
    Surface* surface = WindowSurface(wnd);
    if (!surface) return 0;
    return gdi::NewDC(surface, wnd);
}

HDC CreateSurfaceDC(Surface* surface) {
    if (!surface) return 0;
    return gdi::NewDC(surface, 0);
}

// A handle that LookupDC does not find is ignored.
void DestroyDC(HDC dc) {
    if (gdi::LookupDC(dc)) gdi::Release(dc);
}

Surface* DCSurface(HDC dc) {
    gdi::DeviceContext* d = gdi::LookupDC(dc);
    return d ? d->surface : nullptr;
}

}  // namespace plat

using namespace plat::gdi;

COLORREF SetTextColor(HDC dc, COLORREF color) {
    DeviceContext* d = LookupDC(dc);
    if (!d) return 0;
    COLORREF old = d->textColor;
    // Only the low 24 bits are kept, so 0x02FF0000 is stored, and later returned, as 0xFF0000.
    d->textColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetTextColor(HDC dc) {
    DeviceContext* d = LookupDC(dc);
    return d ? d->textColor : 0;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    DeviceContext* d = LookupDC(dc);
    if (!d) return 0;
    COLORREF old = d->bkColor;
    d->bkColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetBkColor(HDC dc) {
    DeviceContext* d = LookupDC(dc);
    return d ? d->bkColor : 0;
}

int SetBkMode(HDC dc, int mode) {
    DeviceContext* d = LookupDC(dc);
    // An unknown mode returns 0 and leaves the current one in force.
    if (!d || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    int old = d->bkMode;
    d->bkMode = mode;
    return old;
}

BOOL LPtoDP(HDC dc, POINT* points, int count) {
    // The only mapping mode is the identity: logical units are device pixels.
    return LookupDC(dc) && (points || count <= 0) ? TRUE : FALSE;
}

DWORD GetCurrentPosition(HDC dc) {
    DeviceContext* d = LookupDC(dc);
    if (!d) return 0;
    // x goes in the low word and y in the high word, negatives in two's complement: (-1, 2) gives
    // 0x0002FFFF.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(d->posX), static_cast<WORD>(d->posY)));
}

DWORD MoveTo(HDC dc, int x, int y) {
    DeviceContext* d = LookupDC(dc);
    if (!d) return 0;
    DWORD old = static_cast<DWORD>(MAKELONG(static_cast<WORD>(d->posX), static_cast<WORD>(d->posY)));
    d->posX = Coord16(x);
    d->posY = Coord16(y);
    return old;
}

// A missing pen draws in black, while a hollow one draws nothing but still moves the position.
// Without a surface the call fails and the position stays.
BOOL LineTo(HDC dc, int x, int y) {
    DeviceContext* d = LookupDC(dc);
    if (!d || !d->surface) return FALSE;
    Object* pen = Lookup(d->pen, Kind::PEN);
    plat::Surface& s = *d->surface;
    int x0 = d->posX, y0 = d->posY;
    x = Coord16(x);
    y = Coord16(y);
    if (!pen || !pen->hollow) {
        // One-pixel line from the current position up to, not including, the end point.
        uint32_t px = ToPixel(pen ? pen->color : RGB(0, 0, 0));
        // Integer error stepping, with dy held negative. From (0, 0) to (3, 1), dx = 3, dy = -1
        // and err starts at 2, which plots (0, 0), (1, 0) and (2, 1).
        int dx = std::abs(x - x0), dy = -std::abs(y - y0);
        int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1, err = dx + dy;
        int cx = x0, cy = y0;
        while (cx != x || cy != y) {
            // Clipping is per pixel while the walk goes on outside the surface, so the visible
            // part keeps its exact slope.
            if (cx >= 0 && cy >= 0 && cx < s.width && cy < s.height) s.row(cy)[cx] = px;
            // Both tests need the error from before either step, and when both pass the move is
            // diagonal.
            int e2 = 2 * err;
            if (e2 >= dy) { err += dy; cx += sx; }
            if (e2 <= dx) { err += dx; cy += sy; }
        }
    }
    // The next LineTo starts here and plots this pixel, so joined segments leave no gap.
    d->posX = x;
    d->posY = y;
    return TRUE;
}
