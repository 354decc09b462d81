// Mouse selection: presses, picking up either end, presses outside the pane, and the
// auto-scroll above and below the pane with its pacing and its timer.
#include "window_fixture.h"

#include <chrono>
#include <thread>
#include "frontend/window/selection.h"
#include "frontend/window/mouse_select.h"
#include "frontend/window/console_window.h"
#include "frontend/host/state.h"
#include "frontend/window/pane.h"

using namespace wintest;

namespace {

class MouseSelectTest : public WindowTest {
public:
    // The end point and the anchor as (column, line).
    std::pair<int, int> End() const { return {selection().markLastX / CharWidth(), selection().markLastY / LineHeight()}; }
    std::pair<int, int> Anchor() const { return {selection().markFirstX / CharWidth(), selection().markFirstY / LineHeight()}; }
    void MoveToPaneY(int col, int y) {
        headless::MouseMove(hostRun().sPaneWnd, col * CharWidth() + 1, y);
        Pump();
    }
};

TEST_F(MouseSelectTest, AClickWithoutMovementSelectsNothing) {
    Open("lines 10");
    Press(4, 2);
    Release(4, 2);
    EXPECT_EQ(Anchor(), End());
    EXPECT_FALSE(CopyEnabled());
    EXPECT_TRUE(InvertedCells(10, 40).empty());
    // Moving within the first cell changes nothing either.
    headless::MouseDown(hostRun().sPaneWnd, 4 * CharWidth() + 1, 2 * LineHeight() + 1);
    headless::MouseMove(hostRun().sPaneWnd, 4 * CharWidth() + 3, 2 * LineHeight() + 5);
    headless::MouseUp(hostRun().sPaneWnd, 4 * CharWidth() + 3, 2 * LineHeight() + 5);
    Pump();
    EXPECT_FALSE(CopyEnabled());
}

TEST_F(MouseSelectTest, PressesOnTheEndsPickThemUpElsewhereStartAnew) {
    struct Case {
        const char* name;
        bool block;
        int pressCol, pressRow;  // after a drag from (2, 3) to (8, 5)
        int dragCol, dragRow;
        std::pair<int, int> anchor, end;
    };
    const Case cases[] = {
        {"the end point resumes the drag", false, 8, 5, 10, 6, {2, 3}, {10, 6}},
        {"the anchor changes places with the end", false, 2, 3, 1, 1, {8, 5}, {1, 1}},
        {"elsewhere starts a new selection", false, 20, 7, 22, 8, {20, 7}, {22, 8}},
        {"block: the end point", true, 8, 5, 9, 7, {2, 3}, {9, 7}},
        {"block: the anchor, pointer below it", true, 2, 3, 0, 0, {8, 5}, {0, 0}},
    };
    Open("lines 12");
    for (const Case& c : cases) {
        if (toggles().blockMode != (c.block ? 1 : 0)) SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
        Drag(2, 3, 8, 5);
        Drag(c.pressCol, c.pressRow, c.dragCol, c.dragRow);
        EXPECT_EQ(Anchor(), c.anchor) << c.name;
        EXPECT_EQ(End(), c.end) << c.name;
        EXPECT_TRUE(CopyEnabled()) << c.name;
        // Start the next case from a fresh selection far away.
        Drag(30, 10, 30, 10);
    }
    // Block mode with the anchor below the end: the anchor, on the block's lit last line, is
    // picked up where it is.
    Drag(4, 6, 9, 2);
    Drag(4, 6, 5, 9);
    EXPECT_EQ(Anchor(), (std::pair<int, int>{9, 2}));
    EXPECT_EQ(End(), (std::pair<int, int>{5, 9}));
}

TEST_F(MouseSelectTest, HoldingAboveAndBelowScrollsPacedByTheClock) {
    Open("lines 200");
    UseFakeClock(5000);
    SetTopLine(50);
    RepaintPane();
    Press(3, 4);
    struct Step {
        const char* name;
        int advance;  // hundredths of a second before the event
        bool above;
        uint32_t top;
    };
    const Step steps[] = {
        {"the first step above is taken at once", 0, true, 49},
        {"another event at once waits", 0, true, 49},
        {"nine hundredths later still waits", 9, true, 49},
        {"ten hundredths after the step", 1, true, 48},
        {"a change of direction is not delayed", 0, false, 49},
        {"below again at once waits", 0, false, 49},
        {"below after ten", 10, false, 50},
        {"above right after below", 0, true, 49},
    };
    int wiggle = 0;
    for (const Step& s : steps) {
        sFakeNow += s.advance;
        // The position changes a little each time so that every event is a move.
        const int y = s.above ? -5 - (wiggle++ % 2) : consoleWindow().sPaneUsableHeight + 5 + (wiggle++ % 2);
        MoveToPaneY(3, y);
        EXPECT_EQ(TopLine(), s.top) << s.name;
        // The end follows onto the top row, or the last whole row.
        const int row = s.above ? 0 : VisibleLines() - 1;
        EXPECT_EQ(End().second, static_cast<int>(TopLine()) + row) << s.name;
    }
    Release(3, 2);
    EXPECT_EQ(mouseDrag().scrollTimerIdle, 1);
}

TEST_F(MouseSelectTest, TheTimerKeepsScrollingWhileThePointerStaysAbove) {
    Open("lines 200");
    SetTopLine(6);
    RepaintPane();
    Press(3, 4);
    MoveToPaneY(3, -20);
    EXPECT_EQ(mouseDrag().scrollTimerIdle, 0);
    // The pointer stays still; the timer's repeats go on until the first line is visible.
    const auto start = std::chrono::steady_clock::now();
    while (TopLine() > 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Pump();
    }
    EXPECT_EQ(TopLine(), 0u);
    EXPECT_EQ(End(), (std::pair<int, int>{3, 0}));
    // At the top the repeats find nothing to do.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    Pump();
    EXPECT_EQ(TopLine(), 0u);
    Release(3, 0);
    EXPECT_EQ(mouseDrag().scrollTimerIdle, 1);
    EXPECT_TRUE(CopyEnabled());
}

TEST_F(MouseSelectTest, TheTimerPostsOnlyWhenNoDragStepIsBusy) {
    Open("lines 10");
    Press(1, 1);  // the last mouse window is the pane
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
    mouseDrag().scrollCommand = ID_SCROLLDOWN;
    mouseDrag().dragBusy = 1;
    ScrollTimerProc(0, WM_TIMER, 1, 0);
    EXPECT_FALSE(PeekMessage(&m, 0, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
    mouseDrag().dragBusy = 0;
    ScrollTimerProc(0, WM_TIMER, 1, 0);
    ASSERT_TRUE(PeekMessage(&m, 0, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(m.hwnd, hostRun().sPaneWnd);
    EXPECT_EQ(m.wParam, ID_SCROLLDOWN);
    EXPECT_EQ(m.lParam, MAKELONG(hostRun().sPaneWnd, ID_SCROLLDOWN));
    Release(1, 1);
}

TEST_F(MouseSelectTest, PressesOutsideThePaneReachTheHandler) {
    Open("lines 100");
    UseFakeClock(9000);
    SetTopLine(20);
    RepaintPane();
    Drag(2, 2, 9, 4);
    ASSERT_TRUE(CopyEnabled());
    // A click into the command line: the pane goes down a line and an empty selection starts on
    // the last whole row; the old highlight is gone.
    headless::MouseDown(consoleWindow().sEditWnd, 10, 5);
    headless::MouseUp(consoleWindow().sEditWnd, 10, 5);
    Pump();
    EXPECT_EQ(TopLine(), 21u);
    EXPECT_EQ(Anchor(), End());
    EXPECT_EQ(End().second, 21 + VisibleLines() - 1);
    EXPECT_FALSE(CopyEnabled());
    EXPECT_TRUE(InvertedCells(VisibleLines(), 40).empty());
    // A press in the main window left of the pane, level with row 5: column 0 of that row.
    sFakeNow += 100;
    headless::MouseDown(hostRun().sMainWnd, consoleWindow().sPaneX - 5, consoleWindow().sPaneY + 5 * LineHeight() + 2);
    headless::MouseMove(hostRun().sMainWnd, consoleWindow().sPaneX + 4 * CharWidth() + 1, consoleWindow().sPaneY + 5 * LineHeight() + 2);
    headless::MouseUp(hostRun().sMainWnd, consoleWindow().sPaneX + 4 * CharWidth() + 1, consoleWindow().sPaneY + 5 * LineHeight() + 2);
    Pump();
    EXPECT_EQ(Anchor(), (std::pair<int, int>{0, 21 + 5}));
    EXPECT_TRUE(CopyEnabled());
}

TEST(ScrollStepDueTest, StepsInOneDirectionAreTenHundredthsApart) {
    mouseDrag().sStepClock = FakeClock;
    struct Case {
        const char* name;
        int32_t now, thisLast, otherLast;
        BOOL due;
        int32_t thisAfter;
    };
    const Case cases[] = {
        {"no step yet", 3, 0, 0, TRUE, 3},
        {"nine after", 109, 100, 0, FALSE, 100},
        {"ten after", 110, 100, 0, TRUE, 110},
        {"long after", 99999, 100, 50, TRUE, 99999},
        {"the reading wrapped", INT32_MIN + 5, INT32_MAX - 10, 0, TRUE, INT32_MIN + 5},
        {"just before the wrap", INT32_MAX, INT32_MAX - 3, 0, FALSE, INT32_MAX - 3},
    };
    for (const Case& c : cases) {
        sFakeNow = c.now;
        int32_t thisLast = c.thisLast, otherLast = c.otherLast;
        EXPECT_EQ(ScrollStepDue(&thisLast, &otherLast), c.due) << c.name;
        EXPECT_EQ(thisLast, c.thisAfter) << c.name;
        EXPECT_EQ(otherLast, 0) << c.name;  // the other direction's next step is not delayed
    }
    mouseDrag().sStepClock = RunTimeClock;
}

}  // namespace
