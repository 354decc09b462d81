// The message queue and loop: posted messages, then input, then other processes' calls, then
// WM_PAINT for invalid windows, then due WM_TIMER; when nothing is pending the loop presents
// and waits in the display back end.
#include <algorithm>
#include <deque>

#include "platform/internal/bridge.h"
#include "platform/remote/remote.h"
#include "platform/rtl.h"
#include "platform/user/user_internal.h"
#include "platform/win16/user.h"

namespace plat::user {

namespace {

std::deque<MSG> sPosted;
bool sQuitPending = false;
int sQuitCode = 0;
DWORD sMessageTime = 0;
// The key-down GetMessage handed out last, with the character it types.
MSG sLastKey{};
int sLastKeyChar = -1;

bool Matches(const MSG& m, HWND filter, UINT first, UINT last) {
    if (filter && m.hwnd != filter && !IsWithin(m.hwnd, filter)) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

bool InRange(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool IsKeyMessage(UINT m) { return m >= WM_KEYDOWN && m <= WM_SYSCHAR; }

// Handles every native event there is, the backlog's first. Handling one may move later
// events of the back end into the backlog (a present that looks for stop keys): they are
// handled here too, in their order, before the queue says whether it holds anything.
void DrainNative() {
    auto& backlog = NativeBacklog();
    for (;;) {
        NativeEvent e;
        if (!backlog.empty()) {
            e = backlog.front();
            backlog.pop_front();
        } else if (!Display().waitEvent(0, &e)) {
            return;
        }
        HandleNative(e);
    }
}

bool Fetch(MSG* out, HWND filter, UINT first, UINT last, bool remove, bool wait) {
    EnsureStarted();
    for (;;) {
        CollectGarbage();
        DrainNative();
        // A signal asked the program to end: outside a run at once (a run ends first, at its
        // next stop point, and the loop then comes here).
        if (rtl::stopCause() == rtl::STOP_SIGNAL && !rtl::stoppable()) {
            *out = MSG{};
            out->message = WM_QUIT;
            out->wParam = static_cast<WPARAM>(rtl::stopStatus());
            out->time = GetTickCount();
            return true;
        }
        for (auto it = sPosted.begin(); it != sPosted.end(); ++it) {
            if (!Matches(*it, filter, first, last)) continue;
            *out = *it;
            if (remove) sPosted.erase(it);
            sMessageTime = out->time;
            return true;
        }
        if (sQuitPending) {
            *out = MSG{};
            out->message = WM_QUIT;
            out->wParam = static_cast<WPARAM>(sQuitCode);
            out->time = GetTickCount();
            if (remove) sQuitPending = false;
            return true;
        }
        auto& input = InputQueue();
        bool handledHook = false;
        for (auto it = input.begin(); it != input.end(); ++it) {
            if (it->kind != InputRecord::MESSAGE) {
                if (!remove) continue;
                // Non-client mouse input goes to the hooks here, in queue order.
                const InputRecord rec = *it;
                input.erase(it);
                InputRetrieved(rec);
                const nc::Hooks& hooks = nc::CurrentHooks();
                if (rec.part == nc::PART_MENUBAR && hooks.menuBarMouse) {
                    hooks.menuBarMouse(rec.msg.hwnd, rec.msg.message, rec.x, rec.y, rec.msg.wParam);
                } else if (rec.part == nc::PART_VSCROLL && hooks.scrollBarMouse) {
                    hooks.scrollBarMouse(rec.msg.hwnd, rec.msg.message, rec.x, rec.y, rec.msg.wParam);
                }
                handledHook = true;
                break;
            }
            TargetFocus(*it);
            if (!Matches(it->msg, filter, first, last)) continue;
            const InputRecord rec = *it;
            if (remove) {
                input.erase(it);
                InputRetrieved(rec);
                // A button pressed while Alt is held (Alt+drag) also reaches the filter, so that
                // Alt's release after it does not enter menu mode.
                const UINT m = rec.msg.message;
                const bool buttonDown = m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN;
                if ((IsKeyMessage(m) || buttonDown) && nc::CurrentHooks().keyFilter &&
                    nc::CurrentHooks().keyFilter(rec.msg)) {
                    handledHook = true;
                    break;
                }
                if (rec.msg.message == WM_KEYDOWN || rec.msg.message == WM_SYSKEYDOWN) {
                    sLastKey = rec.msg;
                    sLastKeyChar = rec.charCode;
                }
            }
            *out = rec.msg;
            sMessageTime = out->time;
            return true;
        }
        if (handledHook) continue;
        // Other processes' calls once the window's own input is taken: under a flood of them
        // a key still waits at most one slice of serving (server.h).
        plat::remote::Serve();
        plat::remote::SendHeld();
        // What their procedures posted (a quit, too) is taken before anything else.
        if (sQuitPending ||
            std::any_of(sPosted.begin(), sPosted.end(), [&](const MSG& m) { return Matches(m, filter, first, last); }))
            continue;
        if (InRange(WM_PAINT, first, last)) {
            if (HWND h = NextPaintWindow(filter)) {
                *out = MSG{};
                out->hwnd = h;
                out->message = WM_PAINT;
                out->time = GetTickCount();
                return true;
            }
        }
        if (InRange(WM_TIMER, first, last) && TakeDueTimer(filter, out, remove)) {
            sMessageTime = out->time;
            return true;
        }
        if (!wait) return false;
        PresentAll();
        NativeEvent e;
        const int timeout = plat::remote::Pending() ? 0 : NextTimerDelay();
        if (timeout < 0) ReleaseIdleImages();
        if (Display().waitEvent(timeout, &e)) HandleNative(e);
    }
}

}  // namespace

std::size_t PostedCount() { return sPosted.size(); }

bool DispatchPostedFrom(std::size_t from) {
    bool any = false;
    while (from < sPosted.size()) {
        const MSG m = sPosted[from];
        // A close waits for the loop after the run.
        if (m.message == WM_CLOSE) {
            ++from;
            continue;
        }
        sPosted.erase(sPosted.begin() + static_cast<std::ptrdiff_t>(from));
        sMessageTime = m.time;
        DispatchMessage(&m);
        any = true;
    }
    return any;
}

void QueueForget(HWND wnd) {
    for (auto it = sPosted.begin(); it != sPosted.end();)
        it = it->hwnd == wnd ? sPosted.erase(it) : it + 1;
    auto& input = InputQueue();
    for (auto it = input.begin(); it != input.end();)
        it = it->msg.hwnd == wnd ? input.erase(it) : it + 1;
    if (sLastKey.hwnd == wnd) sLastKeyChar = -1;
}

}  // namespace plat::user

using namespace plat::user;

BOOL GetMessage(MSG* msg, HWND wnd, UINT first, UINT last) {
    if (!msg) return FALSE;
    Fetch(msg, wnd, first, last, true, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND wnd, UINT first, UINT last, UINT flags) {
    if (!msg) return FALSE;
    return Fetch(msg, wnd, first, last, (flags & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    if (sLastKeyChar < 0 || msg->hwnd != sLastKey.hwnd || msg->wParam != sLastKey.wParam ||
        msg->lParam != sLastKey.lParam || msg->time != sLastKey.time)
        return FALSE;
    MSG ch = *msg;
    ch.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    ch.wParam = static_cast<WPARAM>(sLastKeyChar);
    if (sLastKeyChar & CHAR_CODE_POINT) {
        // A character past Windows-1252; with Alt held it selects no menu item and is dropped.
        const int codePoint = sLastKeyChar & ~CHAR_CODE_POINT;
        sLastKeyChar = -1;
        if (msg->message != WM_KEYDOWN) return FALSE;
        ch.message = WM_UNICHAR;
        ch.wParam = 0;
        ch.lParam = codePoint;
        sPosted.push_front(ch);
        return TRUE;
    }
    sLastKeyChar = -1;
    // The character comes next, before anything posted earlier.
    sPosted.push_front(ch);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        if (TIMERPROC cb = TimerCallback(msg->lParam)) {
            cb(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
            return 0;
        }
    }
    Window* w = Find(msg->hwnd);
    if (!w) return 0;
    return CallProc(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return plat::remote::HereOrOwner(
        Find(wnd), [&](Window& w) { return CallProc(w.proc, wnd, msg, wParam, lParam); },
        [&] { return plat::remote::SendMessage(wnd, msg, wParam, lParam); });
}

BOOL PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (wnd != 0 && !Find(wnd)) return FALSE;
    MSG m{};
    m.hwnd = wnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    sPosted.push_back(m);
    Display().wake();
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    sQuitPending = true;
    sQuitCode = exitCode;
}

DWORD GetMessageTime() { return sMessageTime; }
