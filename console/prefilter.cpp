// The message pre-filter: turns window mouse messages into events of the emulated mouse driver
// and answers the auto-scroll commands by delivering the last event again.
#include "console/console.h"

namespace {

bool IsMouseMessage(UINT message) {
    switch (message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
            return true;
        default:
            return false;
    }
}

// Button events come from the change of the key-state flags since the previous mouse message,
// whatever the message number.
void TakeMouseMessage(HWND wnd, WPARAM wParam, LPARAM lParam, int16_t dx, int16_t dy) {
    sMousePrev = sMouse;
    sMouse.events = 0;
    sMouse.lastHwnd = wnd;
    sMouse.buttons = wParam;
    sMouse.x = static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam)) + dx);
    sMouse.y = static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam)) + dy);
    for (int i = 0; i < 3; ++i) {
        const WORD flag = sButtonMask[i];
        if ((sMousePrev.buttons & flag) == (sMouse.buttons & flag)) continue;
        if (sMouse.buttons & flag) {
            ++sMouse.pressCount[i];
            sMouse.events = static_cast<WORD>(sMouse.events | (sButtonEvent[i] * 2));
        } else {
            ++sMouse.releaseCount[i];
            sMouse.events = static_cast<WORD>(sMouse.events | sButtonEvent[i]);
        }
    }
    if (sMouse.x != sMousePrev.x || sMouse.y != sMousePrev.y)
        sMouse.events = static_cast<WORD>(sMouse.events | MOUSE_MOVED);
}

}  // namespace

BOOL ConsolePreFilter(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam, int16_t dx, int16_t dy) {
    if (!sMouse.enabled) return 0;
    if (message == WM_COMMAND) {
        if (wParam != ID_SCROLLUP && wParam != ID_SCROLLDOWN) return 0;
    } else if (IsMouseMessage(message)) {
        TakeMouseMessage(wnd, wParam, lParam, dx, dy);
    } else {
        return 0;
    }
    if (sMouse.handlerSet == 1 && (sMouse.events & sMouse.eventMask) && sMouse.handler)
        sMouse.handler(sMouse.events, sMouse.buttons, sMouse.x, sMouse.y);
    return 1;
}
