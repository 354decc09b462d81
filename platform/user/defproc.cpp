// The default window procedure.
#include <algorithm>
#include <cstring>

#include "platform/internal/bridge.h"
#include "platform/user/user_internal.h"
#include "platform/win16/gdi.h"
#include "platform/win16/user.h"

using namespace plat::user;

// Handles the messages a window procedure passes on, working on the Window record that Find
// returns; an unknown handle yields 0. Text messages read and write w->text, activation moves the
// focus, and painting only opens and closes the paint cycle. System keys either post a close or go
// to the menuKey hook.
LRESULT DefWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(wnd);
    if (!w) return 0;
    switch (msg) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(wnd);
            return 0;
        case WM_ERASEBKGND: {
            const HBRUSH brush = w->cls ? w->cls->wc.hbrBackground : 0;
            if (!brush || !wParam) return 0;
            RECT r;
            GetClientRect(wnd, &r);
            FillRect(static_cast<HDC>(wParam), &r, brush);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(wnd, &ps);
            EndPaint(wnd, &ps);
            return 0;
        }
        case WM_SETTEXT: {
            const char* text = static_cast<const char*>(plat::ParamToPointer(lParam));
            w->text = text ? text : "";
            if (IsTopLevel(*w) && w->nativeId) Display().setTitle(w->nativeId, AnsiToUtf8(w->text).c_str());
            return TRUE;
        }
        case WM_GETTEXT: {
            char* out = static_cast<char*>(plat::ParamToPointer(lParam));
            if (!out || wParam == 0) return 0;
            // One byte is kept for the terminator: wParam 4 with the text "hello" gives n = 3, so
            // "hel" and a zero are written and 3 is returned.
            const size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
            std::memcpy(out, w->text.data(), n);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_ACTIVATE:
            if (wParam != 0 && w->sizeState != SIZE_MINIMIZED) {
                HWND target = wnd;
                // The remembered control gets the focus back only while it still lies within this
                // window; otherwise the window itself takes it.
                if (w->lastFocus && IsWithin(w->lastFocus, wnd)) target = w->lastFocus;
                SetFocus(target);
            }
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4: bit 29 of lParam is set while Alt is down. The close is posted, not sent, so
            // it runs after this message is finished.
            if (wParam == VK_F1 + 3 && (lParam & (1L << 29))) {
                PostMessage(plat::nc::TopLevelOf(wnd), WM_CLOSE, 0, 0);
                return 0;
            }
            [[fallthrough]];
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
            if (auto hook = plat::nc::CurrentHooks().menuKey) hook(plat::nc::TopLevelOf(wnd), msg, wParam, lParam);
            return 0;
        default:
            return 0;
    }
}
