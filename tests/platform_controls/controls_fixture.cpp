/*
 * Gives control tests a host window whose traffic they can inspect and steer. HostProc records
 * command and scroll messages in the shared Log, then offers the message to gHook, and falls back
 * to DefWindowProc if the hook declines. SetUp and TearDown both reset the log and the hook, so
 * nothing carries over from one test to the next.
 */
#include "controls_fixture.h"

#include <chrono>
#include <thread>

namespace ctltest {

std::function<bool(HWND, UINT, WPARAM, LPARAM)> gHook;

std::vector<Logged>& Log() {
    static std::vector<Logged> log;
    return log;
}

namespace {
LRESULT CALLBACK HostProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND || msg == WM_VSCROLL) Log().push_back(Logged{wnd, msg, wParam, lParam});
    // Logging comes before the hook, so a message the hook answers is still recorded.
    if (gHook && gHook(wnd, msg, wParam, lParam)) return 0;
    return DefWindowProc(wnd, msg, wParam, lParam);
}
}  // namespace

void ControlsTest::SetUp() {
    ASSERT_TRUE(headless::Active()) << "run with VORK_DISPLAY=headless";
    // Static because the class stays registered for the whole process, while SetUp runs once per
    // test.
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = HostProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        wc.lpszClassName = "CtlHost";
        registered = RegisterClass(&wc) != 0;
    }
    Log().clear();
    gHook = nullptr;
}

void ControlsTest::TearDown() {
    // Cleared before the windows go, since destroying them sends messages and a hook may refer to
    // locals of the finished test.
    gHook = nullptr;
    // Newest first; a host the test has already destroyed is skipped.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it)
        if (IsWindow(*it)) DestroyWindow(*it);
    headless::Pump();
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
    Log().clear();
}

HWND ControlsTest::Host(int width, int height, DWORD style, HMENU menu) {
    const HWND h = CreateWindow("CtlHost", "host", style, 40, 40, width, height, 0, menu, 0, nullptr);
    EXPECT_NE(h, 0);
    created_.push_back(h);
    ShowWindow(h, SW_SHOW);
    headless::Pump();
    return h;
}

HWND ControlsTest::Child(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int width,
                         int height, int id) {
    const HWND h = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                                static_cast<HMENU>(id), 0, nullptr);
    EXPECT_NE(h, 0) << cls;
    headless::Pump();
    return h;
}

std::vector<Logged> ControlsTest::Of(UINT msg) const {
    std::vector<Logged> out;
    for (const Logged& l : Log())
        if (l.msg == msg) out.push_back(l);
    return out;
}

bool IsDark(uint32_t pixel) {
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    // The channel sum must be below 288: 0x000080 gives 128 and is dark, 0xC0C0C0 gives 576 and is
    // not.
    return r + g + b < 3 * 0x60;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace ctltest
