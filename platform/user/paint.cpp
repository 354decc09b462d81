// Update regions, WM_PAINT, BeginPaint/EndPaint and the window device contexts.
#include <algorithm>
#include <chrono>

#include "platform/internal/bridge.h"
#include "platform/remote/remote.h"
#include "platform/user/user_internal.h"
#include "platform/win16/gdi.h"
#include "platform/win16/user.h"

namespace plat::user {

namespace {
RECT ClientRect(const Window& w) {
    return RECT{0, 0, static_cast<int16_t>(w.surface.width), static_cast<int16_t>(w.surface.height)};
}
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// What is left of `area` once `cut` is taken away, as one rectangle: its bounding rectangle.
// That is smaller than `area` only where the cut spans a whole side of it (the rest is then a
// rectangle); a corner, a hole or a band through the middle leaves all of `area`.
RECT Remainder(RECT area, const RECT& cut) {
    RECT overlap;
    if (!IntersectRect(&overlap, &area, &cut)) return area;
    const bool acrossWidth = overlap.left == area.left && overlap.right == area.right;
    const bool acrossHeight = overlap.top == area.top && overlap.bottom == area.bottom;
    if (acrossWidth && acrossHeight) return RECT{};
    if (acrossWidth) {
        if (overlap.top == area.top) area.top = overlap.bottom;
        else if (overlap.bottom == area.bottom) area.bottom = overlap.top;
    } else if (acrossHeight) {
        if (overlap.left == area.left) area.left = overlap.right;
        else if (overlap.right == area.right) area.right = overlap.left;
    }
    return area;
}

void MarkValid(Window& w) {
    w.invalid = false;
    w.erase = false;
    w.update = RECT{};
}

}  // namespace

void Invalidate(Window& w, const RECT* rect, bool erase) {
    RECT r = ClientRect(w);
    if (rect) {
        RECT clipped;
        if (!IntersectRect(&clipped, rect, &r)) return;
        r = clipped;
    }
    if (Empty(r)) return;
    if (w.invalid) {
        RECT u;
        UnionRect(&u, &w.update, &r);
        w.update = u;
    } else {
        w.update = r;
        w.invalid = true;
    }
    if (erase) w.erase = true;
}

HWND NextPaintWindow(HWND filter) {
    // Creation order puts every parent before its children.
    for (HWND h : AllWindows()) {
        Window* w = Find(h);
        if (!w || !w->invalid || w->destroying || !IsShowing(*w)) continue;
        if (filter && !IsWithin(h, filter)) continue;
        return h;
    }
    return 0;
}

}  // namespace plat::user

using namespace plat::user;

void InvalidateRect(HWND wnd, const RECT* rect, BOOL erase) {
    plat::remote::HereOrOwner(Find(wnd), [&](Window& w) { Invalidate(w, rect, erase != 0); },
                              [&] { plat::remote::InvalidateRect(wnd, rect, erase); });
}

void ValidateRect(HWND wnd, const RECT* rect) {
    Window* w = Find(wnd);
    if (!w || !w->invalid) return;
    if (rect) {
        const RECT rest = Remainder(w->update, *rect);
        if (!Empty(rest)) {
            w->update = rest;
            return;
        }
    }
    MarkValid(*w);
}

void ValidateRgn(HWND wnd, HRGN region) {
    // Regions are not kept as objects; only the whole client (region 0) is validated.
    if (region != 0) return;
    plat::remote::HereOrOwner(Find(wnd), [&](Window&) { ValidateRect(wnd, nullptr); },
                              [&] { plat::remote::ValidateRgn(wnd, region); });
}

BOOL GetUpdateRect(HWND wnd, RECT* rect, BOOL erase) {
    Window* w = Find(wnd);
    if (!w) return FALSE;
    if (rect) *rect = w->invalid ? w->update : RECT{};
    if (w->invalid && erase && w->erase) {
        if (HDC dc = GetDC(wnd)) {
            w->erase = SendMessage(wnd, WM_ERASEBKGND, dc, 0) == 0;
            ReleaseDC(wnd, dc);
        }
    }
    return w->invalid ? TRUE : FALSE;
}

HDC BeginPaint(HWND wnd, PAINTSTRUCT* paint) {
    Window* w = Find(wnd);
    if (!w || !paint) return 0;
    *paint = PAINTSTRUCT{};
    const bool erase = w->erase;
    paint->rcPaint = w->invalid ? w->update : RECT{};
    MarkValid(*w);
    const HDC dc = plat::CreateWindowDC(wnd);
    paint->hdc = dc;
    if (erase && dc) paint->fErase = SendMessage(wnd, WM_ERASEBKGND, dc, 0) == 0 ? TRUE : FALSE;
    return dc;
}

void EndPaint(HWND wnd, const PAINTSTRUCT* paint) {
    if (paint && paint->hdc) plat::DestroyDC(paint->hdc);
    plat::NoteDrawn(wnd);
}

HDC GetDC(HWND wnd) {
    return plat::remote::HereOrOwner(Find(wnd), [&](Window&) { return plat::CreateWindowDC(wnd); },
                                     [&] { return plat::CreateRemoteDC(wnd); });
}

int ReleaseDC(HWND wnd, HDC dc) {
    if (!dc) return 0;
    plat::DestroyDC(dc);
    plat::NoteDrawn(wnd);
    return 1;
}

namespace plat {

void ScrollWindowContents(HWND wnd, int dx, int dy) {
    user::Window* w = user::Find(wnd);
    if (!w) return;
    if (w->invalid) {
        // Offset in full int width, then clipped to the client, so nothing wraps.
        const RECT client = user::ClientRect(*w);
        const int left = std::max<int>(w->update.left + dx, client.left);
        const int top = std::max<int>(w->update.top + dy, client.top);
        const int right = std::min<int>(w->update.right + dx, client.right);
        const int bottom = std::min<int>(w->update.bottom + dy, client.bottom);
        if (left < right && top < bottom) {
            w->update = RECT{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                             static_cast<int16_t>(bottom)};
        } else {
            user::MarkValid(*w);  // it moved out with the pixels
        }
    }
    // The children ride along, each told of its move; the list is copied, since a child may
    // go away while it is told.
    const std::vector<HWND> children = w->children;
    for (HWND h : children) {
        user::Window* c = user::Find(h);
        if (!c || c->destroying) continue;
        MoveWindow(h, c->rect.left + dx, c->rect.top + dy, user::Width(*c), user::Height(*c), FALSE);
    }
}

Surface* WindowSurface(HWND wnd) {
    user::Window* w = user::Find(wnd);
    return w ? &w->surface : nullptr;
}

void NoteDrawn(HWND wnd) {
    user::Window* w = user::Find(wnd);
    if (!w) {
        remote::Drawn(wnd);
        return;
    }
    user::MarkPresent(*w);
    // During long synchronous work the loop does not wait, so present from here, at most
    // every 16 ms, and answer the display's exposures meanwhile.
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last{};
    const auto now = Clock::now();
    if (now - last < std::chrono::milliseconds(16)) return;
    last = now;
    user::PollNative();
    user::PresentAll();
}

}  // namespace plat
