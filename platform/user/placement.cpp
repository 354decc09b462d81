// Window placement: the non-client layout, sizes and moves with their WM_SIZE and WM_MOVE,
// showing, client and screen coordinates, and the non-client parts' geometry.
#include <algorithm>

#include "platform/internal/coord16.h"
#include "platform/remote/remote.h"
#include "platform/user/user_internal.h"
#include "platform/win16/user.h"

namespace plat::user {

// Splits a window's outer size into border, menu band, scroll bar and client, all counted from the
// window's own top-left corner. The border belongs to child windows only and the menu band to
// top-level ones only. With a 20-pixel menu and a 16-pixel bar, a top-level window of 300 by 200
// gets the client (0,20)-(284,200) and the bar (284,20)-(300,200).
Layout ComputeLayout(const Window& w) {
    Layout l{};
    const int width = Width(w), height = Height(w);
    l.border = (!IsTopLevel(w) && (w.style & WS_BORDER)) ? nc::BORDER_WIDTH : 0;
    const int menuH = (IsTopLevel(w) && w.menu) ? nc::MenuBarHeight() : 0;
    const int sb = (w.style & WS_VSCROLL) ? nc::SCROLLBAR_WIDTH : 0;
    // Right and bottom never fall short of left and top, so a window too small for its parts
    // yields empty rectangles, not inverted ones.
    auto clampRect = [](int l0, int t0, int r0, int b0) {
        RECT r;
        r.left = static_cast<int16_t>(l0);
        r.top = static_cast<int16_t>(t0);
        r.right = static_cast<int16_t>(std::max(l0, r0));
        r.bottom = static_cast<int16_t>(std::max(t0, b0));
        return r;
    };
    const int b = l.border;
    // The menu band is cut at the window's lower edge: a 20-pixel menu in a borderless window 10
    // high ends at 10 and leaves a client of no height.
    const int top = std::min(b + menuH, std::max(height - b, b));
    const int sbLeft = std::max(b, width - b - sb);
    l.menuBar = menuH ? clampRect(b, b, width - b, top) : RECT{};
    l.scrollBar = sb ? clampRect(sbLeft, top, width - b, height - b) : RECT{};
    l.client = clampRect(b, top, sb ? sbLeft : width - b, height - b);
    return l;
}

// Sums offsets from the window up to its top-level ancestor, whose image the whole tree shares. A
// borderless child at (10,5) under a 20-pixel menu gives (10,25).
POINT ClientOriginInImage(const Window& w) {
    int x = 0, y = 0;
    const Window* p = &w;
    while (p) {
        const Layout l = ComputeLayout(*p);
        x += l.client.left;
        y += l.client.top;
        // Stops before adding the top-level window's own rect, which is a place on the screen and
        // not within the image.
        if (IsTopLevel(*p)) break;
        x += p->rect.left;
        y += p->rect.top;
        p = Find(p->parent);
    }
    return POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

// Reports the client size, or 0 by 0 when minimized. The procedure may destroy the window, so
// callers must look it up again before using it further.
void SendSize(Window& w) {
    const HWND h = w.handle;
    // Set before the message goes out, so a ShowWindow or MoveWindow made from inside the
    // procedure does not take this first size as still unsent.
    w.sizeSent = true;
    int cw = 0, ch = 0;
    if (w.sizeState != SIZE_MINIMIZED) {
        const Layout l = ComputeLayout(w);
        cw = l.client.right - l.client.left;
        ch = l.client.bottom - l.client.top;
    }
    SendMessage(h, WM_SIZE, w.sizeState, MAKELONG(static_cast<WORD>(cw), static_cast<WORD>(ch)));
}

// WM_MOVE carries the client area's corner, not the window's; for a child it is relative to the
// parent's client area.
static void SendMove(Window& w) {
    const Layout l = ComputeLayout(w);
    const int x = w.rect.left + l.client.left, y = w.rect.top + l.client.top;
    SendMessage(w.handle, WM_MOVE, 0, MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

static void ResizeSurfaces(Window& w) {
    const Layout l = ComputeLayout(w);
    const int cw = l.client.right - l.client.left, ch = l.client.bottom - l.client.top;
    // Must precede Invalidate, which takes the client rectangle from the surface's size and would
    // otherwise mark the old area.
    if (w.surface.width != cw || w.surface.height != ch) w.surface.resize(cw, ch);
    w.ncDirty = true;
    Invalidate(w, nullptr, true);
    MarkPresent(w);
}

// Keeps the top-left corner and moves the other two edges. WM_SIZE goes last, when rect and
// surface already agree, and it is sent even if the size is unchanged.
void ApplySize(Window& w, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    w.rect.right = static_cast<int16_t>(w.rect.left + width);
    w.rect.bottom = static_cast<int16_t>(w.rect.top + height);
    ResizeSurfaces(w);
    SendSize(w);
}

}  // namespace plat::user

using namespace plat::user;

BOOL ShowWindow(HWND wnd, int command) {
    Window* w = Find(wnd);
    if (!w || w->destroying) return FALSE;
    const BOOL wasVisible = w->visible;
    if (command == SW_HIDE) {
        if (!w->visible) return wasVisible;
        SendMessage(wnd, WM_SHOWWINDOW, FALSE, 0);
        // The procedure has run and may have destroyed the window, so the pointer is fetched anew
        // after each message.
        if (!(w = Find(wnd))) return wasVisible;
        FocusForget(*w);
        w->visible = false;
        if (IsTopLevel(*w)) Display().show(w->nativeId, SW_HIDE);
        MarkPresent(*w);
        if (Window* p = Find(w->parent)) MarkPresent(*p);
        return wasVisible;
    }
    if (!w->visible) {
        SendMessage(wnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = Find(wnd))) return wasVisible;
        w->visible = true;
        Invalidate(*w, nullptr, true);
        MarkPresent(*w);
    }
    WPARAM state = w->sizeState;
    switch (command) {
        case SW_SHOWMINIMIZED: case SW_MINIMIZE: case SW_SHOWMINNOACTIVE: state = SIZE_MINIMIZED; break;
        case SW_SHOWMAXIMIZED: state = SIZE_MAXIMIZED; break;
        case SW_SHOWNORMAL: case SW_RESTORE: state = SIZE_RESTORED; break;
        // Other commands, such as SW_SHOW and SW_SHOWNA, keep the present state.
        default: break;
    }
    if (!IsTopLevel(*w)) state = SIZE_RESTORED;
    const bool stateChanged = state != w->sizeState;
    w->sizeState = state;
    if (IsTopLevel(*w)) Display().show(w->nativeId, command);
    // The first showing sends WM_SIZE and then WM_MOVE even when the state stays the same, unless
    // a size was already reported earlier.
    if (stateChanged || !w->sizeSent) {
        const bool first = !w->sizeSent;
        SendSize(*w);
        if (first)
            if (Window* again = Find(wnd)) SendMove(*again);
        if (!(w = Find(wnd))) return wasVisible;
        if (stateChanged) Invalidate(*w, nullptr, true);
    }
    const bool activates = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                           command != SW_SHOWMINNOACTIVE && command != SW_MINIMIZE;
    if (IsTopLevel(*w) && activates && w->enabled && GetActiveWindow() != wnd) Activate(*w);
    return wasVisible;
}

void MoveWindow(HWND wnd, int x, int y, int width, int height, BOOL /*repaint*/) {
    Window* w = Find(wnd);
    if (!w || w->destroying) return;
    // Narrowed before comparing, so that the tests below see the same values that are stored in
    // rect.
    x = plat::Coord16(x);
    y = plat::Coord16(y);
    width = std::max(plat::Coord16(width), 0);
    height = std::max(plat::Coord16(height), 0);
    const bool moved = x != w->rect.left || y != w->rect.top;
    const bool resized = width != Width(*w) || height != Height(*w);
    if (moved) {
        // Right and bottom come first, while Width and Height still measure the old edges. Moving
        // 10..110 to x = 50 gives right = 150, then left = 50; the other order would change the
        // width.
        w->rect.right = static_cast<int16_t>(x + Width(*w));
        w->rect.bottom = static_cast<int16_t>(y + Height(*w));
        w->rect.left = static_cast<int16_t>(x);
        w->rect.top = static_cast<int16_t>(y);
        MarkPresent(*w);
        if (Window* p = Find(w->parent)) MarkPresent(*p);
    }
    // A top-level window's native window goes where it is moved.
    if (moved && IsTopLevel(*w) && w->nativeId && Display().setPosition) Display().setPosition(w->nativeId, x, y);
    if (resized) {
        if (IsTopLevel(*w)) Display().setSize(w->nativeId, width, height);
        ApplySize(*w, width, height);
    } else if (!w->sizeSent) {
        // A window placed at its existing size still gets its one initial WM_SIZE.
        SendSize(*w);
    }
    if (moved)
        if (Window* again = Find(wnd)) SendMove(*again);
}

void GetClientRect(HWND wnd, RECT* rect) {
    if (!rect) return;
    *rect = RECT{};
    plat::remote::HereOrOwner(
        Find(wnd),
        [&](Window& w) {
            // The size comes from the surface; an unknown window that is not reached elsewhere
            // keeps the empty rectangle.
            rect->right = static_cast<int16_t>(w.surface.width);
            rect->bottom = static_cast<int16_t>(w.surface.height);
        },
        [&] { plat::remote::GetClientRect(wnd, rect); });
}

// The window's top-left corner on the screen. A top-level window is where its native window
// is, wherever the user or the window manager has put it; a child is where its parent's client
// area is, so every window of one tree counts from that same corner.
static POINT ScreenCorner(const Window& w) {
    if (IsTopLevel(w)) {
        int nx = 0, ny = 0;
        if (w.nativeId && Display().getPosition && Display().getPosition(w.nativeId, &nx, &ny))
            return POINT{static_cast<int16_t>(plat::Coord16(nx)), static_cast<int16_t>(plat::Coord16(ny))};
        // Without a native window, or if the back end cannot tell its position, the stored rect
        // stands in.
        return POINT{w.rect.left, w.rect.top};
    }
    int x = w.rect.left, y = w.rect.top;
    if (const Window* p = Find(w.parent)) {
        // Recurses up to the top-level window. A child at (10,5) in a parent at (100,50) with a
        // 20-pixel menu lands at (110,75).
        const POINT corner = ScreenCorner(*p);
        const Layout l = ComputeLayout(*p);
        x += corner.x + l.client.left;
        y += corner.y + l.client.top;
    }
    return POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

void GetWindowRect(HWND wnd, RECT* rect) {
    if (!rect) return;
    *rect = RECT{};
    Window* w = Find(wnd);
    if (!w) return;
    const POINT corner = ScreenCorner(*w);
    rect->left = corner.x;
    rect->top = corner.y;
    rect->right = static_cast<int16_t>(corner.x + Width(*w));
    rect->bottom = static_cast<int16_t>(corner.y + Height(*w));
}

void ClientToScreen(HWND wnd, POINT* point) {
    Window* w = Find(wnd);
    if (!w || !point) return;
    RECT r;
    GetWindowRect(wnd, &r);
    const Layout l = ComputeLayout(*w);
    point->x = static_cast<int16_t>(point->x + r.left + l.client.left);
    point->y = static_cast<int16_t>(point->y + r.top + l.client.top);
}

void ScreenToClient(HWND wnd, POINT* point) {
    Window* w = Find(wnd);
    if (!w || !point) return;
    POINT origin{0, 0};
    // Subtracting the screen position of client point (0,0) makes this the exact inverse of
    // ClientToScreen.
    ClientToScreen(wnd, &origin);
    point->x = static_cast<int16_t>(point->x - origin.x);
    point->y = static_cast<int16_t>(point->y - origin.y);
}

namespace plat {

namespace nc {

HMENU WindowMenu(HWND wnd) {
    user::Window* w = user::Find(wnd);
    return w ? w->menu : 0;
}

void SetWindowMenu(HWND wnd, HMENU menu) {
    user::Window* w = user::Find(wnd);
    if (!w || !user::IsTopLevel(*w) || w->menu == menu) return;
    // Swapping one menu for another only redraws the band; gaining or losing the menu changes the
    // client height.
    const bool bandChanges = (w->menu == 0) != (menu == 0);
    w->menu = menu;
    w->ncDirty = true;
    user::MarkPresent(*w);
    if (bandChanges) {
        // The band comes out of the client area; the outer size stays.
        const int width = user::Width(*w), height = user::Height(*w);
        // The same outer size is applied again to recompute the client, resize its surface and
        // send WM_SIZE.
        user::ApplySize(*w, width, height);
    }
}

HWND TopLevelOf(HWND wnd) {
    user::Window* top = user::TopLevel(user::Find(wnd));
    return top ? top->handle : 0;
}

POINT ClientToImage(HWND wnd, POINT point) {
    user::Window* w = user::Find(wnd);
    if (!w) return point;
    const POINT o = user::ClientOriginInImage(*w);
    return POINT{static_cast<int16_t>(point.x + o.x), static_cast<int16_t>(point.y + o.y)};
}

// The result says whether the part exists; an absent menu or scroll bar still writes its empty
// rectangle. The client counts as present even when empty, and PART_BORDER gives the whole outer
// rectangle.
bool PartRect(HWND wnd, Part part, RECT* rect) {
    user::Window* w = user::Find(wnd);
    if (!w || !rect) return false;
    const user::Layout l = user::ComputeLayout(*w);
    switch (part) {
        case PART_CLIENT: *rect = l.client; return true;
        case PART_MENUBAR: *rect = l.menuBar; return l.menuBar.bottom > l.menuBar.top;
        case PART_VSCROLL: *rect = l.scrollBar; return l.scrollBar.right > l.scrollBar.left;
        case PART_BORDER:
            *rect = RECT{0, 0, static_cast<int16_t>(user::Width(*w)), static_cast<int16_t>(user::Height(*w))};
            return l.border > 0;
        default: return false;
    }
}

// Only flags the frame parts for redrawing at the next present; the update region is untouched, so
// no WM_PAINT follows from it.
void InvalidateNonClient(HWND wnd) {
    if (user::Window* w = user::Find(wnd)) {
        w->ncDirty = true;
        user::MarkPresent(*w);
    }
}

}  // namespace nc
}  // namespace plat
