// The keyboard of the program's windows for a console command running inside the message
// loop: keys go to the command, everything else waits in the backlog until the loop runs again.
// While the command waits for a key the windows are served: exposures, sizes, scroll bars and
// the wheel are answered, windows with an update region get their WM_PAINT, and the window
// server's calls are answered. A key already typed is taken without a present, so a pager
// answered by keys typed ahead costs no drawing of the whole window per page; keys the window's
// queue holds when the command reads (typed in one burst with the Enter that started it) are
// the command's, in their order, however many.
#include <algorithm>
#include <deque>

#include "platform/internal/bridge.h"
#include "platform/remote/remote.h"
#include "platform/user/nonclient.h"
#include "platform/rtl.h"
#include "platform/user/user_internal.h"
#include "platform/win16/user.h"

namespace plat::user {

namespace {

// One keystroke each: a character's byte, or EXTENDED | scan code for a key without one.
constexpr int EXTENDED = 0x100;
std::deque<int> sKeys;
int sPendingScan = -1;     // the scan code for the getch right after an extended key's 0
unsigned sAwaitedKey = 0;  // the key-down whose character a TEXT event brings, 0 for none

bool IsModifier(unsigned vk) {
    return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL || vk == 0x90 /* Num Lock */ ||
           vk == 0x91 /* Scroll Lock */;
}

int ExtendedScan(unsigned vk) {
    switch (vk) {
        case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT: case VK_HOME: case VK_END:
        case VK_PRIOR: case VK_NEXT: case VK_INSERT: case VK_DELETE:
            return ScanCode(vk);
        default:
            break;
    }
    if (vk >= VK_F1 && vk <= VK_F12) return ScanCode(vk);
    return 0;
}

bool (*sWindowKeys)(unsigned virtualKey, int modifiers) = nullptr;
std::deque<NativeEvent> sWindowKeyEvents;
bool sWindowKeyHeld[256] = {};
bool sWindowKeyText = false;  // the character of the window's key-down may follow
bool sCloseKeyHeld = false;    // Alt+F4 was taken as a close; its release is taken too
bool sDeferring = false;       // key events wait until the windows' keys before them are handled

// The top-level window that the keys go to: the focus window's.
Window* KeyTopLevel() {
    Window* focus = Find(GetFocus());
    if (!focus) focus = Find(GetActiveWindow());
    return focus ? TopLevel(focus) : nullptr;
}

// Whether a key-down is the windows' while the command reads: the menu's keys, and the keys
// the program names as its windows' own.
bool IsWindowKeyDown(const NativeEvent& e, unsigned vk) {
    if (!sWindowKeys) return false;
    const nc::Hooks& hooks = nc::CurrentHooks();
    if (Window* top = KeyTopLevel(); top && hooks.menuTakesKey && hooks.menuTakesKey(top->handle, vk, e.modifiers))
        return true;
    if (IsModifier(vk)) return false;
    return sWindowKeys(vk, e.modifiers);
}

// Alt+F4 while the command reads asks to close the window, as its close button does: the
// close waits in the backlog, stops a run that can be stopped and closes the window after it.
bool TakeCloseKey(const NativeEvent& e, unsigned vk) {
    if (!sWindowKeys || vk != VK_F1 + 3 || (e.modifiers & 7) != 4) return false;
    Window* top = KeyTopLevel();
    if (!top || !top->nativeId) return false;
    NativeEvent close;
    close.type = NativeEvent::CLOSE;
    close.window = top->nativeId;
    NoteStop(close);
    NativeBacklog().push_back(close);
    sCloseKeyHeld = true;  // its release goes with it
    NativeEvent elsewhere = e;  // and the Alt held for it opens no menu
    elsewhere.type = NativeEvent::NONE;
    sWindowKeyEvents.push_back(elsewhere);
    return true;
}

// A key event while the command reads, live from the display: the windows' own keys (and the
// character and release that go with them) go to them; false for the others.
bool TakeWindowKey(const NativeEvent& e) {
    const unsigned vk = e.virtualKey & 0xFF;
    switch (e.type) {
        case NativeEvent::KEY_DOWN:
            sWindowKeyText = false;
            if (TakeCloseKey(e, vk)) return true;
            if (!IsWindowKeyDown(e, vk)) {
                sWindowKeyHeld[vk] = false;
                // The command's key: an Alt held for it opens no menu at its release. Its place
                // among the windows' keys is kept, after the Alt's own key-down.
                if (!IsModifier(vk) && (e.modifiers & 4)) {
                    NativeEvent elsewhere = e;
                    elsewhere.type = NativeEvent::NONE;
                    sWindowKeyEvents.push_back(elsewhere);
                }
                return false;
            }
            sWindowKeyHeld[vk] = true;
            sWindowKeyText = true;
            break;
        case NativeEvent::KEY_UP:
            if (vk == VK_F1 + 3 && sCloseKeyHeld) {
                sCloseKeyHeld = false;
                return true;
            }
            if (!sWindowKeyHeld[vk]) return false;
            sWindowKeyHeld[vk] = false;
            break;
        case NativeEvent::TEXT:
            if (!sWindowKeyText || e.keyless) return false;
            sWindowKeyText = false;
            break;
        default:
            return false;
    }
    sWindowKeyEvents.push_back(e);
    return true;
}

// Takes a key event for the command; false when the event is not a key.
bool TakeKey(const NativeEvent& e) {
    if (NoteStop(e)) return true;
    const unsigned vk = e.virtualKey & 0xFF;
    if (e.type == NativeEvent::KEY_UP) {
        // A key whose character never came is a keystroke all the same, complete at its release.
        if (sAwaitedKey != 0 && vk == sAwaitedKey) {
            sKeys.push_back(EXTENDED | ScanCode(vk));
            sAwaitedKey = 0;
        }
        return true;
    }
    if (e.type == NativeEvent::TEXT) {
        // An input method's committed text is keystrokes of its own, one a character.
        if (sAwaitedKey == 0 && !e.keyless) return true;
        if (!e.keyless) sAwaitedKey = 0;
        const int byte = e.codePoint < 0x80 ? static_cast<int>(e.codePoint) : UnicodeToCp1252(e.codePoint);
        sKeys.push_back(byte > 0 ? byte : EXTENDED);
        return true;
    }
    if (e.type != NativeEvent::KEY_DOWN) return false;
    if (sAwaitedKey != 0) {
        // The key before typed nothing; it was a keystroke of its own.
        sKeys.push_back(EXTENDED | ScanCode(sAwaitedKey));
        sAwaitedKey = 0;
    }
    if (IsModifier(vk)) return true;
    if (const int character = KeyDownCharacter(vk, e.modifiers); character >= 0) {
        sKeys.push_back(character);
        return true;
    }
    if (const int scan = ExtendedScan(vk)) {
        sKeys.push_back(EXTENDED | scan);
        return true;
    }
    sAwaitedKey = vk ? vk : 0xFF;
    return true;
}

bool IsKeyEvent(const NativeEvent& e) {
    return e.type == NativeEvent::KEY_DOWN || e.type == NativeEvent::KEY_UP || e.type == NativeEvent::TEXT;
}

// The character or the release of a key the windows took.
bool FollowsWindowKey(const NativeEvent& e) {
    const unsigned vk = e.virtualKey & 0xFF;
    if (e.type == NativeEvent::TEXT) return sWindowKeyText;
    return e.type == NativeEvent::KEY_UP && (sWindowKeyHeld[vk] || (vk == VK_F1 + 3 && sCloseKeyHeld));
}

// A key event from the display: a stop key first, then the windows' own keys, then the
// command's. While keys the windows took wait to be handled, the keys after them wait in the
// backlog, in their order: one of them may change whose the next keys are (Ctrl+F opens the
// find line, which takes every key typed after it).
bool TakeLiveKey(const NativeEvent& e) {
    if (e.type == NativeEvent::KEY_DOWN && IsStopKey(e)) return TakeKey(e);
    if (IsKeyEvent(e)) {
        if (!sWindowKeyEvents.empty() && (sDeferring || !FollowsWindowKey(e))) {
            sDeferring = true;
            sWindowKeyText = false;  // a character after this is the waiting key's
            return false;
        }
        sDeferring = false;
    }
    return TakeWindowKey(e) || TakeKey(e);
}

bool Closing() {
    for (const NativeEvent& e : NativeBacklog())
        if (e.type == NativeEvent::CLOSE) return true;
    return false;
}

// A read ends at once: a stop for the run, or (outside a stoppable run) a window closing.
bool MustEnd() { return (rtl::stopStatus() != 0 && rtl::stoppable()) || Closing(); }

// A key the window's queue holds, typed before the command began to read keys (ahead of the
// run, in the burst that held the Enter that started it), as the events it came from: the
// command takes it as it takes a key typed while it runs.
void TakeQueuedKey(const InputRecord& rec) {
    NativeEvent e;
    e.virtualKey = rec.msg.wParam;
    e.modifiers = rec.modifiers;
    switch (rec.msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            e.type = NativeEvent::KEY_DOWN;
            TakeKey(e);
            if (rec.charCode < 0 || sAwaitedKey == 0) return;
            e.type = NativeEvent::TEXT;
            e.codePoint = rec.charCode < 0x80 ? static_cast<uint32_t>(rec.charCode)
                                              : Cp1252ToUnicode(static_cast<uint8_t>(rec.charCode));
            TakeKey(e);
            return;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            e.type = NativeEvent::KEY_UP;
            TakeKey(e);
            return;
        case WM_CHAR:
            // A character that came without its key-down (that was retrieved already).
            sKeys.push_back(static_cast<int>(rec.msg.wParam & 0xFF));
            return;
        default:
            return;
    }
}

bool IsQueuedKey(const InputRecord& rec) {
    if (rec.kind != InputRecord::MESSAGE) return false;
    const UINT m = rec.msg.message;
    return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP || m == WM_CHAR;
}

// Keys typed while the command was busy are the command's too: first those the window's queue
// holds (the older), then those that came since.
void TakeBackloggedKeys() {
    auto& input = InputQueue();
    if (std::any_of(input.begin(), input.end(), IsQueuedKey)) {
        std::deque<InputRecord> rest;
        for (const InputRecord& rec : input) {
            if (IsQueuedKey(rec)) TakeQueuedKey(rec);
            else rest.push_back(rec);
        }
        input.swap(rest);
    }
    auto& backlog = NativeBacklog();
    for (auto it = backlog.begin(); it != backlog.end();)
        it = TakeLiveKey(*it) ? backlog.erase(it) : it + 1;
}

// Waits up to `timeoutMs` (-1: until something comes) for native events and takes them: keys
// for the command, the rest into the backlog.
void Gather(int timeoutMs) {
    EnsureStarted();
    TakeBackloggedKeys();
    // Nothing is waited for while keys the windows took are still to be handled.
    if (!sKeys.empty() || MustEnd() || !sWindowKeyEvents.empty()) return;
    NativeEvent e;
    bool first = true;
    while (Display().waitEvent(first ? timeoutMs : 0, &e)) {
        first = false;
        if (e.type == NativeEvent::EXPOSED) {
            if (Window* top = FindByNative(e.window)) PresentWindow(*top);
            continue;
        }
        if (e.type == NativeEvent::WAKE) continue;
        if (!TakeLiveKey(e)) NativeBacklog().push_back(e);
    }
}

// The host's serving (which keeps its pane in step) when it has one, else the platform's own.
void Serve() {
    if (!rtl::serveNow(rtl::SERVE_WAITING)) ServeWhileBusy(true);
}

// The windows' own keys taken meanwhile are handled before the command reads on, and the keys
// that waited behind them are looked at again, as often as that takes.
void ServeWindowKeys() {
    while (!sWindowKeyEvents.empty()) {
        Serve();
        if (!sWindowKeyEvents.empty()) ServeWhileBusy(true);  // the platform's own serving takes them
        TakeBackloggedKeys();
    }
}

int WindowKbhit() {
    sPendingScan = -1;  // the rest of a key taken before is no keystroke
    if (!sKeys.empty()) return 1;
    TakeBackloggedKeys();
    ServeWindowKeys();
    if (!sKeys.empty()) return 1;
    Serve();
    Gather(0);
    // Nothing yet: a short sleep in the display, so a caller polling in a loop does not spin.
    if (sKeys.empty() && !MustEnd()) Gather(10);
    ServeWindowKeys();
    return !sKeys.empty() || MustEnd();
}

// Waits in the display's own wait, as the idle loop does, until a key, a stop or a closing
// comes; the windows are served before each wait, and other processes' calls are waited for
// by the display too (their server wakes it).
void WindowWait() {
    for (;;) {
        TakeBackloggedKeys();
        ServeWindowKeys();
        if (!sKeys.empty() || MustEnd()) return;
        Serve();
        if (MustEnd()) return;
        Gather(plat::remote::Pending() ? 0 : -1);
        if (!sKeys.empty() || MustEnd()) return;
    }
}

int WindowGetch() {
    if (sPendingScan >= 0) {
        const int scan = sPendingScan;
        sPendingScan = -1;
        return scan;
    }
    for (;;) {
        TakeBackloggedKeys();
        ServeWindowKeys();
        if (!sKeys.empty()) {
            const int k = sKeys.front();
            sKeys.pop_front();
            if (k & EXTENDED) {
                sPendingScan = k & 0xFF;
                return 0;
            }
            return k;
        }
        if (MustEnd()) return 27;
        Serve();
        if (MustEnd()) return 27;
        Gather(-1);
    }
}

const rtl::KeySource kWindowKeys = {WindowKbhit, WindowGetch, WindowWait};

}  // namespace

}  // namespace plat::user

namespace plat {
const rtl::KeySource* WindowKeySource() { return &user::kWindowKeys; }
void SetWaitingWindowKeys(bool (*filter)(unsigned virtualKey, int modifiers)) { user::sWindowKeys = filter; }
}  // namespace plat

namespace plat::user {
std::deque<NativeEvent>& WaitingWindowKeys() { return sWindowKeyEvents; }
bool WindowsTakeInputWhileWaiting() { return sWindowKeys != nullptr; }
}  // namespace plat::user
