// Timers. A due timer yields one WM_TIMER at a time (they do not pile up); with a callback its
// lParam names the timer so that DispatchMessage calls the callback.
#include <chrono>
#include <vector>

#include "platform/user/user_internal.h"
#include "platform/win16/user.h"

namespace plat::user {

namespace {

// Keeps the timers in one list that the message loop polls against GetTickCount; nothing fires by
// itself. SetTimer adds or replaces an entry, NextTimerDelay says how long the loop may sleep, and
// TakeDueTimer turns the first due entry into a WM_TIMER. The cookie in its lParam leads
// TimerCallback back to the entry, so a timer killed in between yields null.
struct Timer {
    HWND wnd;
    UINT id;
    UINT period;
    TIMERPROC callback;
    LPARAM cookie;  // nonzero when there is a callback
    DWORD due;
};
std::vector<Timer> sTimers;
LPARAM sNextCookie = 1;
UINT sNextWindowlessId = 1;

// The signed difference survives tick wraparound: with due 0x10 and now 0xFFFFFFF0 it is -32, so
// not yet due. This holds while the two lie less than 2^31 ms apart.
bool Due(const Timer& t, DWORD now) { return static_cast<int32_t>(now - t.due) >= 0; }

}  // namespace

int NextTimerDelay() {
    if (sTimers.empty()) return -1;
    const DWORD now = GetTickCount();
    int best = -1;
    for (const Timer& t : sTimers) {
        const int32_t left = static_cast<int32_t>(t.due - now);
        const int d = left < 0 ? 0 : left;
        if (best < 0 || d < best) best = d;
    }
    return best;
}

bool TakeDueTimer(HWND filter, MSG* out, bool remove) {
    const DWORD now = GetTickCount();
    for (Timer& t : sTimers) {
        if (!Due(t, now)) continue;
        if (filter && t.wnd != filter && !IsWithin(t.wnd, filter)) continue;
        *out = MSG{};
        out->hwnd = t.wnd;
        out->message = WM_TIMER;
        out->wParam = t.id;
        out->lParam = t.cookie;
        out->time = now;
        // Counting from now drops missed periods: a 50 ms timer taken 120 ms late gives one
        // message, then waits 50 ms. Without remove, the timer stays due.
        if (remove) t.due = now + t.period;
        return true;
    }
    return false;
}

TIMERPROC TimerCallback(LPARAM cookie) {
    for (const Timer& t : sTimers)
        if (t.cookie == cookie) return t.callback;
    return nullptr;
}

void TimersForget(HWND wnd) {
    std::erase_if(sTimers, [wnd](const Timer& t) { return t.wnd == wnd; });
}

}  // namespace plat::user

using namespace plat::user;

UINT SetTimer(HWND wnd, UINT id, UINT milliseconds, TIMERPROC callback) {
    if (wnd && !Find(wnd)) return 0;
    if (!wnd) {
        // Window-less: the platform chooses an id not in use.
        for (;;) {
            id = sNextWindowlessId++;
            if (sNextWindowlessId == 0) sNextWindowlessId = 1;
            bool used = false;
            for (const Timer& t : sTimers) used = used || (t.wnd == 0 && t.id == id);
            if (id != 0 && !used) break;
        }
    }
    const UINT period = milliseconds ? milliseconds : 1;
    Timer timer{wnd, id, period, callback, callback ? sNextCookie++ : 0, GetTickCount() + period};
    for (Timer& t : sTimers) {
        // A window's repeated id restarts that timer in place, under a new cookie if it has a
        // callback.
        if (t.wnd == wnd && t.id == id && wnd != 0) {
            t = timer;
            return id ? id : 1;
        }
    }
    sTimers.push_back(timer);
    return id ? id : 1;
}

BOOL KillTimer(HWND wnd, UINT id) {
    const auto before = sTimers.size();
    std::erase_if(sTimers, [&](const Timer& t) { return t.wnd == wnd && t.id == id; });
    return sTimers.size() != before ? TRUE : FALSE;
}

DWORD GetTickCount() {
    using namespace std::chrono;
    // Ticks count from the first call, which returns 1.
    static const steady_clock::time_point start = steady_clock::now();
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now() - start).count()) + 1;
}
