// The window while a command runs or waits at "-- more --": the wheel, the bar and the pane's
// keys scroll back through the output, a drag marks and Ctrl+Shift+C copies, and the command's
// next text still lands after it; a resize lays out and paints; the
// label is painted during a long run; closing the window during a paging report stops the run
// and then ends the program, with the finished lines in the redirect file.
#include "tests/fixtures/clipboard_oem_text.h"
#include "window_fixture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "compare/tessarin.h"
#include "platform/rtl.h"
#include "frontend/window/console_window.h"
#include "frontend/host/state.h"
#include "frontend/host/runner.h"
#include "frontend/window/pane.h"

namespace wintest {
namespace {

constexpr long kLines = 40;
WindowTest* sTest = nullptr;
bool sScrolledBack = false;
bool sLaidOut = false;
bool sNextTextAtEnd = false;
bool sLabelPainted = false;
bool sCopied = false;
int sKeyGot = -1;
enum Gesture { WHEEL_UP, ARROW_UP, RESIZE, SHIFT_PAGE_UP, MARK_AND_COPY };
Gesture sGesture = WHEEL_UP;

// Prints kLines lines and the prompt, then waits for a key as the pager does. While it waits the
// user turns the wheel (or resizes the window); the test looks at the pane; a key goes on.
int PagerCommand(int, char**) {
    for (long i = 0; i < kLines; ++i) std::printf("%s\n", LineText(i).c_str());
    std::fflush(stdout);
    std::fputs("-- more --", stderr);
    const int v = sTest->VisibleLines();
    const int oldHeight = consoleWindow().sPaneHeight;
    for (int polls = 0; !rtl::kbhit();) {
        ++polls;
        if (polls == 1 && sGesture == WHEEL_UP) headless::Wheel(hostRun().sPaneWnd, 10, 10, 1);
        if (polls == 1 && sGesture == ARROW_UP) {
            RECT r;
            GetClientRect(hostRun().sPaneWnd, &r);
            headless::MouseDown(hostRun().sPaneWnd, r.right + 8, 4);  // the scroll bar's up arrow
            headless::MouseUp(hostRun().sPaneWnd, r.right + 8, 4);
        }
        if (polls == 1 && sGesture == RESIZE) {
            RECT r;
            GetWindowRect(hostRun().sMainWnd, &r);
            headless::Resize(hostRun().sMainWnd, r.right - r.left, r.bottom - r.top + 5 * sTest->LineHeight());
        }
        if (polls == 1 && sGesture == SHIFT_PAGE_UP) headless::KeyPress(VK_PRIOR, headless::MOD_SHIFT);
        if (polls == 1 && sGesture == MARK_AND_COPY) {
            // A drag over the first four cells of the top row, then Ctrl+Shift+C.
            const int y = sTest->LineHeight() / 2, w = sTest->CharWidth();
            headless::MouseDown(hostRun().sPaneWnd, 1, y);
            headless::MouseMove(hostRun().sPaneWnd, 2 * w + 1, y);
            headless::MouseMove(hostRun().sPaneWnd, 4 * w + 1, y);
            headless::MouseUp(hostRun().sPaneWnd, 4 * w + 1, y);
            headless::KeyPress('C', headless::MOD_CTRL | headless::MOD_SHIFT);
        }
        if (polls == 3) {
            if (sGesture == SHIFT_PAGE_UP) sScrolledBack = sTest->RowShows(0, LineText(std::max(0L, kLines + 1 - 2L * v)));
            if (sGesture == MARK_AND_COPY) sCopied = ClipboardOemText() == LineText(kLines + 1 - v).substr(0, 4) + "\r\n";
            // The stored lines are the kLines lines and the unfinished prompt.
            if (sGesture == WHEEL_UP) sScrolledBack = sTest->RowShows(0, LineText(kLines + 1 - v - 3));
            if (sGesture == ARROW_UP) sScrolledBack = sTest->RowShows(0, LineText(kLines + 1 - v - 1));
            if (sGesture == RESIZE) {
                const int nv = sTest->VisibleLines();
                sLaidOut = consoleWindow().sPaneHeight > oldHeight && nv > v && sTest->RowShows(nv - 1, "-- more --") &&
                           sTest->RowShows(nv - 2, LineText(kLines - 1));
            }
            headless::KeyPress('Q', headless::MOD_NONE, 'q');
        }
        if (polls > 1000) break;
    }
    sKeyGot = rtl::getch();
    std::printf("\n%s\n", LineText(kLines).c_str());
    std::fflush(stdout);
    const int nv = sTest->VisibleLines();
    sNextTextAtEnd = sTest->RowShows(nv - 1, LineText(kLines)) && sTest->RowShows(nv - 2, "-- more --");
    return 0;
}

class RunningTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        sTest = this;
        rtl::setKeySource(plat::WindowKeySource());
    }
    void TearDown() override {
        rtl::setKeySource(nullptr);
        rtl::clearStop();
        WindowTest::TearDown();
    }
};

TEST_F(RunningTest, TheWheelAndTheBarScrollBackAtMoreAndTheNextTextFollowsTheEnd) {
    for (const Gesture g : {WHEEL_UP, ARROW_UP}) {
        Open();
        exitCapture().sCommandMain = PagerCommand;
        sGesture = g;
        sScrolledBack = sNextTextAtEnd = false;
        RunLine("pager");
        EXPECT_TRUE(sScrolledBack) << g;
        EXPECT_TRUE(sNextTextAtEnd) << g;
        // The scrolling was answered during the wait, not replayed after the run.
        EXPECT_EQ(TopLine(), pane().maxTopLine) << g;
        EXPECT_TRUE(RowShows(VisibleLines() - 1, LineText(kLines))) << g;
        // A fresh window for the next gesture, as a test of its own would have.
        TearDown();
        SetUp();
    }
}

// At "-- more --" the pane's keys and the mouse do their job in the window: Shift+PgUp pages
// back, a drag marks and Ctrl+Shift+C copies; the report gets only the key that has no meaning
// in the window.
TEST_F(RunningTest, ThePanesKeysAndTheMouseWorkAtMoreAndOnlyOtherKeysGoOn) {
    for (const Gesture g : {SHIFT_PAGE_UP, MARK_AND_COPY}) {
        Open();
        exitCapture().sCommandMain = PagerCommand;
        sGesture = g;
        sScrolledBack = sCopied = sNextTextAtEnd = false;
        sKeyGot = -1;
        RunLine("pager");
        EXPECT_TRUE(g == SHIFT_PAGE_UP ? sScrolledBack : sCopied) << g;
        EXPECT_EQ(sKeyGot, 'q') << g;
        EXPECT_TRUE(sNextTextAtEnd) << g;
        TearDown();
        SetUp();
    }
}

TEST_F(RunningTest, AResizeAtMoreLaysOutAndPaints) {
    Open();
    exitCapture().sCommandMain = PagerCommand;
    sGesture = RESIZE;
    sLaidOut = sNextTextAtEnd = false;
    RunLine("pager");
    EXPECT_TRUE(sLaidOut);
    EXPECT_TRUE(sNextTextAtEnd);
}

// A long run that never waits for a key: it writes nothing and only reaches its stop points,
// as `type` of a file of NUL bytes does, until the label has been painted (or for 10 s).
int LongQuietCommand(int, char**) {
    const long until = rtl::clock() + 1000;
    while (rtl::clock() < until) {
        rtl::stackCheck();
        if (!GetUpdateRect(consoleWindow().sLabelWnd, nullptr, FALSE)) {
            sLabelPainted = true;
            break;
        }
    }
    return 0;
}

TEST_F(RunningTest, TheLabelIsPaintedDuringALongRun) {
    Open();
    exitCapture().sCommandMain = LongQuietCommand;
    sLabelPainted = false;
    InvalidateRect(consoleWindow().sLabelWnd, nullptr, TRUE);
    SendMessage(hostRun().sMainWnd, WM_COMMAND, ID_EDIT, MAKELONG(consoleWindow().sEditWnd, NOTIFY_RUN_LINE));
    EXPECT_TRUE(sLabelPainted);
}

// The user closes the window the first time the report waits at "-- more --".
int sWaits = 0;
int CloseAtFirstWait() {
    if (sWaits++ == 0) headless::Close(hostRun().sMainWnd);
    return plat::WindowKeySource()->kbhit();
}
int WindowGetch() { return plat::WindowKeySource()->getch(); }
const rtl::KeySource kCloseAtFirstWait = {CloseAtFirstWait, WindowGetch};

TEST_F(RunningTest, ClosingDuringAPagingReportStopsItThenEndsTheProgram) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vork-close-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "m.bin", std::ios::binary) << std::string(65536, 'a');
    std::ofstream(dir / "c.bin", std::ios::binary) << std::string(65536, 'b');
    Open();
    exitCapture().sCommandMain = tessarin::main;
    rtl::setKeySource(&kCloseAtFirstWait);
    sWaits = 0;
    const std::string line = (dir / "m.bin").string() + " " + (dir / "c.bin").string() + " >" + (dir / "out.txt").string();
    SetWindowText(consoleWindow().sEditWnd, line.c_str());
    const int status = SendMessage(hostRun().sMainWnd, WM_COMMAND, ID_EDIT, MAKELONG(consoleWindow().sEditWnd, NOTIFY_RUN_LINE));
    (void)status;
    // One page was reported; the rest of the report did not run.
    EXPECT_EQ(sWaits, 1);
    ASSERT_GT(sOutput.count, 0u);
    EXPECT_STREQ(sOutput.lines[sOutput.count - 1], "-- more --");
    std::string finished;
    for (uint32_t i = 0; i + 1 < sOutput.count; ++i) finished += sOutput.lines[i];
    std::ifstream in(dir / "out.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), finished);
    // Then the close takes its course: the window goes and the loop ends.
    EXPECT_TRUE(IsWindow(hostRun().sMainWnd));
    Pump();
    EXPECT_FALSE(IsWindow(hostRun().sMainWnd));
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    fs::remove_all(dir);
}

TEST_F(RunningTest, TypeOfAnEndlessFileIsPaintedAndEndedByAClose) {
    Open();
    InvalidateRect(consoleWindow().sLabelWnd, nullptr, TRUE);
    SetWindowText(consoleWindow().sEditWnd, "type /dev/zero");
    headless::Close(hostRun().sMainWnd);  // comes while the file is being read
    SendMessage(hostRun().sMainWnd, WM_COMMAND, ID_EDIT, MAKELONG(consoleWindow().sEditWnd, NOTIFY_RUN_LINE));
    EXPECT_FALSE(GetUpdateRect(consoleWindow().sLabelWnd, nullptr, FALSE));  // painted meanwhile
    Pump();
    EXPECT_FALSE(IsWindow(hostRun().sMainWnd));
}

}  // namespace
}  // namespace wintest
