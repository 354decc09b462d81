// The keyboard of the program's windows for a console command running inside the message
// loop: keys go to the command, everything else waits in the backlog until the loop runs again.
// While the command waits for a key the windows stay painted: windows with an update region get
// their WM_PAINT, as the loop would give it.
#include <deque>
#include <vector>

#include "platform/internal/bridge.h"
#include "platform/rtl.h"
#include "platform/user/user_internal.h"
#include "platform/win16/user.h"

namespace plat::user {

namespace {

std::deque<int> sKeys;          // bytes for getch, a key without a character as 0 + scan code
bool sAwaitText = false;        // the last key-down types a character that a TEXT event brings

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

// Takes a key event for the command; false when the event is not a key.
bool TakeKey(const NativeEvent& e) {
    if (e.type == NativeEvent::KEY_UP) return true;
    if (e.type == NativeEvent::TEXT) {
        if (!sAwaitText) return true;
        sAwaitText = false;
        const int byte = e.codePoint < 0x80 ? static_cast<int>(e.codePoint) : UnicodeToCp1252(e.codePoint);
        if (byte > 0) sKeys.push_back(byte);
        return true;
    }
    if (e.type != NativeEvent::KEY_DOWN) return false;
    sAwaitText = false;
    const unsigned vk = e.virtualKey & 0xFF;
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL) return true;
    switch (vk) {
        case VK_RETURN: sKeys.push_back(13); return true;
        case VK_TAB: sKeys.push_back(9); return true;
        case VK_BACK: sKeys.push_back(8); return true;
        case VK_ESCAPE: sKeys.push_back(27); return true;
        default: break;
    }
    // Ctrl with Alt is AltGr: its character comes with the text event.
    if ((e.modifiers & 6) == 2 && vk >= 'A' && vk <= 'Z') {
        sKeys.push_back(static_cast<int>(vk - 'A' + 1));
        return true;
    }
    if (const int scan = ExtendedScan(vk)) {
        sKeys.push_back(0);
        sKeys.push_back(scan);
        return true;
    }
    sAwaitText = true;
    return true;
}

bool Closing() {
    for (const NativeEvent& e : NativeBacklog())
        if (e.type == NativeEvent::CLOSE) return true;
    return false;
}

void Gather(int timeoutMs) {
    EnsureStarted();
    // Keys typed while the command was busy are the command's too.
    auto& backlog = NativeBacklog();
    for (auto it = backlog.begin(); it != backlog.end();)
        it = TakeKey(*it) ? backlog.erase(it) : it + 1;
    NativeEvent e;
    bool first = true;
    while (Display().waitEvent(first ? timeoutMs : 0, &e)) {
        first = false;
        if (e.type == NativeEvent::EXPOSED) {
            if (Window* top = FindByNative(e.window)) PresentWindow(*top);
            continue;
        }
        if (e.type == NativeEvent::WAKE) continue;
        if (!TakeKey(e)) backlog.push_back(e);
        if (!sKeys.empty() || Closing()) break;
    }
}

// Sends WM_PAINT to every window that needs one, each at most once a call (a procedure that
// leaves its window invalid cannot hold the wait up).
void PaintInvalidWindows() {
    std::vector<HWND> painted;
    while (const HWND h = NextPaintWindow(0)) {
        for (const HWND done : painted)
            if (done == h) return;
        painted.push_back(h);
        SendMessage(h, WM_PAINT, 0, 0);
    }
}

int WindowKbhit() {
    PaintInvalidWindows();
    PresentAll();
    Gather(0);
    // Nothing yet: a short sleep in the display, so a caller polling in a loop does not spin.
    if (sKeys.empty() && !Closing()) Gather(10);
    return !sKeys.empty() || Closing();
}

int WindowGetch() {
    for (;;) {
        if (!sKeys.empty()) {
            const int k = sKeys.front();
            sKeys.pop_front();
            return k;
        }
        if (Closing()) return 27;
        PaintInvalidWindows();
        PresentAll();
        Gather(-1);
    }
}

const rtl::KeySource kWindowKeys = {WindowKbhit, WindowGetch};

}  // namespace

}  // namespace plat::user

namespace plat {
const rtl::KeySource* WindowKeySource() { return &user::kWindowKeys; }
}  // namespace plat
