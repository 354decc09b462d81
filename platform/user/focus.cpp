// Keyboard focus and the active top-level window.
#include "platform/user/user_internal.h"
#include "platform/win16/user.h"

namespace plat::user {

namespace {
HWND sFocus = 0;
HWND sActive = 0;
}  // namespace

void Activate(Window& top) {
    const HWND h = top.handle;
    if (sActive == h) return;
    if (Window* old = Find(sActive)) Deactivate(*old);
    sActive = h;
    SendMessage(h, WM_ACTIVATE, 1 /* active */, 0);
}

void Deactivate(Window& top) {
    const HWND h = top.handle;
    if (sActive != h) return;
    if (sFocus && IsWithin(sFocus, h)) {
        top.lastFocus = sFocus;
        SetFocus(0);
    }
    sActive = 0;
    SendMessage(h, WM_ACTIVATE, 0 /* inactive */, 0);
}

// A window that is going away or being hidden gives up the focus (to its parent when it is a
// child) and stops being the active window.
void FocusForget(Window& w) {
    const HWND h = w.handle;
    if (sFocus && IsWithin(sFocus, h)) SetFocus(IsTopLevel(w) ? 0 : w.parent);
    if (sActive == h) {
        sActive = 0;
        SendMessage(h, WM_ACTIVATE, 0, 0);
    }
    for (HWND other : AllWindows())
        if (Window* o = Find(other); o && o->lastFocus && IsWithin(o->lastFocus, h)) o->lastFocus = 0;
}

}  // namespace plat::user

using namespace plat::user;

HWND SetFocus(HWND wnd) {
    const HWND old = sFocus;
    Window* w = Find(wnd);
    if (wnd && (!w || w->destroying)) return 0;
    if (wnd == old) return old;
    if (w) {
        // Focus in another top-level window activates it first.
        Window* top = TopLevel(w);
        if (top && sActive != top->handle) {
            Activate(*top);
            if (sFocus == wnd) return old;
        }
    }
    const HWND current = sFocus;
    sFocus = 0;
    if (current && Find(current)) SendMessage(current, WM_KILLFOCUS, wnd, 0);
    if (wnd && Find(wnd)) {
        sFocus = wnd;
        SendMessage(wnd, WM_SETFOCUS, current, 0);
    }
    return old;
}

HWND GetFocus() { return Find(sFocus) ? sFocus : 0; }

HWND GetActiveWindow() { return Find(sActive) ? sActive : 0; }

HWND SetActiveWindow(HWND wnd) {
    const HWND old = GetActiveWindow();
    Window* w = Find(wnd);
    if (!w || !IsTopLevel(*w)) return old;
    Activate(*w);
    return old;
}
