// Timers (window and window-less, with callbacks), focus and activation.
#include <thread>

#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

class TimersFocusTest : public UserTest {};

std::vector<std::pair<HWND, UINT>> sCallbacks;
void CALLBACK TimerCb(HWND wnd, UINT, UINT id, DWORD) { sCallbacks.push_back({wnd, id}); }

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST_F(TimersFocusTest, WindowTimersPostOneTimerMessageWhenDue) {
    HWND w = TopLevel();
    EXPECT_EQ(SetTimer(w, 5, 20, nullptr), 5);
    Log().clear();
    headless::Pump();
    EXPECT_TRUE(MessagesFor(w, {WM_PAINT}).empty());  // not due yet
    Sleep(70);  // several periods: still one message, timers do not pile up
    Log().clear();
    headless::Pump();
    EXPECT_EQ(MessagesFor(w), (std::vector<UINT>{WM_TIMER}));
    EXPECT_EQ(Log()[0].wParam, 5);
    EXPECT_TRUE(KillTimer(w, 5));
    EXPECT_FALSE(KillTimer(w, 5));
    Sleep(30);
    Log().clear();
    headless::Pump();
    EXPECT_TRUE(MessagesFor(w).empty());
}

TEST_F(TimersFocusTest, CallbacksRunFromDispatchIncludingWindowless) {
    HWND w = TopLevel();
    sCallbacks.clear();
    const UINT a = SetTimer(0, 0, 10, TimerCb);
    const UINT b = SetTimer(0, 0, 10, TimerCb);
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);  // the platform chooses distinct ids
    SetTimer(w, 9, 10, TimerCb);
    Sleep(25);
    MSG m;
    int timers = 0;
    while (PeekMessage(&m, 0, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        ++timers;
        EXPECT_TRUE(sCallbacks.size() < static_cast<size_t>(timers));  // nothing runs before dispatch
        DispatchMessage(&m);
    }
    EXPECT_EQ(timers, 3);
    ASSERT_EQ(sCallbacks.size(), 3u);
    EXPECT_EQ(std::count(sCallbacks.begin(), sCallbacks.end(), std::make_pair(HWND(0), a)), 1);
    EXPECT_EQ(std::count(sCallbacks.begin(), sCallbacks.end(), std::make_pair(w, UINT(9))), 1);
    const auto procSaw = MessagesFor(w);
    EXPECT_EQ(std::count(procSaw.begin(), procSaw.end(), WM_TIMER), 0);  // the callback, not the procedure
    KillTimer(0, a);
    KillTimer(0, b);
    // Destroying a window ends its timers.
    DestroyWindow(w);
    sCallbacks.clear();
    Sleep(15);
    headless::Pump();
    EXPECT_TRUE(sCallbacks.empty());
}

TEST_F(TimersFocusTest, GetMessageSleepsUntilATimerIsDue) {
    HWND w = TopLevel();
    SetTimer(w, 1, 40, nullptr);
    const DWORD start = GetTickCount();
    MSG m;
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_GE(GetTickCount() - start, 35u);
    KillTimer(w, 1);
}

TEST_F(TimersFocusTest, FocusMessagesAndActivation) {
    HWND top = TopLevel();
    HWND a = Child(top, 0, 0, 10, 10, WS_CHILD | WS_VISIBLE, 1);
    HWND b = Child(top, 20, 0, 10, 10, WS_CHILD | WS_VISIBLE, 2);
    Log().clear();
    ShowWindow(top, SW_SHOWNORMAL);
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), top);  // activation gives the window the focus
    Log().clear();
    EXPECT_EQ(SetFocus(a), top);
    EXPECT_EQ(SetFocus(b), a);
    std::vector<std::tuple<HWND, UINT, WPARAM>> seq;
    for (const Logged& l : Log())
        if (l.msg == WM_SETFOCUS || l.msg == WM_KILLFOCUS) seq.push_back({l.wnd, l.msg, l.wParam});
    const std::vector<std::tuple<HWND, UINT, WPARAM>> want = {
        {top, WM_KILLFOCUS, a}, {a, WM_SETFOCUS, top}, {a, WM_KILLFOCUS, b}, {b, WM_SETFOCUS, a}};
    EXPECT_EQ(seq, want);

    // Deactivation takes the focus away; activation gives it back to where it was.
    headless::Activate(top, false);
    headless::Pump();
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(GetActiveWindow(), 0);
    headless::Activate(top, true);
    headless::Pump();
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), b);

    // Destroying the focus window moves the focus to its parent.
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), top);
}

TEST_F(TimersFocusTest, StockIconsAndCursors) {
    EXPECT_NE(LoadIcon(0, IDI_APPLICATION), 0);
    EXPECT_NE(LoadCursor(0, IDC_ARROW), 0);
    EXPECT_NE(LoadCursor(0, IDC_ARROW), LoadCursor(0, IDC_IBEAM));
    EXPECT_EQ(LoadIcon(0x10, "VorkIcon"), 0);  // the program ships no resources
}

// A program's icon is registered by name only: an id, an empty name or a bad size is refused;
// LoadIcon finds the icon by its name in any case.
TEST_F(TimersFocusTest, ProgramIconsAreRegisteredByName) {
    const uint32_t pixels[4] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000};
    EXPECT_FALSE(RegisterIcon(MAKEINTRESOURCE(5), 2, 2, pixels));
    EXPECT_FALSE(RegisterIcon(IDI_APPLICATION, 2, 2, pixels));
    EXPECT_FALSE(RegisterIcon("", 2, 2, pixels));
    EXPECT_FALSE(RegisterIcon("Checker", 0, 2, pixels));
    EXPECT_FALSE(RegisterIcon("Checker", 257, 2, pixels));
    ASSERT_TRUE(RegisterIcon("Checker", 2, 2, pixels));
    const HICON icon = LoadIcon(0, "CHECKER");
    EXPECT_NE(icon, 0);
    EXPECT_NE(icon, LoadIcon(0, IDI_APPLICATION));
    EXPECT_TRUE(RegisterIcon("checker", 1, 1, pixels));  // again: the same icon, a new image
    EXPECT_EQ(LoadIcon(0, "Checker"), icon);
}

}  // namespace
}  // namespace usertest
