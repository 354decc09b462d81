// Native events into messages: mouse to the window under the pointer (or the one that got the
// press while a button is held, or the capture), in client coordinates with MK_* flags; keys
// to the focus window; the wheel to the nearest window with a vertical scroll bar; window
// events (close, resize, expose, focus) to the top-level window they belong to.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/internal/bridge.h"
#include "platform/internal/display_lost.h"
#include "platform/remote/remote.h"
#include "platform/rtl.h"
#include "platform/user/user_internal.h"
#include "platform/win16/user.h"

namespace plat::user {

namespace {

std::deque<InputRecord> sInput;
std::deque<NativeEvent> sBacklog;
bool sStarted = false;
// The display once it is open, for waking it from the thread that watches for signals.
std::atomic<const Backend*> sSignalWake{nullptr};

int sButtons = 0;  // bit 0 left, 1 right, 2 middle
int sModifiers = 0;
HWND sCapture = 0;
HWND sPressWnd = 0;
nc::Part sPressPart = nc::PART_NONE;
bool sSuppressText = false;
// Stop keys taken during a run: their key-ups are taken too.
bool sStopKeyHeld[256] = {};
// Keys and buttons as of the input the program last retrieved: what GetKeyState reports.
bool sRetrievedKeyDown[256] = {};
// Keys whose own key-down came and whose key-up has not: a second key-down is a repeat.
bool sPressed[256] = {};
// Alt's last key-down made a message: its release may make one too.
bool sAltPressSeen = false;

struct LastClick {
    HWND wnd = 0;
    int button = -1;
    DWORD time = 0;
    int x = 0, y = 0;
} sLastClick;
constexpr DWORD DOUBLE_CLICK_MS = 500;
constexpr int DOUBLE_CLICK_SLOP = 4;

struct Hit {
    Window* wnd = nullptr;
    nc::Part part = nc::PART_NONE;
};

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// (x, y) relative to w's outer top-left.
Hit HitTest(Window& w, int x, int y) {
    if (x < 0 || y < 0 || x >= Width(w) || y >= Height(w)) return {};
    const Layout l = ComputeLayout(w);
    if (Inside(l.client, x, y)) {
        const int cx = x - l.client.left, cy = y - l.client.top;
        for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
            Window* c = Find(*it);
            if (!c || !c->visible || c->destroying) continue;
            Hit h = HitTest(*c, cx - c->rect.left, cy - c->rect.top);
            if (h.wnd) return h;
        }
        return {&w, nc::PART_CLIENT};
    }
    if (Inside(l.menuBar, x, y)) return {&w, nc::PART_MENUBAR};
    if (Inside(l.scrollBar, x, y)) return {&w, nc::PART_VSCROLL};
    return {&w, nc::PART_BORDER};
}

bool AcceptsInput(const Window& w) {
    for (const Window* p = &w; p; p = Find(p->parent))
        if (!p->enabled || p->destroying) return false;
    return true;
}

WPARAM KeyFlags() {
    WPARAM k = 0;
    if (sButtons & 1) k |= MK_LBUTTON;
    if (sButtons & 2) k |= MK_RBUTTON;
    if (sButtons & 4) k |= MK_MBUTTON;
    if (sModifiers & 1) k |= MK_SHIFT;
    if (sModifiers & 2) k |= MK_CONTROL;
    return k;
}

void NoteModifiers(int modifiers) { sModifiers = modifiers; }

void NoteRetrievedState(int modifiers, int buttons) {
    bool* keys = sRetrievedKeyDown;
    keys[VK_SHIFT] = (modifiers & 1) != 0;
    keys[VK_CONTROL] = (modifiers & 2) != 0;
    keys[VK_MENU] = (modifiers & 4) != 0;
    keys[VK_LBUTTON] = (buttons & 1) != 0;
    keys[VK_RBUTTON] = (buttons & 2) != 0;
    keys[VK_MBUTTON] = (buttons & 4) != 0;
}

void Enqueue(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam, int charCode = -1) {
    InputRecord r;
    r.msg.hwnd = wnd;
    r.msg.message = message;
    r.msg.wParam = wParam;
    r.msg.lParam = lParam;
    r.msg.time = GetTickCount();
    r.charCode = charCode;
    r.modifiers = sModifiers;
    r.buttons = sButtons;
    // Consecutive moves to one window with the same flags collapse into the latest.
    if (message == WM_MOUSEMOVE && !sInput.empty()) {
        InputRecord& last = sInput.back();
        if (last.kind == InputRecord::MESSAGE && last.msg.message == WM_MOUSEMOVE && last.msg.hwnd == wnd &&
            last.msg.wParam == wParam) {
            last = r;
            return;
        }
    }
    sInput.push_back(r);
}

void RouteMouse(Window& top, const NativeEvent& e) {
    const int bit = 1 << (e.button < 0 || e.button > 2 ? 0 : e.button);
    const bool wasHeld = sButtons != 0;
    if (e.type == NativeEvent::MOUSE_DOWN) sButtons |= bit;
    if (e.type == NativeEvent::MOUSE_UP) sButtons &= ~bit;
    NoteModifiers(e.modifiers);
    const WPARAM keys = KeyFlags();

    UINT message = WM_MOUSEMOVE;
    if (e.type != NativeEvent::MOUSE_MOVE) {
        static const UINT downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        static const UINT ups[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
        const int b = e.button < 0 || e.button > 2 ? 0 : e.button;
        message = e.type == NativeEvent::MOUSE_DOWN ? downs[b] : ups[b];
    }
    if (auto overlay = nc::CurrentHooks().overlayMouse) {
        if (overlay(top.handle, message, e.x, e.y, keys)) {
            // Taken at once, without passing through the queue.
            NoteRetrievedState(sModifiers, sButtons);
            if (sButtons == 0) sPressWnd = 0;
            return;
        }
    }

    Hit hit;
    if (Window* cap = Find(sCapture)) {
        hit = {cap, nc::PART_CLIENT};
    } else if (wasHeld && Find(sPressWnd)) {
        hit = {Find(sPressWnd), sPressPart};
    } else {
        hit = HitTest(top, e.x, e.y);
        if (e.type == NativeEvent::MOUSE_DOWN && hit.wnd) {
            sPressWnd = hit.wnd->handle;
            sPressPart = hit.part;
        }
    }
    if (sButtons == 0) sPressWnd = 0;
    if (!hit.wnd || !AcceptsInput(*hit.wnd)) return;
    Window& w = *hit.wnd;
    Window* wTop = TopLevel(&w);
    // Coordinates in the target's own frame, even when the target lies in another top-level
    // window than the event (a capture).
    const POINT origin = ClientOriginInImage(w);
    int x = e.x - origin.x, y = e.y - origin.y;
    if (wTop != &top) {
        RECT a, b;
        GetWindowRect(top.handle, &a);
        GetWindowRect(wTop->handle, &b);
        x += a.left - b.left;
        y += a.top - b.top;
    }
    if (hit.part == nc::PART_CLIENT) {
        if (e.type == NativeEvent::MOUSE_DOWN && w.cls && (w.cls->wc.style & CS_DBLCLKS)) {
            const DWORD now = GetTickCount();
            if (sLastClick.wnd == w.handle && sLastClick.button == e.button && now - sLastClick.time <= DOUBLE_CLICK_MS &&
                std::abs(x - sLastClick.x) <= DOUBLE_CLICK_SLOP && std::abs(y - sLastClick.y) <= DOUBLE_CLICK_SLOP) {
                message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
                sLastClick = LastClick{};
            } else {
                sLastClick = LastClick{w.handle, e.button, now, x, y};
            }
        }
        Enqueue(w.handle, message, keys, MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
    } else if (hit.part == nc::PART_MENUBAR || hit.part == nc::PART_VSCROLL) {
        RECT part;
        nc::PartRect(w.handle, hit.part, &part);
        const Layout l = ComputeLayout(w);
        InputRecord r;
        r.kind = InputRecord::NC_MOUSE;
        r.modifiers = sModifiers;
        r.buttons = sButtons;
        r.part = hit.part;
        r.msg.hwnd = w.handle;
        r.msg.message = message;
        r.msg.wParam = keys;
        r.msg.time = GetTickCount();
        r.x = x + l.client.left - part.left;
        r.y = y + l.client.top - part.top;
        sInput.push_back(r);
    }
}

void RouteWheel(Window& top, const NativeEvent& e) {
    NoteModifiers(e.modifiers);
    Hit hit = HitTest(top, e.x, e.y);
    Window* w = hit.wnd;
    while (w && !(w->style & WS_VSCROLL)) w = Find(w->parent);
    if (!w || !AcceptsInput(*w) || e.wheel == 0) return;
    const WPARAM code = e.wheel > 0 ? SB_LINEUP : SB_LINEDOWN;
    const int notches = std::abs(e.wheel);
    for (int n = 0; n < notches; ++n) {
        for (int i = 0; i < 3; ++i) Enqueue(w->handle, WM_VSCROLL, code, 0);
        Enqueue(w->handle, WM_VSCROLL, SB_ENDSCROLL, 0);
    }
}

HWND FocusTarget() {
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    Window* w = Find(target);
    return w && AcceptsInput(*w) ? target : 0;
}

void RouteKey(const NativeEvent& e) {
    NoteModifiers(e.modifiers);
    const unsigned vk = e.virtualKey & 0xFF;
    const bool down = e.type == NativeEvent::KEY_DOWN;
    // A repeat is a second key-down of the same key; the modifier bits say nothing of it
    // (the back end reports a modifier key's own key-down with its bit already set).
    const bool repeat = down && sPressed[vk];
    sPressed[vk] = down;
    // An Alt that was not pressed or released in the window makes no message, nor does the
    // release of an Alt whose press made none: such a release must not open the menu bar as a
    // lone Alt does.
    if (vk == VK_MENU && (e.unseen || (!down && !sAltPressSeen))) {
        sAltPressSeen = false;
        return;
    }
    if (e.unseen) return;
    const bool altGr = IsAltGr(e.modifiers);
    const bool alt = (e.modifiers & 4) != 0 && !altGr;
    const bool sys = alt || vk == VK_F10 || (vk == VK_MENU && !altGr);
    LPARAM lParam = 1 | (static_cast<LPARAM>(ScanCode(vk)) << 16);
    if (alt) lParam |= 1L << 29;
    if (repeat) lParam |= 1L << 30;
    if (!down) lParam |= static_cast<LPARAM>(3u << 30);

    int charCode = -1;
    if (down) {
        charCode = KeyDownCharacter(vk, e.modifiers);
        if (charCode < 0 && alt && vk >= 'A' && vk <= 'Z') charCode = static_cast<int>((e.modifiers & 1) ? vk : vk + 32);
        else if (charCode < 0 && alt && vk >= '0' && vk <= '9') charCode = static_cast<int>(vk);
        sSuppressText = charCode >= 0;
    }
    const HWND target = FocusTarget();
    if (vk == VK_MENU) sAltPressSeen = down && target;
    if (!target) return;
    const UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    Enqueue(target, message, static_cast<WPARAM>(vk), lParam, charCode);
    sInput.back().toFocus = true;
}

void RouteText(const NativeEvent& e) {
    // The character of a key-down that made one of its own (Alt+letter) comes again as text;
    // an input method's commit is no key's, and always goes in.
    if (sSuppressText && !e.keyless) {
        sSuppressText = false;
        return;
    }
    if (e.codePoint < 0x20 || e.codePoint == 0x7F) return;
    int byte = e.codePoint < 0x80 ? static_cast<int>(e.codePoint) : UnicodeToCp1252(e.codePoint);
    // A character past Windows-1252 goes as WM_UNICHAR with its code point.
    if (byte < 0) {
        if (e.codePoint > 0x10FFFF) return;
        byte = CHAR_CODE_POINT | static_cast<int>(e.codePoint);
    }
    // The character belongs to the key-down before it when that is still queued.
    for (auto it = sInput.rbegin(); !e.keyless && it != sInput.rend(); ++it) {
        if (it->kind != InputRecord::MESSAGE) continue;
        if (it->msg.message == WM_KEYDOWN || it->msg.message == WM_SYSKEYDOWN) {
            if (it->charCode < 0) {
                it->charCode = byte;
                return;
            }
            break;
        }
    }
    if (const HWND target = FocusTarget()) {
        if (byte & CHAR_CODE_POINT) Enqueue(target, WM_UNICHAR, 0, byte & ~CHAR_CODE_POINT);
        else Enqueue(target, WM_CHAR, static_cast<WPARAM>(byte), 1);
        sInput.back().toFocus = true;
    }
}

}  // namespace

int KeyDownCharacter(unsigned vk, int modifiers) {
    switch (vk) {
        case VK_RETURN: return 13;
        case VK_TAB: return 9;
        case VK_BACK: return 8;
        case VK_ESCAPE: return 27;
        default: break;
    }
    if ((modifiers & 6) == 2 && vk >= 'A' && vk <= 'Z') return static_cast<int>(vk - 'A' + 1);
    return -1;
}

int ScanCode(unsigned vk) {
    switch (vk) {
        case VK_ESCAPE: return 1;
        case VK_BACK: return 14;
        case VK_TAB: return 15;
        case VK_RETURN: return 28;
        case VK_CONTROL: return 29;
        case VK_SHIFT: return 42;
        case VK_MENU: return 56;
        case VK_SPACE: return 57;
        case VK_HOME: return 71;
        case VK_UP: return 72;
        case VK_PRIOR: return 73;
        case VK_LEFT: return 75;
        case VK_RIGHT: return 77;
        case VK_END: return 79;
        case VK_DOWN: return 80;
        case VK_NEXT: return 81;
        case VK_INSERT: return 82;
        case VK_DELETE: return 83;
        default: break;
    }
    if (vk >= VK_F1 && vk <= VK_F10) return static_cast<int>(59 + (vk - VK_F1));
    if (vk == VK_F1 + 10) return 133;
    if (vk == VK_F12) return 134;
    static const char row1[] = "QWERTYUIOP", row2[] = "ASDFGHJKL", row3[] = "ZXCVBNM";
    for (int i = 0; row1[i]; ++i) if (vk == static_cast<unsigned>(row1[i])) return 16 + i;
    for (int i = 0; row2[i]; ++i) if (vk == static_cast<unsigned>(row2[i])) return 30 + i;
    for (int i = 0; row3[i]; ++i) if (vk == static_cast<unsigned>(row3[i])) return 44 + i;
    if (vk >= '1' && vk <= '9') return static_cast<int>(2 + (vk - '1'));
    if (vk == '0') return 11;
    return 0;
}

std::deque<InputRecord>& InputQueue() { return sInput; }

HWND KeyTarget() { return FocusTarget(); }

void EnqueueInput(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Enqueue(wnd, message, wParam, lParam);
    sInput.back().toFocus = true;
}

void TargetFocus(InputRecord& record) {
    if (!record.toFocus) return;
    if (const HWND target = FocusTarget()) record.msg.hwnd = target;
}

void InputRetrieved(const InputRecord& record) {
    NoteRetrievedState(record.modifiers, record.buttons);
    CompositionRetrieved(record.msg);
    bool* keys = sRetrievedKeyDown;
    const UINT m = record.msg.message;
    const unsigned vk = static_cast<unsigned>(record.msg.wParam) & 0xFF;
    if (record.kind != InputRecord::MESSAGE || vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) return;
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) keys[vk] = true;
    if (m == WM_KEYUP || m == WM_SYSKEYUP) keys[vk] = false;
}
std::deque<NativeEvent>& NativeBacklog() { return sBacklog; }

void InputForget(HWND wnd) {
    if (sCapture && IsWithin(sCapture, wnd)) sCapture = 0;
    if (sPressWnd && IsWithin(sPressWnd, wnd)) sPressWnd = 0;
    if (sLastClick.wnd == wnd) sLastClick = LastClick{};
}

const Backend& Display() { return ActiveBackend(); }

void EnsureStarted() {
    if (sStarted) return;
    sStarted = true;
    sSignalWake.store(&ActiveBackend());
    nc::InstallExtensions();
}

void WakeForSignal() {
    // Only a display that is open is woken: a process without windows opens none for this.
    if (const Backend* b = sSignalWake.load()) b->wake();
}

void PollNative() {
    NativeEvent e;
    while (Display().waitEvent(0, &e)) {
        if (e.type == NativeEvent::EXPOSED) {
            if (Window* top = FindByNative(e.window)) PresentWindow(*top);
        } else if (e.type != NativeEvent::WAKE && !NoteStop(e)) {
            sBacklog.push_back(e);
        }
    }
}

bool IsStopKey(const NativeEvent& e) {
    if (e.type != NativeEvent::KEY_DOWN) return false;
    const unsigned vk = e.virtualKey & 0xFF;
    const bool ctrlOnly = (e.modifiers & 7) == 2;
    if (vk == 'C') return ctrlOnly;
    // Break: the Pause key with Ctrl held, or the key that reports itself as Cancel.
    return vk == VK_CANCEL || (vk == VK_PAUSE && (e.modifiers & 2));
}

bool NoteStop(const NativeEvent& e) {
    const unsigned vk = e.virtualKey & 0xFF;
    if (e.type == NativeEvent::KEY_UP && sStopKeyHeld[vk]) {
        sStopKeyHeld[vk] = false;
        return true;
    }
    if (!rtl::stoppable()) return false;
    if (e.type == NativeEvent::CLOSE) {
        // The close itself waits in the backlog: once the run has ended it closes the window.
        if (Window* top = FindByNative(e.window); top && top->enabled) rtl::requestStop(rtl::STOP_CLOSE, rtl::STOP_STATUS);
        return false;
    }
    if (!IsStopKey(e)) return false;
    sStopKeyHeld[vk] = true;
    rtl::requestStop(rtl::STOP_KEY, rtl::STOP_STATUS);
    return true;
}

namespace {

// True for a mouse event that the scroll bar of a window takes: a press on the bar, or any
// event while a press that began on it is held.
bool ForScrollBar(const NativeEvent& e) {
    if (sButtons != 0 && Find(sPressWnd)) return sPressPart == nc::PART_VSCROLL;
    Window* top = FindByNative(e.window);
    return top && HitTest(*top, e.x, e.y).part == nc::PART_VSCROLL;
}

// True for a mouse event in a client area: a press there, or any event while a press that
// began in one is held.
bool ForClientArea(const NativeEvent& e) {
    if (sButtons != 0 && Find(sPressWnd)) return sPressPart == nc::PART_CLIENT;
    Window* top = FindByNative(e.window);
    return top && HitTest(*top, e.x, e.y).part == nc::PART_CLIENT;
}

// True for a mouse event that the menu takes while a command waits: any while menu mode is on,
// else a press on a menu bar, or any event while a press that began on one is held.
bool ForMenu(const NativeEvent& e) {
    if (const auto tracking = nc::CurrentHooks().menuTracking; tracking && tracking()) return true;
    if (sButtons != 0 && Find(sPressWnd)) return sPressPart == nc::PART_MENUBAR;
    Window* top = FindByNative(e.window);
    return top && HitTest(*top, e.x, e.y).part == nc::PART_MENUBAR;
}

// Handles the input records from position `from` on at once, as the message loop would: the
// windows' own keys and the mouse while a command waits for a key. The menu's filter sees the
// keys and presses first (an open menu takes the keys), the bars take their own clicks, and a
// key-down that reaches its window brings the character it types.
void DispatchRecordsFrom(std::size_t from) {
    while (sInput.size() > from) {
        InputRecord rec = sInput[from];
        sInput.erase(sInput.begin() + static_cast<std::ptrdiff_t>(from));
        const nc::Hooks& hooks = nc::CurrentHooks();
        if (rec.kind != InputRecord::MESSAGE) {
            InputRetrieved(rec);
            if (rec.part == nc::PART_MENUBAR && hooks.menuBarMouse)
                hooks.menuBarMouse(rec.msg.hwnd, rec.msg.message, rec.x, rec.y, rec.msg.wParam);
            else if (rec.part == nc::PART_VSCROLL && hooks.scrollBarMouse)
                hooks.scrollBarMouse(rec.msg.hwnd, rec.msg.message, rec.x, rec.y, rec.msg.wParam);
            continue;
        }
        TargetFocus(rec);
        if (!Find(rec.msg.hwnd)) continue;
        InputRetrieved(rec);
        const UINT m = rec.msg.message;
        const bool key = m >= WM_KEYDOWN && m <= WM_SYSCHAR;
        const bool press = m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN;
        if ((key || press) && hooks.keyFilter && hooks.keyFilter(rec.msg)) continue;
        DispatchMessage(&rec.msg);
        if ((m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && rec.charCode >= 0 && !(rec.charCode & CHAR_CODE_POINT) &&
            Find(rec.msg.hwnd)) {
            MSG ch = rec.msg;
            ch.message = m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
            ch.wParam = static_cast<WPARAM>(rec.charCode);
            DispatchMessage(&ch);
        }
    }
}

// Sends WM_PAINT to every window that needs one, each at most once a call (a procedure that
// leaves its window invalid cannot hold the caller up).
bool PaintInvalid() {
    std::vector<HWND> painted;
    while (const HWND h = NextPaintWindow(0)) {
        for (const HWND done : painted)
            if (done == h) return !painted.empty();
        painted.push_back(h);
        SendMessage(h, WM_PAINT, 0, 0);
    }
    return !painted.empty();
}

}  // namespace

bool ServeWhileBusy(bool waiting) {
    EnsureStarted();
    PollNative();
    // What the windows' own input posts meanwhile (a menu's command) is handled before the
    // command reads on.
    const std::size_t posted = PostedCount();
    bool scrolled = false;
    // What is not for the windows now waits in the backlog in its order. The bar takes its
    // gestures only while no press that waits (a click in a client area) lacks its release.
    // Handling an event may add to the backlog (a slow repaint presents and polls the display
    // meanwhile), so the walk goes by position, never by an iterator the growth would void.
    int waitingPresses = 0;
    for (std::size_t at = 0; at < sBacklog.size();) {
        const NativeEvent e = sBacklog[at];
        // Keys that came since the run began but before it could be stopped count as well.
        if (NoteStop(e)) {
            sBacklog.erase(sBacklog.begin() + static_cast<std::ptrdiff_t>(at));
            continue;
        }
        bool take = false;
        bool clientMouse = false;
        switch (e.type) {
            case NativeEvent::RESIZED:
            case NativeEvent::MINIMIZED:
            case NativeEvent::MAXIMIZED:
            case NativeEvent::RESTORED:
            case NativeEvent::EXPOSED:
                take = true;
                break;
            case NativeEvent::WHEEL:
                take = true;
                break;
            case NativeEvent::MOUSE_MOVE:
            case NativeEvent::MOUSE_DOWN:
            case NativeEvent::MOUSE_UP:
                // While a command waits for a key the client areas and the menus take the mouse too.
                clientMouse = waitingPresses == 0 && waiting && WindowsTakeInputWhileWaiting() &&
                              (ForMenu(e) || ForClientArea(e));
                take = waitingPresses == 0 && (clientMouse || ForScrollBar(e));
                if (!take && e.type == NativeEvent::MOUSE_DOWN) ++waitingPresses;
                if (!take && e.type == NativeEvent::MOUSE_UP && waitingPresses > 0) --waitingPresses;
                break;
            default:
                break;
        }
        if (!take) {
            ++at;
            continue;
        }
        sBacklog.erase(sBacklog.begin() + static_cast<std::ptrdiff_t>(at));
        const std::size_t from = sInput.size();
        HandleNative(e);
        if (clientMouse) {
            DispatchRecordsFrom(from);
            scrolled = true;  // the view may have moved
        }
    }
    // The windows' own keys while the command waits: handled at once, in their order.
    if (waiting) {
        auto& keys = WaitingWindowKeys();
        while (!keys.empty()) {
            const NativeEvent e = keys.front();
            keys.pop_front();
            if (e.type == NativeEvent::NONE) {
                // A key-down that went to the command in this place.
                if (const auto elsewhere = nc::CurrentHooks().keyElsewhere) elsewhere();
                continue;
            }
            const std::size_t from = sInput.size();
            HandleNative(e);
            DispatchRecordsFrom(from);
            scrolled = true;
        }
        if (DispatchPostedFrom(posted)) scrolled = true;
    }
    // The scroll messages these made (and any queued before): the bar's gestures and the wheel.
    for (auto it = sInput.begin(); it != sInput.end();) {
        const InputRecord rec = *it;
        const bool bar = rec.kind == InputRecord::NC_MOUSE && rec.part == nc::PART_VSCROLL;
        const bool scroll = rec.kind == InputRecord::MESSAGE && rec.msg.message == WM_VSCROLL;
        if (!bar && !scroll) {
            ++it;
            continue;
        }
        it = sInput.erase(it);
        InputRetrieved(rec);
        if (bar) {
            if (const auto hook = nc::CurrentHooks().scrollBarMouse)
                hook(rec.msg.hwnd, rec.msg.message, rec.x, rec.y, rec.msg.wParam);
        } else {
            DispatchMessage(&rec.msg);
        }
        scrolled = true;
    }
    PaintInvalid();
    if (waiting) {
        plat::remote::Serve();
        plat::remote::SendHeld();
    }
    PresentAll();
    return scrolled;
}

void HandleNative(const NativeEvent& e) {
    Window* top = FindByNative(e.window);
    switch (e.type) {
        case NativeEvent::KEY_DOWN:
        case NativeEvent::KEY_UP:
            RouteKey(e);
            return;
        case NativeEvent::TEXT:
            RouteText(e);
            return;
        case NativeEvent::COMPOSITION:
            RouteComposition(e);
            return;
        default:
            break;
    }
    if (!top) {
        // The pointer on an open popup menu's own window: input of the window it belongs to,
        // at the place the popup takes in that window's image.
        const bool mouse = e.type == NativeEvent::MOUSE_MOVE || e.type == NativeEvent::MOUSE_DOWN ||
                           e.type == NativeEvent::MOUSE_UP;
        HWND owner = 0;
        int dx = 0, dy = 0;
        const auto hook = nc::CurrentHooks().nativeInputOwner;
        if (!mouse || !hook || !hook(e.window, &owner, &dx, &dy)) return;
        Window* o = Find(owner);
        if (!o) return;
        NativeEvent moved = e;
        moved.window = o->nativeId;
        moved.x += dx;
        moved.y += dy;
        RouteMouse(*o, moved);
        return;
    }
    const HWND h = top->handle;
    switch (e.type) {
        case NativeEvent::MOUSE_MOVE:
        case NativeEvent::MOUSE_DOWN:
        case NativeEvent::MOUSE_UP:
            RouteMouse(*top, e);
            break;
        case NativeEvent::WHEEL:
            RouteWheel(*top, e);
            break;
        case NativeEvent::CLOSE:
            if (top->enabled) PostMessage(h, WM_CLOSE, 0, 0);
            break;
        case NativeEvent::DROP_FILE:
            RouteDrop(*top, e);
            break;
        case NativeEvent::RESIZED:
            if (e.width != Width(*top) || e.height != Height(*top)) ApplySize(*top, e.width, e.height);
            break;
        case NativeEvent::MINIMIZED:
        case NativeEvent::MAXIMIZED:
        case NativeEvent::RESTORED: {
            const WPARAM state = e.type == NativeEvent::MINIMIZED   ? SIZE_MINIMIZED
                                 : e.type == NativeEvent::MAXIMIZED ? SIZE_MAXIMIZED
                                                                    : SIZE_RESTORED;
            if (state == top->sizeState) break;
            top->sizeState = state;
            if (state != SIZE_MINIMIZED) {
                Invalidate(*top, nullptr, true);
                MarkPresent(*top);
            }
            SendSize(*top);
            break;
        }
        case NativeEvent::EXPOSED:
            PresentWindow(*top);  // re-present only: never a WM_PAINT
            break;
        case NativeEvent::FOCUS_GAINED:
            if (top->enabled) {
                Activate(*top);
            } else {
                // A disabled owner hands the activation to the window it waits on (a dialog).
                for (HWND other : AllWindows())
                    if (Window* o = Find(other); o && o->owner == h && o->visible && o->enabled) {
                        Activate(*o);
                        break;
                    }
            }
            break;
        case NativeEvent::FOCUS_LOST:
            if (const auto hook = nc::CurrentHooks().deactivated) hook(h);
            if (Window* again = Find(h)) Deactivate(*again);
            break;
        case NativeEvent::DESTROYED:
            // Nothing is shown of it any more: the window goes as if it had been closed for
            // good, and whatever waited on it (a dialog's loop, a disabled owner) goes on.
            DestroyWindow(h);
            PostMessage(0, WM_NULL, 0, 0);  // a loop waiting for messages looks again
            break;
        default:
            break;
    }
}

}  // namespace plat::user

using namespace plat::user;

HWND SetCapture(HWND wnd) {
    const HWND old = Find(sCapture) ? sCapture : 0;
    sCapture = Find(wnd) ? wnd : 0;
    return old;
}

void ReleaseCapture() { sCapture = 0; }

HWND GetCapture() { return Find(sCapture) ? sCapture : 0; }

BOOL GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    return sRetrievedKeyDown[virtualKey] ? static_cast<BOOL>(-32768) : 0;
}

bool plat::ServeWindows(bool waiting) { return plat::user::ServeWhileBusy(waiting); }

bool plat::CatchStopSignals() { return rtl::catchStopSignals(plat::user::WakeForSignal); }

void plat::SetDisplayLostHook(void (*hook)()) { plat::SetApplicationDisplayLostHook(hook); }
