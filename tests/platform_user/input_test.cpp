// Input routing: mouse to the window under the pointer (or the one pressed), client
// coordinates and MK flags, disabled windows, double clicks, the wheel, keys and WM_CHAR,
// and the non-client hooks.
#include "platform/user/nonclient.h"
#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

class InputTest : public UserTest {
protected:
    std::vector<Logged> Mouse() {
        std::vector<Logged> out;
        for (const Logged& l : Log())
            if (l.msg >= WM_MOUSEFIRST && l.msg <= WM_MOUSELAST) out.push_back(l);
        return out;
    }
    static int X(const Logged& l) { return static_cast<int16_t>(LOWORD(l.lParam)); }
    static int Y(const Logged& l) { return static_cast<int16_t>(HIWORD(l.lParam)); }
};

TEST_F(InputTest, MouseGoesToTheWindowUnderThePointerThenToThePressedOne) {
    HWND top = TopLevel(200, 150);
    HWND child = Child(top, 20, 30, 50, 40, WS_CHILD | WS_VISIBLE | WS_BORDER);
    ShowWindow(top, SW_SHOW);
    headless::Pump();
    Log().clear();
    headless::MouseMove(top, 5, 5);
    headless::MouseDown(child, 4, 6);
    headless::MouseMove(top, 5, 5);   // dragged out of the child, above and left of it
    headless::MouseUp(top, 150, 100);  // released far outside it
    headless::MouseMove(top, 150, 101);
    headless::Pump();
    const auto m = Mouse();
    ASSERT_EQ(m.size(), 5u);
    struct Want {
        HWND wnd;
        UINT msg;
        WPARAM keys;
        int x, y;
    };
    // The child's client origin is (21, 31) in the parent's client area (a 1 px border).
    const Want want[] = {
        {top, WM_MOUSEMOVE, 0, 5, 5},
        {child, WM_LBUTTONDOWN, MK_LBUTTON, 4, 6},
        {child, WM_MOUSEMOVE, MK_LBUTTON, 5 - 21, 5 - 31},
        {child, WM_LBUTTONUP, 0, 150 - 21, 100 - 31},
        {top, WM_MOUSEMOVE, 0, 150, 101},
    };
    for (size_t i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m[i].wnd, want[i].wnd) << i;
        EXPECT_EQ(m[i].msg, want[i].msg) << i;
        EXPECT_EQ(m[i].wParam, want[i].keys) << i;
        EXPECT_EQ(X(m[i]), want[i].x) << i;
        EXPECT_EQ(Y(m[i]), want[i].y) << i;
    }
}

TEST_F(InputTest, ButtonFlagsAndCapture) {
    HWND top = TopLevel(200, 150);
    HWND other = Child(top, 100, 0, 50, 50);
    ShowWindow(top, SW_SHOW);
    headless::Pump();
    Log().clear();
    headless::MouseDown(top, 10, 10, 1);  // right
    headless::MouseDown(top, 10, 10, 0);  // left too
    headless::MouseUp(top, 10, 10, 1);
    headless::MouseUp(top, 10, 10, 0);
    headless::Pump();
    auto m = Mouse();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].msg, WM_RBUTTONDOWN);
    EXPECT_EQ(m[0].wParam, MK_RBUTTON);
    EXPECT_EQ(m[1].wParam, MK_RBUTTON | MK_LBUTTON);
    EXPECT_EQ(m[2].msg, WM_RBUTTONUP);
    EXPECT_EQ(m[2].wParam, MK_LBUTTON);
    EXPECT_EQ(m[3].wParam, 0);

    SetCapture(top);
    EXPECT_EQ(GetCapture(), top);
    Log().clear();
    headless::MouseMove(other, 1, 1);
    headless::Pump();
    m = Mouse();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].wnd, top);
    EXPECT_EQ(X(m[0]), 101);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(InputTest, DisabledWindowsGetNoInput) {
    HWND top = TopLevel(200, 150);
    HWND child = Child(top, 0, 0, 50, 50);
    ShowWindow(top, SW_SHOW);
    SetFocus(child);
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_EQ(GetFocus(), 0);  // a disabled window gives up the focus
    Log().clear();
    headless::MouseDown(child, 5, 5);
    headless::MouseUp(child, 5, 5);
    SetFocus(child);
    headless::KeyPress('A', headless::MOD_NONE, 'a');
    headless::Pump();
    for (const Logged& l : Log()) {
        EXPECT_FALSE(l.msg >= WM_MOUSEFIRST && l.msg <= WM_MOUSELAST) << Name(l.msg);
        EXPECT_FALSE(l.wnd == child && (l.msg == WM_KEYDOWN || l.msg == WM_CHAR));
    }
    EXPECT_TRUE(EnableWindow(child, TRUE));
}

// A window that takes dropped files gets none while it is disabled (a modal dialog's owner)
// and takes them again once it is enabled; a destroyed window's acceptance goes with it.
TEST_F(InputTest, DroppedFilesReachAWindowEnabledAgain) {
    HWND top = TopLevel(200, 150);
    ShowWindow(top, SW_SHOW);
    DragAcceptFiles(top, TRUE);
    auto drops = [&] {
        int n = 0;
        for (const Logged& l : Log())
            if (l.wnd == top && l.msg == WM_DROPFILES) {
                ++n;
                DragFinish(static_cast<HDROP>(l.wParam));
            }
        Log().clear();
        return n;
    };
    Log().clear();
    headless::DropFile(top, "/tmp/a.txt");
    headless::Pump();
    EXPECT_EQ(drops(), 1);
    EnableWindow(top, FALSE);
    headless::DropFile(top, "/tmp/b.txt");
    headless::Pump();
    EXPECT_EQ(drops(), 0) << "a disabled window takes no drop";
    EnableWindow(top, TRUE);
    headless::DropFile(top, "/tmp/c.txt");
    headless::Pump();
    EXPECT_EQ(drops(), 1) << "enabled again, the window takes drops again";
    DestroyWindow(top);
    created_.clear();
    HWND next = TopLevel(200, 150);
    ShowWindow(next, SW_SHOW);
    Log().clear();
    headless::DropFile(next, "/tmp/d.txt");
    headless::Pump();
    for (const Logged& l : Log()) EXPECT_NE(l.msg, WM_DROPFILES) << "a new window takes no drops unasked";
}

TEST_F(InputTest, DoubleClicksOnlyForClassesThatAskForThem) {
    HWND top = TopLevel(200, 150);
    HWND plain = Child(top, 0, 0, 50, 50, WS_CHILD | WS_VISIBLE, 1, "RecClass");
    HWND dbl = Child(top, 60, 0, 50, 50, WS_CHILD | WS_VISIBLE, 2, "RecDblClass");
    ShowWindow(top, SW_SHOW);
    for (HWND w : {plain, dbl}) {
        for (int i = 0; i < 2; ++i) {
            headless::MouseDown(w, 5, 5);
            headless::MouseUp(w, 5, 5);
        }
    }
    Log().clear();
    headless::Pump();
    std::vector<UINT> plainSeq, dblSeq;
    for (const Logged& l : Mouse()) {
        if (l.wnd == plain) plainSeq.push_back(l.msg);
        else dblSeq.push_back(l.msg);
    }
    EXPECT_EQ(plainSeq, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(dblSeq, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
}

TEST_F(InputTest, WheelScrollsTheNearestWindowWithAScrollBar) {
    HWND top = TopLevel(300, 200);
    HWND pane = Child(top, 10, 10, 200, 150, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER);
    HWND inner = Child(pane, 0, 0, 40, 40);
    ShowWindow(top, SW_SHOW);
    headless::Pump();
    Log().clear();
    headless::Wheel(inner, 5, 5, 1);
    headless::Wheel(pane, 100, 100, -1);
    headless::Wheel(top, 250, 180, 1);  // the main window has no scroll bar: nothing
    headless::Pump();
    std::vector<WPARAM> codes;
    for (const Logged& l : Log())
        if (l.msg == WM_VSCROLL) {
            EXPECT_EQ(l.wnd, pane);
            codes.push_back(l.wParam);
        }
    EXPECT_EQ(codes, (std::vector<WPARAM>{SB_LINEUP, SB_LINEUP, SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN,
                                          SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
}

TEST_F(InputTest, KeysGoToTheFocusAndTranslateToAnsiCharacters) {
    HWND top = TopLevel();
    HWND edit = Child(top, 0, 0, 50, 20);
    ShowWindow(top, SW_SHOW);
    SetFocus(edit);
    headless::Pump();
    struct Case {
        unsigned vk;
        int mods;
        int text;
        int wantChar;  // -1: no WM_CHAR
    };
    const Case cases[] = {
        {VK_RETURN, 0, 0, 13}, {VK_TAB, 0, 0, 9},     {VK_BACK, 0, 0, 8},
        {VK_ESCAPE, 0, 0, 27}, {'A', 0, 'a', 'a'},    {'A', headless::MOD_SHIFT, 'A', 'A'},
        {'C', headless::MOD_CTRL, 0, 3}, {0, 0, 0xE9, 0xE9},  // é in Windows-1252
        {0, 0, 0x80, 0x80},    {VK_LEFT, 0, 0, -1},   {VK_F1, 0, 0, -1},
        // AltGr (Ctrl with Alt) types the character of the layout, not a control or system key.
        {'Q', headless::MOD_CTRL | headless::MOD_ALT, '@', '@'},
    };
    // The modifiers' own keys come around the chord; here only the chord's key counts.
    auto modifierKey = [](const Logged& l) {
        return l.msg != WM_CHAR && l.msg != WM_SYSCHAR &&
               (l.wParam == VK_SHIFT || l.wParam == VK_CONTROL || l.wParam == VK_MENU);
    };
    for (const Case& c : cases) {
        Log().clear();
        headless::KeyPress(c.vk, c.mods, c.text);
        headless::Pump();
        std::vector<UINT> seq;
        int ch = -1;
        for (const Logged& l : Log()) {
            if (l.wnd != edit || l.msg < WM_KEYDOWN || l.msg > WM_SYSCHAR || modifierKey(l)) continue;
            seq.push_back(l.msg);
            if (l.msg == WM_CHAR) ch = l.wParam;
            if (l.msg == WM_KEYDOWN) {
                EXPECT_EQ(l.wParam, c.vk);
            }
        }
        const std::vector<UINT> want = c.wantChar < 0 ? std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}
                                                      : std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP};
        EXPECT_EQ(seq, want) << "vk " << c.vk;
        EXPECT_EQ(ch, c.wantChar) << "vk " << c.vk;
    }
    // Without TranslateMessage there is no WM_CHAR.
    Log().clear();
    headless::KeyPress('B', 0, 'b');
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    EXPECT_EQ(MessagesFor(edit), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    // Alt makes system keys: Alt's own key, then F with it.
    Log().clear();
    headless::KeyPress('F', headless::MOD_ALT, 0);
    headless::Pump();
    EXPECT_EQ(MessagesFor(edit),
              (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_SYSKEYUP}));
}

// A modifier key pressed and released alone, delivered as the sdl back end reports it (its
// key-down already carries its own modifier bit): a first key-down, never a repeat, and its
// key-up. Held down, the second key-down is the repeat. GetKeyState follows the messages as
// they are retrieved, not the keyboard as it is by now.
TEST_F(InputTest, AModifierKeyAloneIsAPressNotARepeat) {
    HWND top = TopLevel();
    ShowWindow(top, SW_SHOW);
    SetFocus(top);
    headless::Pump();
    constexpr LPARAM kRepeat = 1L << 30;
    struct Case {
        unsigned vk;
        UINT down, up;
    } cases[] = {{VK_MENU, WM_SYSKEYDOWN, WM_SYSKEYUP}, {VK_SHIFT, WM_KEYDOWN, WM_KEYUP},
                 {VK_CONTROL, WM_KEYDOWN, WM_KEYUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        Log().clear();
        headless::KeyPress(c.vk);
        headless::Pump();
        ASSERT_EQ(MessagesFor(top), (std::vector<UINT>{c.down, c.up}));
        for (const Logged& l : Log()) {
            if (l.msg == c.down) {
                EXPECT_EQ(l.wParam, c.vk);
                EXPECT_EQ(l.lParam & kRepeat, 0);
            }
        }
    }
    // Alt held: its second key-down repeats.
    const int alt = headless::MOD_ALT;
    headless::KeyDown(VK_MENU, alt);
    headless::KeyDown(VK_MENU, alt);
    headless::KeyUp(VK_MENU, 0);
    Log().clear();
    MSG m;
    std::vector<bool> repeats, altDown;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        if (m.message != WM_SYSKEYDOWN && m.message != WM_SYSKEYUP) continue;
        repeats.push_back(m.message == WM_SYSKEYDOWN && (m.lParam & kRepeat) != 0);
        altDown.push_back(GetKeyState(VK_MENU) < 0);
    }
    EXPECT_EQ(repeats, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(altDown, (std::vector<bool>{true, true, false}));
}

struct NcCall {
    HWND wnd;
    UINT msg;
    int x, y;
};
std::vector<NcCall> sNcCalls;

TEST_F(InputTest, NonClientPartsGoToTheirHooks) {
    plat::nc::Hooks saved = plat::nc::CurrentHooks();
    plat::nc::CurrentHooks().scrollBarMouse = [](HWND w, UINT m, int x, int y, WPARAM) { sNcCalls.push_back({w, m, x, y}); };
    plat::nc::CurrentHooks().drawScrollBar = [](HWND, plat::Surface& s) {
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) s.row(y)[x] = 0x0000FF;
    };
    sNcCalls.clear();
    HWND top = TopLevel(300, 200);
    HWND pane = Child(top, 10, 10, 200, 150, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER);
    ShowWindow(top, SW_SHOW);
    headless::Pump();
    RECT client;
    GetClientRect(pane, &client);
    EXPECT_EQ(client.right, 200 - 2 - plat::nc::SCROLLBAR_WIDTH);
    RECT bar;
    ASSERT_TRUE(plat::nc::PartRect(pane, plat::nc::PART_VSCROLL, &bar));
    EXPECT_EQ(bar.left, 200 - 1 - plat::nc::SCROLLBAR_WIDTH);
    EXPECT_EQ(bar.top, 1);
    Log().clear();
    // Client coordinates past the client's right edge land on the scroll bar.
    headless::MouseDown(pane, client.right + 3, 20);
    headless::MouseMove(pane, client.right + 3, -10);  // held: still the scroll bar's
    headless::MouseUp(pane, client.right + 3, -10);
    headless::Pump();
    ASSERT_EQ(sNcCalls.size(), 3u);
    EXPECT_EQ(sNcCalls[0].msg, WM_LBUTTONDOWN);
    EXPECT_EQ(sNcCalls[0].x, 3);
    EXPECT_EQ(sNcCalls[0].y, 20);
    EXPECT_EQ(sNcCalls[1].y, -10);
    EXPECT_EQ(sNcCalls[2].msg, WM_LBUTTONUP);
    EXPECT_TRUE(Mouse().empty());  // nothing reached the client
    // The hook drew the band where it belongs in the composed image.
    const plat::Surface image = headless::Compose(top);
    EXPECT_EQ(image.at(10 + bar.left + 2, 10 + 20), 0x0000FFu);
    plat::nc::CurrentHooks() = saved;
}

}  // namespace
}  // namespace usertest
