// The main window: classes, creation, the children's placement and relayout, running the
// start-up line and the edit line, and the focus.
#include "window_fixture.h"

#include <cstdio>
#include <functional>

#include "platform/user/nonclient.h"
#include "frontend/window/console_window.h"
#include "frontend/host/state.h"
#include "frontend/host/runner.h"

using namespace wintest;

namespace {

class MainWindowTest : public WindowTest {};

struct Placement {
    int x, y, width, height;
    bool operator==(const Placement&) const = default;
};

// Where a child stands in the main window's client area.
Placement PlacementOf(HWND child) {
    RECT r, parent;
    GetWindowRect(child, &r);
    GetWindowRect(hostRun().sMainWnd, &parent);
    const POINT origin = plat::nc::ClientToImage(hostRun().sMainWnd, POINT{0, 0});
    return Placement{r.left - parent.left - origin.x, r.top - parent.top - origin.y, r.right - r.left, r.bottom - r.top};
}

std::string TextOf(HWND wnd) {
    char text[256] = {};
    GetWindowText(wnd, text, sizeof text);
    return text;
}

TEST_F(MainWindowTest, CreatesTheTitledWindowWithItsThreeChildren) {
    Open();
    ASSERT_NE(hostRun().sMainWnd, 0);
    EXPECT_EQ(TextOf(hostRun().sMainWnd), "VORK 3.0B");
    EXPECT_EQ(GetMenu(hostRun().sMainWnd), consoleWindow().sMenuBar);
    EXPECT_EQ(GetParent(hostRun().sPaneWnd), hostRun().sMainWnd);
    EXPECT_EQ(GetWindowWord(hostRun().sPaneWnd, GWW_ID), ID_PANE);
    EXPECT_EQ(GetWindowWord(consoleWindow().sLabelWnd, GWW_ID), ID_LABEL);
    EXPECT_EQ(GetWindowWord(consoleWindow().sEditWnd, GWW_ID), ID_EDIT);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hostRun().sPaneWnd, GWL_STYLE)) & 0xFFFF0000u, 0x50A00000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(consoleWindow().sEditWnd, GWL_STYLE)), 0x50800080u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(consoleWindow().sLabelWnd, GWL_STYLE)), 0x50800001u);
    EXPECT_EQ(TextOf(consoleWindow().sLabelWnd), "Enter Command:");
    // The 640 x 440 default client area: pane at (21, 13), 598 x 374.
    EXPECT_EQ(PlacementOf(hostRun().sPaneWnd), (Placement{21, 13, 598, 374}));
    EXPECT_EQ(consoleWindow().sPaneX, 21);
    EXPECT_EQ(consoleWindow().sPaneY, 13);
    // The first WM_SIZE gave the label and the edit line their font-derived heights.
    const int h = (3 * consoleWindow().sEditFontHeight) / 2;
    EXPECT_EQ(PlacementOf(consoleWindow().sLabelWnd), (Placement{21, 440 - 38, 138, h - 4}));
    EXPECT_EQ(PlacementOf(consoleWindow().sEditWnd), (Placement{161, 440 - 40, 598 - 140, h}));
    // The edit line's mouse offsets stay those of its creation.
    EXPECT_EQ(consoleWindow().sEditX, 161);
    EXPECT_EQ(consoleWindow().sEditY, 440 - 37);
    EXPECT_EQ(GetFocus(), consoleWindow().sEditWnd);
}

TEST_F(MainWindowTest, TheClassIconIsDrawnInCodeAndSetOnTheNativeWindow) {
    Open();
    EXPECT_NE(LoadIcon(1, "VorkIcon"), 0);
    EXPECT_NE(LoadIcon(1, "VorkIcon"), LoadIcon(0, IDI_APPLICATION));
    int width = 0, height = 0;
    const std::vector<uint32_t> icon = headless::WindowIcon(hostRun().sMainWnd, &width, &height);
    ASSERT_EQ(width, 32);
    ASSERT_EQ(height, 32);
    ASSERT_EQ(icon.size(), 32u * 32u);
    EXPECT_EQ(icon[0] >> 24, 0u);                 // the corner is clear
    EXPECT_EQ(icon[4 * 32 + 10], 0xFF000080u);    // the title bar
    EXPECT_EQ(icon[12 * 32 + 26], 0xFFFFFFFFu);   // the pane
}

TEST_F(MainWindowTest, RelayoutPlacesTheChildrenWithTheFloor) {
    struct Case {
        const char* name;
        int width, height;  // client area
        Placement pane, label, edit;
    };
    Open();
    const int h = (3 * consoleWindow().sEditFontHeight) / 2;
    const Case cases[] = {
        {"120 x 150 is laid out as 200 x 200", 120, 150, {6, 5, 188, 150}, {6, 162, 138, h - 4}, {146, 160, 48, h}},
        {"200 x 200", 200, 200, {6, 5, 188, 150}, {6, 162, 138, h - 4}, {146, 160, 48, h}},
        {"only the width below the floor", 150, 440, {6, 13, 188, 374}, {6, 402, 138, h - 4}, {146, 400, 48, h}},
        {"800 x 600", 800, 600, {26, 18, 748, 524}, {26, 562, 138, h - 4}, {166, 560, 608, h}},
        {"a client area wider than 3276 pixels", 4000, 600, {133, 18, 3734, 524}, {133, 562, 138, h - 4}, {273, 560, 3594, h}},
    };
    RECT outer, client;
    for (const Case& c : cases) {
        GetWindowRect(hostRun().sMainWnd, &outer);
        GetClientRect(hostRun().sMainWnd, &client);
        const int extraW = (outer.right - outer.left) - client.right, extraH = (outer.bottom - outer.top) - client.bottom;
        headless::Resize(hostRun().sMainWnd, c.width + extraW, c.height + extraH);
        Pump();
        EXPECT_EQ(PlacementOf(hostRun().sPaneWnd), c.pane) << c.name;
        EXPECT_EQ(PlacementOf(consoleWindow().sLabelWnd), c.label) << c.name;
        EXPECT_EQ(PlacementOf(consoleWindow().sEditWnd), c.edit) << c.name;
    }
    // The system font's 16-pixel cell gives the label 20 and the edit line 24.
    if (consoleWindow().sEditFontHeight == 16) {
        EXPECT_EQ(h, 24);
    }
}

TEST_F(MainWindowTest, TheStartupLineShowsAndRunsOnceThenEnterAndTabRunTheEditLine) {
    Open("lines 3");
    EXPECT_EQ(Runs(), (std::vector<std::string>{"lines 3"}));
    EXPECT_EQ(TextOf(consoleWindow().sEditWnd), "lines 3");
    EXPECT_EQ(sOutput.count, 3u);
    // Enter runs it again: the edit line keeps its text.
    Key(VK_RETURN, headless::MOD_NONE, '\r');
    EXPECT_EQ(Runs().size(), 2u);
    EXPECT_EQ(TextOf(consoleWindow().sEditWnd), "lines 3");
    // Tab acts as Enter; neither reaches the edit control.
    SetWindowText(consoleWindow().sEditWnd, "lines 2");
    Key(VK_END);
    Key(VK_TAB, headless::MOD_NONE, '\t');
    EXPECT_EQ(Runs().back(), "lines 2");
    EXPECT_EQ(TextOf(consoleWindow().sEditWnd), "lines 2");
    headless::TypeText("0");
    Key(VK_RETURN, headless::MOD_NONE, '\r');
    EXPECT_EQ(Runs().back(), "lines 20");
    EXPECT_EQ(Runs().size(), 4u);
}

TEST_F(MainWindowTest, TheStartupLineStaysAsTypedAfterABuiltInRanIt) {
    // A built-in trims the line it is given and converts it to OEM text; the start-up line that
    // each relayout puts back keeps its ANSI text.
    Open("type caf\xE9.txt  ");
    EXPECT_STREQ(hostRun().slpCmdLine, "type caf\xE9.txt  ");
    headless::Maximize(hostRun().sMainWnd);
    Pump();
    EXPECT_EQ(TextOf(consoleWindow().sEditWnd), "type caf\xE9.txt  ");
}

TEST_F(MainWindowTest, AnEmptyStartupLineStillRunsOnce) {
    Open("");
    EXPECT_EQ(Runs(), (std::vector<std::string>{""}));
}

TEST_F(MainWindowTest, OnlyTheRunLineNotificationRunsAndOnlyTheOwnHandleStartsUp) {
    Open("lines 1");
    Runs().clear();
    struct Case {
        const char* name;
        WPARAM wParam;
        LPARAM lParam;
        bool runs;
    };
    const Case cases[] = {
        {"101 with NOTIFY_RUN_LINE", ID_EDIT, MAKELONG(consoleWindow().sEditWnd, NOTIFY_RUN_LINE), true},
        {"101 with the edit control's own notification", ID_EDIT, MAKELONG(consoleWindow().sEditWnd, EN_CHANGE), false},
        {"101 with NOTIFY_RUN_STARTUP", ID_EDIT, MAKELONG(consoleWindow().sEditWnd, NOTIFY_RUN_STARTUP), false},
        {"the own handle with NOTIFY_RUN_STARTUP", hostRun().sMainWnd, MAKELONG(hostRun().sMainWnd, NOTIFY_RUN_STARTUP), true},
        {"the own handle with another code", hostRun().sMainWnd, MAKELONG(hostRun().sMainWnd, NOTIFY_RUN_LINE), false},
        {"another handle with NOTIFY_RUN_STARTUP", hostRun().sPaneWnd, MAKELONG(hostRun().sPaneWnd, NOTIFY_RUN_STARTUP), false},
        {"102", ID_PANE, MAKELONG(hostRun().sPaneWnd, NOTIFY_RUN_LINE), false},
        {"103", ID_LABEL, MAKELONG(consoleWindow().sLabelWnd, NOTIFY_RUN_LINE), false},
    };
    for (const Case& c : cases) {
        Runs().clear();
        EXPECT_EQ(SendMessage(hostRun().sMainWnd, WM_COMMAND, c.wParam, c.lParam), 0) << c.name;
        EXPECT_EQ(!Runs().empty(), c.runs) << c.name;
    }
}

TEST_F(MainWindowTest, RelayoutsKeepTheTypedTextAndCaretOnlyTheFirstShowsTheStartupLine) {
    Open("lines 1");
    EXPECT_EQ(TextOf(consoleWindow().sEditWnd), "lines 1");
    RECT outer;
    GetWindowRect(hostRun().sMainWnd, &outer);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    const std::function<void()> relayouts[] = {
        [&] { headless::Resize(hostRun().sMainWnd, width - 100, height - 50); },
        [&] { headless::Resize(hostRun().sMainWnd, width, height); },
        [] { headless::Maximize(hostRun().sMainWnd); },
        [] { headless::Restore(hostRun().sMainWnd); },
        [] { headless::Minimize(hostRun().sMainWnd); },
        [] { headless::Restore(hostRun().sMainWnd); },
    };
    SetWindowText(consoleWindow().sEditWnd, "typed text");
    SendMessage(consoleWindow().sEditWnd, EM_SETSEL, 0, MAKELONG(3, 3));
    for (const auto& relayout : relayouts) {
        relayout();
        Pump();
        EXPECT_EQ(TextOf(consoleWindow().sEditWnd), "typed text");
        EXPECT_EQ(SendMessage(consoleWindow().sEditWnd, EM_GETSEL, 0, 0), MAKELONG(3, 3));
    }
    // A relayout while a command runs leaves the running line in the edit line.
    RunLine("relayout");
    EXPECT_EQ(Runs().back(), "relayout");
    EXPECT_EQ(TextOf(consoleWindow().sEditWnd), "relayout");
    EXPECT_EQ(sOutput.count, 1u);
}

TEST_F(MainWindowTest, TheNativeWindowCannotBeMadeSmallerThanTheLayoutFloor) {
    Open();
    RECT outer, client;
    GetWindowRect(hostRun().sMainWnd, &outer);
    GetClientRect(hostRun().sMainWnd, &client);
    const int frameW = (outer.right - outer.left) - client.right, frameH = (outer.bottom - outer.top) - client.bottom;
    int minW = 0, minH = 0;
    headless::MinimumSize(hostRun().sMainWnd, &minW, &minH);
    EXPECT_EQ(minW, 200 + frameW);
    EXPECT_EQ(minH, 200 + frameH);
    // The window system keeps to it: the command line stays inside the client area.
    headless::Resize(hostRun().sMainWnd, 50, 60);
    Pump();
    GetClientRect(hostRun().sMainWnd, &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 200);
    RECT edit;
    GetWindowRect(consoleWindow().sEditWnd, &edit);
    GetWindowRect(hostRun().sMainWnd, &outer);
    EXPECT_LE(edit.bottom, outer.bottom);
    EXPECT_LE(edit.right, outer.right);
}

TEST_F(MainWindowTest, TheFocusGoesOnToTheEditLine) {
    Open();
    SetFocus(hostRun().sMainWnd);
    EXPECT_EQ(GetFocus(), consoleWindow().sEditWnd);
    headless::Activate(hostRun().sMainWnd, false);
    headless::Activate(hostRun().sMainWnd, true);
    Pump();
    EXPECT_EQ(GetFocus(), consoleWindow().sEditWnd);
}

TEST_F(MainWindowTest, ClosingTheWindowPostsQuitWithZero) {
    Open();
    headless::Close(hostRun().sMainWnd);
    Pump();
    EXPECT_FALSE(IsWindow(hostRun().sMainWnd));
    MSG m;
    ASSERT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.wParam, 0);
}

TEST_F(MainWindowTest, OutOfMemoryForTheEditTextIsReportedAndTheLineSkipped) {
    Open("lines 1");
    Runs().clear();
    plat::kernel::FailAllocationAfter(1);
    SendMessage(hostRun().sMainWnd, WM_COMMAND, ID_EDIT, MAKELONG(consoleWindow().sEditWnd, NOTIFY_RUN_LINE));
    plat::kernel::FailAllocationAfter(0);
    EXPECT_TRUE(Runs().empty());
    ASSERT_FALSE(headless::MessageBoxes().empty());
    EXPECT_EQ(headless::MessageBoxes().back().text, "Out of memory.");
    EXPECT_EQ(headless::MessageBoxes().back().caption, "RUNTIME ERROR");
}

// A command that waits for a key as the pager does: it prints `sWaitLines` numbered lines,
// leaves the label and the main window to be painted, polls the key test (a key is typed into
// the window while it polls), reads the key and prints one line more.
long sWaitLines = 0;
int sWaitKey = 0;
bool sPaintedWhileWaiting = false;
int KeyWaitingCommand(int, char**) {
    for (long i = 0; i < sWaitLines; ++i) std::printf("%s\n", LineText(i).c_str());
    std::fflush(stdout);
    InvalidateRect(consoleWindow().sLabelWnd, nullptr, TRUE);
    InvalidateRect(hostRun().sMainWnd, nullptr, TRUE);
    for (int polls = 0; !rtl::kbhit();)
        if (++polls == 2) headless::KeyPress('Q', headless::MOD_NONE, 'q');
    sPaintedWhileWaiting = !GetUpdateRect(consoleWindow().sLabelWnd, nullptr, FALSE) && !GetUpdateRect(hostRun().sMainWnd, nullptr, FALSE);
    sWaitKey = rtl::getch();
    std::printf("%s\n", LineText(sWaitLines).c_str());
    return 0;
}

TEST_F(MainWindowTest, ACommandWaitingForAKeyTakesItFromTheWindowWhichStaysPainted) {
    Open();
    rtl::setKeySource(plat::WindowKeySource());
    exitCapture().sCommandMain = KeyWaitingCommand;
    const long cases[] = {5, 40};  // all lines fit; the output has scrolled past the last row
    for (const long n : cases) {
        sWaitLines = n;
        sWaitKey = 0;
        sPaintedWhileWaiting = false;
        RunLine("wait");
        EXPECT_EQ(sWaitKey, 'q') << n;
        EXPECT_TRUE(sPaintedWhileWaiting) << n;
        // The paint during the wait showed the end of the output, so the line after the key
        // follows on the row below the last one and every row shows its stored line.
        const long v = VisibleLines();
        const long top = n + 1 > v ? n + 1 - v : 0;
        for (long row = 0; row < v && top + row <= n; ++row)
            EXPECT_TRUE(RowShows(static_cast<int>(row), LineText(top + row))) << n << " lines, row " << row;
        // The key went to the command, not into the edit line.
        EXPECT_EQ(TextOf(consoleWindow().sEditWnd), "wait");
    }
    rtl::setKeySource(nullptr);
}

}  // namespace
