/*
 * Gives the window tests one shared log and one shared table of message hooks, both static objects
 * that the window procedure and the tests reach through the same accessors. A message is logged
 * first, then offered to its hook, and goes to DefWindowProc unless the hook answers it. SetUp
 * registers the window classes and empties both stores before a test creates windows. TopLevel and
 * Child remember what they create, so that TearDown can destroy it.
 */
#include "tests/platform_user/user_fixture.h"

#include <algorithm>

namespace usertest {

std::vector<Logged>& Log() {
    static std::vector<Logged> log;
    return log;
}

std::map<UINT, Handler>& Handlers() {
    static std::map<UINT, Handler> handlers;
    return handlers;
}

// Logging comes before the hook, so an answered message still shows in the log, and messages sent
// while handling it follow it. When a hook returns false, whatever it put in the result is
// dropped.
LRESULT CALLBACK RecordingProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Log().push_back({wnd, msg, wParam, lParam});
    auto it = Handlers().find(msg);
    LRESULT result = 0;
    if (it != Handlers().end() && it->second(wnd, msg, wParam, lParam, &result)) return result;
    return DefWindowProc(wnd, msg, wParam, lParam);
}

void RegisterRecordingClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "RecClass";
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    ASSERT_NE(RegisterClass(&wc), 0);
    // The second class reuses the structure, so procedure and cursor carry over.
    wc.style = CS_DBLCLKS;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = "RecDblClass";
    ASSERT_NE(RegisterClass(&wc), 0);
}

std::vector<UINT> MessagesFor(HWND wnd, const std::vector<UINT>& ignore) {
    std::vector<UINT> out;
    for (const Logged& l : Log())
        if (l.wnd == wnd && std::find(ignore.begin(), ignore.end(), l.msg) == ignore.end()) out.push_back(l.msg);
    return out;
}

std::string Name(UINT msg) {
    static const std::map<UINT, const char*> names = {
        {WM_CREATE, "CREATE"}, {WM_DESTROY, "DESTROY"}, {WM_MOVE, "MOVE"}, {WM_SIZE, "SIZE"},
        {WM_ACTIVATE, "ACTIVATE"}, {WM_SETFOCUS, "SETFOCUS"}, {WM_KILLFOCUS, "KILLFOCUS"},
        {WM_PAINT, "PAINT"}, {WM_CLOSE, "CLOSE"}, {WM_ERASEBKGND, "ERASEBKGND"},
        {WM_SHOWWINDOW, "SHOWWINDOW"}, {WM_NCCREATE, "NCCREATE"}, {WM_NCDESTROY, "NCDESTROY"},
        {WM_TIMER, "TIMER"}, {WM_USER, "USER"}, {WM_KEYDOWN, "KEYDOWN"}, {WM_KEYUP, "KEYUP"},
        {WM_CHAR, "CHAR"}, {WM_MOUSEMOVE, "MOUSEMOVE"}, {WM_LBUTTONDOWN, "LBUTTONDOWN"},
        {WM_LBUTTONUP, "LBUTTONUP"}, {WM_SETTEXT, "SETTEXT"}, {WM_GETTEXT, "GETTEXT"},
    };
    auto it = names.find(msg);
    // A message without an entry comes back as its decimal number.
    return it == names.end() ? std::to_string(msg) : it->second;
}

void UserTest::SetUp() {
    ASSERT_TRUE(headless::Active()) << "run with VORK_DISPLAY=headless";
    RegisterRecordingClasses();
    Log().clear();
    Handlers().clear();
}

void UserTest::TearDown() {
    // Hooks go first: they may refer to locals of the finished test, and destroying windows sends
    // messages.
    Handlers().clear();
    // Newest first, so a child goes before the parent it was created in; IsWindow skips windows
    // the test already destroyed.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it)
        if (IsWindow(*it)) DestroyWindow(*it);
    headless::Pump();
    // Drain anything a test left queued so the next test starts clean.
    MSG m;
    // Messages are removed without being dispatched, so no window procedure runs for them.
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
    Log().clear();
}

HWND UserTest::TopLevel(int width, int height, DWORD style, HMENU menu) {
    HWND w = CreateWindow("RecClass", "Test", style, 10, 10, width, height, 0, menu, 0, nullptr);
    if (w) created_.push_back(w);
    return w;
}

HWND UserTest::Child(HWND parent, int x, int y, int width, int height, DWORD style, int id, const char* cls) {
    HWND w = CreateWindow(cls, "", style, x, y, width, height, parent, static_cast<HMENU>(id), 0, nullptr);
    if (w) created_.push_back(w);
    return w;
}

}  // namespace usertest
