// Rectangles: filling, inverting, pattern blits and the rectangle helpers.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/remote_dc.h"
#include "platform/win16/gdi.h"

namespace plat::gdi {

// Trims the caller's own variables in place and reports whether anything is left to paint. An
// empty or reversed rectangle gives false, and the painters then touch no row. With s.width 640,
// columns -5 to 650 become 0 to 640, right being exclusive.
bool ClipToSurface(const Surface& s, int& left, int& top, int& right, int& bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, s.width);
    bottom = std::min(bottom, s.height);
    return left < right && top < bottom;
}

void FillPixels(Surface& s, int left, int top, int right, int bottom, uint32_t pixel) {
    if (!ClipToSurface(s, left, top, right, bottom)) return;
    // The first row is filled pixel by pixel and copied into the others.
    uint32_t* first = s.row(top) + left;
    std::fill(first, first + (right - left), pixel);
    const size_t bytes = static_cast<size_t>(right - left) * 4;
    // Rows are copied one at a time through s.row() because scrolling reorders the row table, so
    // neighbouring rows need not be neighbours in memory.
    for (int y = top + 1; y < bottom; ++y) std::memcpy(s.row(y) + left, first, bytes);
}

namespace {

void InvertPixels(Surface& s, int left, int top, int right, int bottom) {
    if (!ClipToSurface(s, left, top, right, bottom)) return;
    for (int y = top; y < bottom; ++y) {
        uint32_t* row = s.row(y);
        // The exclusive or flips the low 24 bits and keeps the top byte: 0x123456 becomes
        // 0xEDCBA9, and a second call on the same rectangle restores the pixels.
        for (int x = left; x < right; ++x) row[x] ^= 0xFFFFFF;
    }
}

void PatternPixels(Surface& s, int left, int top, int right, int bottom, uint32_t pattern) {
    if (!ClipToSurface(s, left, top, right, bottom)) return;
    for (int y = top; y < bottom; ++y) {
        uint32_t* row = s.row(y);
        for (int x = left; x < right; ++x) row[x] ^= pattern;
    }
}

}  // namespace

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

// The calls on a context of this process (`d` is never null).
int FillRectHere(DeviceContext* d, const RECT* rect, HBRUSH brush) {
    if (!d->surface || !rect) return 0;
    COLORREF color;
    if (!BrushColor(brush, &color)) return 1;  // a hollow brush paints nothing
    FillPixels(*d->surface, rect->left, rect->top, rect->right, rect->bottom, ToPixel(color));
    return 1;
}

BOOL InvertRectHere(DeviceContext* d, const RECT* rect) {
    if (!d->surface || !rect) return FALSE;
    InvertPixels(*d->surface, rect->left, rect->top, rect->right, rect->bottom);
    return TRUE;
}

}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    return OnDC(dc, 0, [&](DeviceContext& d) { return FillRectHere(&d, rect, brush); },
                [&](DeviceContext& d) { return remote_dc::FillRect(d, rect, brush); });
}

BOOL InvertRect(HDC dc, const RECT* rect) {
    return OnDC(dc, BOOL{FALSE}, [&](DeviceContext& d) { return InvertRectHere(&d, rect); },
                [&](DeviceContext& d) { return remote_dc::InvertRect(d, rect); });
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    DeviceContext* d = LookupDC(dc);
    if (!d || !d->surface) return FALSE;
    x = Coord16(x);
    y = Coord16(y);
    width = Coord16(width);
    height = Coord16(height);
    // A negative extent counts back from the given corner.
    int left = width < 0 ? x + width : x, right = width < 0 ? x : x + width;
    // With y = 100 and height = -30 the rows are 70 to 99. A zero extent gives equal edges, which
    // clipping rejects, so nothing is painted though a known rop still returns TRUE.
    int top = height < 0 ? y + height : y, bottom = height < 0 ? y : y + height;
    plat::Surface& s = *d->surface;
    COLORREF color = 0;
    // A hollow brush makes the two pattern cases succeed without painting; the other three never
    // look at the brush.
    bool hasBrush = BrushColor(d->brush, &color);
    switch (rop) {
        case PATCOPY:
            if (hasBrush) FillPixels(s, left, top, right, bottom, ToPixel(color));
            return TRUE;
        case PATINVERT:
            if (hasBrush) PatternPixels(s, left, top, right, bottom, ToPixel(color));
            return TRUE;
        case DSTINVERT: InvertPixels(s, left, top, right, bottom); return TRUE;
        case BLACKNESS: FillPixels(s, left, top, right, bottom, 0x000000); return TRUE;
        case WHITENESS: FillPixels(s, left, top, right, bottom, 0xFFFFFF); return TRUE;
        default: return FALSE;
    }
}

void SetRect(RECT* rect, int left, int top, int right, int bottom) {
    if (!rect) return;
    // Values outside 16 bits wrap instead of being capped: 40000 is stored as -25536. OffsetRect
    // and InflateRect store through here and so wrap alike.
    rect->left = static_cast<int16_t>(left);
    rect->top = static_cast<int16_t>(top);
    rect->right = static_cast<int16_t>(right);
    rect->bottom = static_cast<int16_t>(bottom);
}

void SetRectEmpty(RECT* rect) { SetRect(rect, 0, 0, 0, 0); }

BOOL IsRectEmpty(const RECT* rect) {
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE : FALSE;
}

BOOL PtInRect(const RECT* rect, POINT point) {
    // The right and bottom edges lie outside the rectangle, so a point on a shared edge belongs to
    // one neighbour only.
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
                   point.y < rect->bottom
               ? TRUE
               : FALSE;
}

BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    // Built in a local so that out may be the same rectangle as a or b, as ScrollHere in
    // scroll.cpp relies on. Spans 0 to 10 and 10 to 20 give 10 to 10, which is empty: touching is
    // not overlapping.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(out);
        return FALSE;
    }
    *out = r;
    return TRUE;
}

BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        SetRectEmpty(out);
        return FALSE;
    }
    // An empty rectangle is left out, or its coordinates would stretch the result: joining 0,0,0,0
    // with 50,50,60,60 gives 50,50,60,60, not 0,0,60,60.
    if (ea) {
        *out = *b;
    } else if (eb) {
        *out = *a;
    } else {
        *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    }
    return TRUE;
}

void OffsetRect(RECT* rect, int dx, int dy) {
    if (!rect) return;
    dx = Coord16(dx);
    dy = Coord16(dy);
    SetRect(rect, rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy);
}

void InflateRect(RECT* rect, int dx, int dy) {
    if (!rect) return;
    dx = Coord16(dx);
    dy = Coord16(dy);
    // Both sides move, so the width grows by twice dx. A negative dx can make the edges cross:
    // columns 0 to 10 with -6 become 6 to 4, which IsRectEmpty reports as empty.
    SetRect(rect, rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy);
}

// Compares coordinates alone, so two empty rectangles at different places are unequal; a null on
// either side gives FALSE.
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom
               ? TRUE
               : FALSE;
}
