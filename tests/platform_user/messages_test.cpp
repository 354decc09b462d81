// Message order of creation, showing, resizing and closing; queue order; SendMessage;
// subclassing; window words and text.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include <stdlib.h>
#include <unistd.h>

#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

using Order = std::vector<UINT>;

// Drives windows of a recording class through the window calls and the headless back end, then
// compares the recorded messages with exact sequences. Log() holds what arrived, MessagesFor picks
// one window's messages, less those listed as its second argument, and an entry in Handlers()
// answers a message itself by setting the result and returning true. Sent messages are recorded
// before the call returns, while posted ones and headless input wait for a pump or a GetMessage
// loop. Tests therefore clear the log just before the action they measure, and pump before they
// look at anything queued.
class MessagesTest : public UserTest {};

TEST_F(MessagesTest, CreationShowResizeAndCloseOrder) {
    HWND w = TopLevel(300, 200);
    ASSERT_NE(w, 0);
    // Hidden: no WM_SIZE yet. A top-level window is asked for its smallest size after WM_CREATE.
    EXPECT_EQ(MessagesFor(w), (Order{WM_NCCREATE, WM_CREATE, WM_GETMINMAXINFO}));

    Log().clear();
    ShowWindow(w, SW_SHOWNORMAL);
    EXPECT_EQ(MessagesFor(w, {WM_SETFOCUS, WM_ACTIVATE}), (Order{WM_SHOWWINDOW, WM_SIZE, WM_MOVE}));
    // This points into the log itself, so it must be read before the log is cleared again. With
    // several WM_SIZE messages the last one would win.
    const Logged* size = nullptr;
    for (const Logged& l : Log()) if (l.msg == WM_SIZE) size = &l;
    ASSERT_TRUE(size);
    EXPECT_EQ(size->wParam, SIZE_RESTORED);
    EXPECT_EQ(LOWORD(size->lParam), 300);
    EXPECT_EQ(HIWORD(size->lParam), 200);

    struct Step {
        const char* what;
        std::function<void()> act;
        WPARAM kind;
        int width, height;
    };
    // The steps share one window and depend on their order: both maximize steps and the restore
    // expect the 500 x 300 set by the native resize. The headless steps pump because their effect
    // is queued, while MoveWindow and ShowWindow have sent WM_SIZE by the time they return.
    const std::vector<Step> steps = {
        {"MoveWindow", [&] { MoveWindow(w, 10, 10, 400, 250, TRUE); }, SIZE_RESTORED, 400, 250},
        {"native resize", [&] { headless::Resize(w, 500, 300); headless::Pump(); }, SIZE_RESTORED, 500, 300},
        {"native maximize", [&] { headless::Maximize(w); headless::Pump(); }, SIZE_MAXIMIZED, 500, 300},
        {"native minimize", [&] { headless::Minimize(w); headless::Pump(); }, SIZE_MINIMIZED, 0, 0},
        {"ShowWindow restore", [&] { ShowWindow(w, SW_RESTORE); }, SIZE_RESTORED, 500, 300},
        {"ShowWindow maximize", [&] { ShowWindow(w, SW_SHOWMAXIMIZED); }, SIZE_MAXIMIZED, 500, 300},
    };
    for (const Step& s : steps) {
        Log().clear();
        s.act();
        std::vector<Logged> sizes;
        for (const Logged& l : Log()) if (l.wnd == w && l.msg == WM_SIZE) sizes.push_back(l);
        // Exactly one WM_SIZE per step: a repeated one is an error, and with none there would be
        // no sizes[0] to read.
        ASSERT_EQ(sizes.size(), 1u) << s.what;
        EXPECT_EQ(sizes[0].wParam, s.kind) << s.what;
        EXPECT_EQ(LOWORD(sizes[0].lParam), s.width) << s.what;
        EXPECT_EQ(HIWORD(sizes[0].lParam), s.height) << s.what;
    }

    // Closing: WM_CLOSE -> DefWindowProc destroys -> WM_DESTROY parent first, then children.
    ShowWindow(w, SW_RESTORE);
    HWND c1 = Child(w, 0, 0, 10, 10);
    // The second child hangs under the first, not under the top window, so the order across three
    // levels shows.
    HWND c2 = Child(c1, 0, 0, 5, 5);
    Log().clear();
    headless::Close(w);
    headless::Pump();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(IsWindow(c1));
    // The window is kept with each message because the interleaving between windows is what
    // counts, and MessagesFor would lose it.
    std::vector<std::pair<HWND, UINT>> order;
    for (const Logged& l : Log())
        if (l.msg == WM_CLOSE || l.msg == WM_DESTROY || l.msg == WM_NCDESTROY) order.push_back({l.wnd, l.msg});
    // WM_DESTROY runs down the tree, w, c1, c2, and WM_NCDESTROY comes back up, c2, c1, w, so a
    // parent's last message follows those of its children.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {w, WM_CLOSE}, {w, WM_DESTROY}, {c1, WM_DESTROY}, {c2, WM_DESTROY},
        {c2, WM_NCDESTROY}, {c1, WM_NCDESTROY}, {w, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
}

TEST_F(MessagesTest, ChildCreatedVisibleGetsSizeDuringCreation) {
    HWND top = TopLevel();
    HWND c = Child(top, 5, 6, 50, 40, WS_CHILD | WS_VISIBLE | WS_BORDER);
    // WS_VISIBLE makes creation itself show the child, so the size and move messages come without
    // ShowWindow. Unlike a top-level window it is not asked for WM_GETMINMAXINFO.
    EXPECT_EQ(MessagesFor(c), (Order{WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW, WM_SIZE, WM_MOVE}));
    RECT r;
    GetClientRect(c, &r);
    EXPECT_EQ(r.right, 48);  // the border takes a pixel each side
    EXPECT_EQ(r.bottom, 38);
    EXPECT_EQ(GetParent(c), top);
    EXPECT_EQ(GetWindowWord(c, GWW_ID), 1);
}

TEST_F(MessagesTest, CreationFailsCleanly) {
    EXPECT_EQ(CreateWindow("NoSuchClass", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(CreateWindow("RecClass", "", WS_CHILD, 0, 0, 10, 10, 0, 0, 0, nullptr), 0);  // child without parent
    // An answer of -1 to WM_CREATE refuses the window, after WM_NCCREATE has already succeeded.
    Handlers()[WM_CREATE] = [](HWND, UINT, WPARAM, LPARAM, LRESULT* r) { *r = -1; return true; };
    Log().clear();
    EXPECT_EQ(CreateWindow("RecClass", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr), 0);
    ASSERT_FALSE(Log().empty());
    // CreateWindow returned 0, so the log is the one place where the handle of the failed window
    // can still be found.
    const HWND failed = Log().front().wnd;
    EXPECT_FALSE(IsWindow(failed));
    // A window refused in WM_CREATE still gets both destruction messages, so a procedure can
    // release there what it set up earlier.
    EXPECT_EQ(MessagesFor(failed), (Order{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(MessagesTest, DefaultSizeGivesTheStandardClientArea) {
    HWND w = CreateWindow("RecClass", "T", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, 0, 0, 0, nullptr);
    created_.push_back(w);
    RECT r;
    GetClientRect(w, &r);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 440);
}

// Positions and sizes are 16-bit values, read as their low 16 bits as the drawing calls read
// theirs: the extremes of a wider int place a window where their 16-bit values do.
TEST_F(MessagesTest, PositionsAndSizesAreReadAsSixteenBitValues) {
    // Worked values: INT_MAX reads as -1, INT_MIN as 0, 3 + 0x10000 as 3, 4 - 0x10000 as 4 and 30
    // + 0x20000 as 30.
    struct Case {
        int x, y, width, height;
    } cases[] = {{INT_MAX, INT_MAX, 100, 50}, {INT_MIN, INT_MIN, 100, 50}, {10, 20, INT_MAX, INT_MAX},
                 {3 + 0x10000, 4 - 0x10000, 30 + 0x20000, 40}, {32767, 32767, 32767, 32767}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y << " " << k.width << "x" << k.height);
        const int16_t x = static_cast<int16_t>(k.x), y = static_cast<int16_t>(k.y);
        // A negative size counts as 0: a width of INT_MAX reads as -1, so that window is empty and
        // its right edge equals its left.
        const int width = std::max<int>(static_cast<int16_t>(k.width), 0);
        const int height = std::max<int>(static_cast<int16_t>(k.height), 0);
        // The far edges are narrowed again after the addition: 32767 + 32767 is 65534, which is
        // stored as -2, left of the window's own left edge.
        const RECT expected{x, y, static_cast<int16_t>(x + width), static_cast<int16_t>(y + height)};
        HWND w = CreateWindow("RecClass", "", WS_POPUP, k.x, k.y, k.width, k.height, 0, 0, 0, nullptr);
        ASSERT_NE(w, 0);
        created_.push_back(w);
        RECT r{};
        GetWindowRect(w, &r);
        EXPECT_TRUE(EqualRect(&r, &expected));
        // Moving away first makes the next call do real work; the window already stands at the
        // expected place, so a MoveWindow that did nothing would pass.
        MoveWindow(w, 0, 0, 10, 10, FALSE);
        MoveWindow(w, k.x, k.y, k.width, k.height, FALSE);
        GetWindowRect(w, &r);
        EXPECT_TRUE(EqualRect(&r, &expected));
    }
}

// Screen coordinates of a window tree count from where the native window is, wherever the
// user or the window manager has moved it since it was placed: a child's rectangle mapped back
// into its parent's client area is where the child was put, and a grandchild's the same.
TEST_F(MessagesTest, ChildrenKeepTheirPlaceInScreenCoordinatesAfterTheNativeWindowMoves) {
    HWND top = TopLevel(300, 200);
    MoveWindow(top, 40, 30, 300, 200, FALSE);
    HWND child = Child(top, 10, 20, 100, 60, WS_CHILD | WS_VISIBLE | WS_BORDER);
    HWND grandchild = Child(child, 5, 6, 30, 20);
    ShowWindow(top, SW_SHOW);
    headless::Pump();
    const struct {
        int x, y;
    } places[] = {{40, 30}, {400, 250}, {-120, 5}, {0, 0}};
    for (const auto& place : places) {
        SCOPED_TRACE(testing::Message() << "native window at " << place.x << "," << place.y);
        headless::MoveNative(top, place.x, place.y);
        RECT outer{};
        GetWindowRect(top, &outer);
        EXPECT_EQ(outer.left, place.x);
        EXPECT_EQ(outer.top, place.y);
        auto inParent = [](HWND wnd, HWND parent) {
            RECT r{};
            GetWindowRect(wnd, &r);
            POINT a{r.left, r.top}, b{r.right, r.bottom};
            ScreenToClient(parent, &a);
            ScreenToClient(parent, &b);
            return RECT{a.x, a.y, b.x, b.y};
        };
        const RECT c = inParent(child, top), g = inParent(grandchild, child);
        EXPECT_TRUE(EqualRect(&c, &(const RECT&)RECT{10, 20, 110, 80})) << c.left << "," << c.top;
        EXPECT_TRUE(EqualRect(&g, &(const RECT&)RECT{5, 6, 35, 26})) << g.left << "," << g.top;
        POINT origin{0, 0};
        ClientToScreen(grandchild, &origin);
        POINT topOrigin{0, 0};
        ClientToScreen(top, &topOrigin);
        // The child's border is one pixel wide.
        EXPECT_EQ(origin.x - topOrigin.x, 10 + 1 + 5);
        EXPECT_EQ(origin.y - topOrigin.y, 20 + 1 + 6);
    }
}

TEST_F(MessagesTest, QueueOrderPostedInputPaintTimer) {
    HWND w = TopLevel();
    ShowWindow(w, SW_SHOW);
    headless::Pump();
    SetTimer(w, 7, 1, nullptr);
    // Spins until the 1 ms timer is surely due, so that WM_TIMER is ready behind the others. The
    // unsigned subtraction stays right when the tick count wraps.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 5) {
    }
    // Paint, mouse and posted messages are raised in the reverse of the order expected below, so
    // the result cannot come from order of arrival.
    InvalidateRect(w, nullptr, TRUE);
    headless::MouseMove(w, 3, 4);
    PostMessage(w, WM_USER, 1, 0);
    PostMessage(w, WM_USER, 2, 0);

    std::vector<std::pair<UINT, WPARAM>> got;
    MSG m;
    for (int i = 0; i < 5 && GetMessage(&m, 0, 0, 0); ++i) {
        // Only the posted messages keep their wParam, to tell 1 from 2. For the others it is set
        // to 0, since the timer's, for one, would carry its id 7.
        got.push_back({m.message, m.message == WM_USER ? m.wParam : 0});
        // Dispatching matters here: WM_PAINT stays due until the update area is validated, and
        // would keep the timer from its turn.
        DispatchMessage(&m);
    }
    KillTimer(w, 7);
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_USER, 1}, {WM_USER, 2}, {WM_MOUSEMOVE, 0}, {WM_PAINT, 0}, {WM_TIMER, 0}};
    EXPECT_EQ(got, expected);
}

TEST_F(MessagesTest, SendMessageRunsAtOncePostWaits) {
    HWND w = TopLevel();
    Handlers()[WM_USER] = [](HWND, UINT, WPARAM wp, LPARAM, LRESULT* r) { *r = wp * 2; return true; };
    // The doubled value, 21 to 42, can only be back here if the handler ran inside the call.
    EXPECT_EQ(SendMessage(w, WM_USER, 21, 0), 42);
    // The log still holds the creation messages, so they are left out of the comparison.
    EXPECT_EQ(MessagesFor(w, {WM_NCCREATE, WM_CREATE, WM_GETMINMAXINFO}), (Order{WM_USER}));
    Log().clear();
    EXPECT_TRUE(PostMessage(w, WM_USER, 1, 0));
    EXPECT_TRUE(MessagesFor(w).empty());
    EXPECT_FALSE(PostMessage(0x7FFF, WM_USER, 1, 0));  // no such window
    EXPECT_EQ(SendMessage(0x7FFF, WM_USER, 1, 0), 0);
    headless::Pump();
    EXPECT_EQ(MessagesFor(w), (Order{WM_USER}));
}

TEST_F(MessagesTest, QuitEndsGetMessage) {
    PostQuitMessage(3);
    MSG m;
    // GetMessage answers FALSE for WM_QUIT yet still fills the message, with the exit code in
    // wParam.
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3);
}

// While the run-time library's streams are handed to a hook (the console's, in the front end),
// the note of a long wait goes to the real descriptor 2: the hook would draw it into a window,
// and drawing polls the display that is waiting.
std::string sHooked;
int NoteHook(int function, int handle, void* buffer, unsigned count) {
    if (function == rtl::DOS_WRITE && (handle == 1 || handle == 2)) {
        sHooked.append(static_cast<const char*>(buffer), count);
        return static_cast<int>(count);
    }
    return rtl::dosCall(function, handle, buffer, count);
}

TEST_F(MessagesTest, LongWaitNoteGoesToTheRealErrorDescriptorNotTheHookedStream) {
    HWND w = TopLevel();
    ShowWindow(w, SW_SHOWNORMAL);
    headless::Pump();
    char path[] = "/tmp/vork-wait-note-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    std::fflush(stderr);
    const int savedStderr = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    sHooked.clear();
    rtl::setIoHook(NoteHook);
    // Input comes from another thread once the loop has written its first note (after 5 s of
    // waiting): the thread waits for the note itself, so a slow machine cannot wake the loop early.
    std::thread injector([w, file] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        char seen[512];
        while (std::chrono::steady_clock::now() < deadline) {
            const ssize_t n = pread(file, seen, sizeof seen - 1, 0);
            if (n > 0 && std::string_view(seen, static_cast<size_t>(n)).find("has waited") != std::string_view::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        headless::MouseMove(w, 10, 10);
    });
    MSG m;
    const BOOL got = GetMessage(&m, 0, 0, 0);
    injector.join();
    rtl::setIoHook(nullptr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    std::string note(512, '\0');
    note.resize(static_cast<size_t>(std::max<ssize_t>(0, pread(file, note.data(), note.size(), 0))));
    close(file);
    unlink(path);
    EXPECT_TRUE(got);
    EXPECT_EQ(m.message, WM_MOUSEMOVE);
    EXPECT_EQ(sHooked, "");
    EXPECT_NE(note.find("headless display: the message loop has waited 5 s"), std::string::npos) << note;
}

LONG sOldProc = 0;
std::vector<UINT> sSubclassSaw;
// Records each message before passing it on, so the list shows what arrived here even when the
// original procedure never gets it. sOldProc must be set before this procedure is installed,
// because a message may arrive from then on. Both are globals since a window procedure cannot
// capture anything.
LRESULT CALLBACK Subclass(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    sSubclassSaw.push_back(msg);
    if (msg == WM_USER + 1) return 99;  // swallowed: the original never sees it
    return CallWindowProc(sOldProc, wnd, msg, wParam, lParam);
}

TEST_F(MessagesTest, SubclassingSeesEverythingFirst) {
    HWND w = TopLevel();
    sSubclassSaw.clear();
    FARPROC instance = MakeProcInstance(reinterpret_cast<FARPROC>(Subclass), 0);
    sOldProc = GetWindowLong(w, GWL_WNDPROC);
    ASSERT_NE(sOldProc, 0);
    // SetWindowLong returns the value it replaces, which must be the same token that GetWindowLong
    // gave.
    EXPECT_EQ(SetWindowLong(w, GWL_WNDPROC, instance), sOldProc);
    Log().clear();
    EXPECT_EQ(SendMessage(w, WM_USER + 1, 0, 0), 99);
    SendMessage(w, WM_USER + 2, 0, 0);
    PostMessage(w, WM_USER + 3, 0, 0);
    headless::Pump();
    EXPECT_EQ(sSubclassSaw, (Order{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    EXPECT_EQ(MessagesFor(w), (Order{WM_USER + 2, WM_USER + 3}));
    // The token from GetWindowLong calls the original procedure, as a LONG or cast.
    Log().clear();
    CallWindowProc(reinterpret_cast<WNDPROC>(static_cast<intptr_t>(sOldProc)), w, WM_USER + 4, 0, 0);
    EXPECT_EQ(MessagesFor(w), (Order{WM_USER + 4}));
    // Restoring the token puts the original back; a value that is no procedure is refused.
    EXPECT_NE(SetWindowLong(w, GWL_WNDPROC, sOldProc), 0);
    EXPECT_EQ(SetWindowLong(w, GWL_WNDPROC, 12345), 0);
    // Emptied so that the next send proves the point: WM_USER + 1 would be recorded if the
    // subclass were still installed after the refused call.
    sSubclassSaw.clear();
    SendMessage(w, WM_USER + 1, 0, 0);
    EXPECT_TRUE(sSubclassSaw.empty());
}

// A value in the range of procedure tokens that names no procedure is refused, whether it
// comes as a LONG or cast to a procedure: nothing is called and the answer is 0.
TEST_F(MessagesTest, CallWindowProcRefusesUnknownTokens) {
    HWND w = TopLevel();
    const LONG token = GetWindowLong(w, GWL_WNDPROC);
    ASSERT_NE(token, 0);
    // The first value is derived from the live token, so a lookup that compared only its low 16
    // bits would wrongly find the window's procedure.
    for (LONG unknown : {token + 0x10000, 0x4FFFFFFF, 0x40FFFFFF}) {
        SCOPED_TRACE(unknown);
        Log().clear();
        EXPECT_EQ(CallWindowProc(unknown, w, WM_USER + 5, 0, 0), 0);
        EXPECT_EQ(CallWindowProc(reinterpret_cast<WNDPROC>(static_cast<intptr_t>(unknown)), w, WM_USER + 5, 0, 0), 0);
        EXPECT_EQ(SetWindowLong(w, GWL_WNDPROC, reinterpret_cast<WNDPROC>(static_cast<intptr_t>(unknown))), 0);
        // An empty log shows that no refused call fell through to the window's own procedure,
        // which would have recorded WM_USER + 5.
        EXPECT_TRUE(MessagesFor(w).empty());
    }
    // The window's own procedure is still in place.
    Log().clear();
    SendMessage(w, WM_USER + 6, 0, 0);
    EXPECT_EQ(MessagesFor(w), (Order{WM_USER + 6}));
}

TEST_F(MessagesTest, WindowWordsAndText) {
    HWND w = CreateWindow("RecClass", "Caption", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0x1234, nullptr);
    created_.push_back(w);
    EXPECT_EQ(GetWindowWord(w, GWW_HINSTANCE), 0x1234);
    EXPECT_EQ(GetWindowTextLength(w), 7);
    char buf[5];
    // Five bytes hold four characters and the zero, so "Caption" becomes "Capt" and the count
    // returned leaves the zero out.
    EXPECT_EQ(GetWindowText(w, buf, sizeof buf), 4);  // truncated to fit with its zero
    EXPECT_STREQ(buf, "Capt");
    SetWindowText(w, "VORK 3.0B");
    char full[32];
    GetWindowText(w, full, sizeof full);
    EXPECT_STREQ(full, "VORK 3.0B");
    EXPECT_EQ(GetWindowLong(w, GWL_STYLE) & WS_CHILD, 0);
}

TEST_F(MessagesTest, ProcedureDestroyingItsOwnWindowIsSafe) {
    HWND w = TopLevel();
    // The window goes away while SendMessage is still inside its procedure. The result, 0 because
    // IsWindow no longer knows the handle, must still reach the caller.
    Handlers()[WM_USER] = [](HWND wnd, UINT, WPARAM, LPARAM, LRESULT* r) {
        DestroyWindow(wnd);
        *r = IsWindow(wnd);
        return true;
    };
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
    EXPECT_FALSE(IsWindow(w));
    // Destroying a handle that is already gone reports FALSE.
    EXPECT_FALSE(DestroyWindow(w));
}

}  // namespace
}  // namespace usertest
