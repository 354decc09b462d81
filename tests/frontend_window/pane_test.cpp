// The output pane: what it shows after a run, the scroll bar's arrows, track and thumb, the
// one-line scroll, repaints, and outputs past 32767 and 65535 lines.
#include "window_fixture.h"

#include <cstdio>
#include <cstring>

#include "platform/user/scrollbar_internal.h"
#include "frontend/host/state.h"
#include "frontend/window/pane.h"

using namespace wintest;

namespace {

class PaneTest : public WindowTest {
protected:
    int Thumb() const { return plat::scrollbar::Get(hostRun().sPaneWnd).position; }
    // Every visible row shows its stored line, from `top` down.
    void ExpectRowsFrom(uint32_t top, const char* what) {
        for (int row = 0; row < VisibleLines() && top + row < sOutput.count; ++row)
            if (!RowShows(row, LineText(top + row))) {
                ADD_FAILURE() << what << ": row " << row << " does not show line " << top + row;
                return;
            }
    }
    void Scroll(WPARAM code, int position = 0) {
        SendMessage(hostRun().sPaneWnd, WM_VSCROLL, code, MAKELONG(static_cast<WORD>(position), hostRun().sPaneWnd));
        Pump();
    }
};

uint64_t sWritten = 0;
int CountingHook(int function, int handle, void* buffer, unsigned count) {
    if (function == rtl::DOS_WRITE) sWritten += count;
    return ConsoleIoHook(function, handle, buffer, count);
}

// A line of many megabytes (type of an endless source) is drawn again from its first bytes
// only, which is all that can show: the repaint shows the same and costs what a short one does.
TEST_F(PaneTest, ARepaintOfAVeryLongLineDrawsOnlyWhatCanShow) {
    Open();
    const std::string path = StateFolder() + "/long.txt";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 32; ++i) std::fwrite(block.data(), 1, block.size(), f);
        std::fputs("\nend\n", f);
        std::fclose(f);
    }
    RunLine(("type " + path).c_str());
    ASSERT_EQ(sOutput.count, 2u);
    ASSERT_EQ(sOutput.LineLength(0), (32u << 20) + 1);
    sWritten = 0;
    rtl::setIoHook(CountingHook);
    InvalidateRect(hostRun().sPaneWnd, nullptr, TRUE);
    Pump();
    rtl::setIoHook(ConsoleIoHook);
    EXPECT_GT(sWritten, 0u);
    EXPECT_LT(sWritten, 1u << 20);
    EXPECT_TRUE(RowShows(0, std::string(300, 'x')));
    EXPECT_TRUE(RowShows(1, "end"));
    std::remove(path.c_str());
}

TEST_F(PaneTest, ARunShowsItsEndAndPutsTheThumbThere) {
    Open();
    Lines(1000);
    const uint32_t v = static_cast<uint32_t>(VisibleLines());
    ASSERT_GT(v, 5u);
    EXPECT_EQ(pane().maxTopLine, 1000 - v);
    EXPECT_EQ(TopLine(), 1000 - v);
    EXPECT_EQ(Thumb(), 100);
    ExpectRowsFrom(1000 - v, "after the run");
}

// The two text records share the pane's cursor: after a clear, a command that writes to
// standard error first starts on the top row as well, in step with the store.
TEST_F(PaneTest, ARunThatWritesStandardErrorFirstStartsAtTheTop) {
    Open();
    Lines(3);
    RunLine("stderr-first");
    ASSERT_EQ(sOutput.count, 2u);
    EXPECT_TRUE(RowShows(0, LineText(0)));
    EXPECT_TRUE(RowShows(1, LineText(1)));
    EXPECT_TRUE(RowShows(2, ""));
    RunLine("stderr-first");
    EXPECT_TRUE(RowShows(0, LineText(0)));
    EXPECT_TRUE(RowShows(1, LineText(1)));
    EXPECT_TRUE(RowShows(2, ""));
}

TEST_F(PaneTest, WhenEverythingFitsTheScrollBarDoesNothing) {
    Open();
    Lines(5);
    ClickScrollArrow(true);
    ClickTrack(true);
    DragThumbTo(60);
    headless::Wheel(hostRun().sPaneWnd, 10, 10, -2);
    Pump();
    EXPECT_EQ(TopLine(), 0u);
    EXPECT_EQ(Thumb(), 0);
    ExpectRowsFrom(0, "all lines fit");
    EXPECT_TRUE(RowShows(5, ""));
}

TEST_F(PaneTest, ArrowsTrackWheelAndThumbMoveTheView) {
    Open();
    Lines(1000);
    const uint32_t v = static_cast<uint32_t>(VisibleLines());
    const uint32_t largest = 1000 - v;
    DragThumbTo(0);
    ASSERT_EQ(TopLine(), 0u);
    // Each step starts from the view the one before left.
    ClickScrollArrow(true);
    EXPECT_EQ(TopLine(), 1u) << "down arrow";
    ExpectRowsFrom(1, "down arrow");
    ClickScrollArrow(false);
    EXPECT_EQ(TopLine(), 0u) << "up arrow";
    ExpectRowsFrom(0, "up arrow");
    ClickScrollArrow(false);
    EXPECT_EQ(TopLine(), 0u) << "up arrow at the top";
    ClickTrack(true);
    EXPECT_EQ(TopLine(), v) << "track below the thumb";
    ExpectRowsFrom(v, "page down");
    headless::Wheel(hostRun().sPaneWnd, 10, 10, -1);
    Pump();
    EXPECT_EQ(TopLine(), v + 3) << "a wheel notch down";
    ExpectRowsFrom(v + 3, "wheel");
    ClickTrack(false);
    EXPECT_EQ(TopLine(), 3u) << "track above the thumb";
    // The thumb released at 50: top 50 x largest / 100, and the thumb snaps to its line.
    DragThumbTo(50);
    const uint32_t top = 50 * largest / 100;
    EXPECT_EQ(TopLine(), top);
    EXPECT_EQ(Thumb(), static_cast<int>(top * 100 / largest));
    ExpectRowsFrom(top, "thumb at 50");
    DragThumbTo(100);
    EXPECT_EQ(TopLine(), largest);
    ExpectRowsFrom(largest, "thumb at the bottom");
}

TEST_F(PaneTest, PageAndThumbCodes) {
    Open();
    Lines(1000);
    const uint32_t v = static_cast<uint32_t>(VisibleLines());
    const uint32_t largest = 1000 - v;
    struct Case {
        const char* name;
        uint32_t from;
        WPARAM code;
        int position;
        uint32_t to;
    };
    const Case cases[] = {
        {"page down from 0", 0, SB_PAGEDOWN, 0, v},
        {"page down a page before the end", largest - v - 2, SB_PAGEDOWN, 0, largest - 2},
        {"page down near the end goes to the last page", largest - v + 2, SB_PAGEDOWN, 0, largest},
        {"page down on the last page does nothing", largest, SB_PAGEDOWN, 0, largest},
        {"page up from 10 goes to 0", 10, SB_PAGEUP, 0, 0},
        {"page up from 0 does nothing", 0, SB_PAGEUP, 0, 0},
        {"page up by V", 3 * v, SB_PAGEUP, 0, 2 * v},
        {"thumb position 50", 0, SB_THUMBPOSITION, 50, 50 * largest / 100},
        {"thumb position 0", 500, SB_THUMBPOSITION, 0, 0},
        {"thumb track moves the text live", 100, SB_THUMBTRACK, 70, 70 * largest / 100},
        {"SB_TOP is left to the default", 100, SB_TOP, 0, 100},
        {"SB_BOTTOM is left to the default", 100, SB_BOTTOM, 0, 100},
        {"codes above 8 do nothing", 100, 9, 0, 100},
    };
    for (const Case& c : cases) {
        SetTopLine(c.from);
        RepaintPane();
        Scroll(c.code, c.position);
        EXPECT_EQ(TopLine(), c.to) << c.name;
        ExpectRowsFrom(c.to, c.name);
    }
}

TEST_F(PaneTest, ALineScrollMovesThePictureAndDrawsOneLine) {
    Open();
    Lines(200);
    const int v = VisibleLines();
    SetTopLine(50);
    RepaintPane();
    Pump();
    const plat::Surface before = *headless::ClientSurface(hostRun().sPaneWnd);
    EXPECT_TRUE(ScrollPaneLineDown(FALSE));
    const plat::Surface& after = *headless::ClientSurface(hostRun().sPaneWnd);
    const int l = LineHeight();
    // Rows 1.. moved up by one line; the partial row below the last whole line is blank.
    for (int y = 0; y < (v - 1) * l; ++y)
        for (int x = 0; x < after.width; ++x) ASSERT_EQ(after.at(x, y), before.at(x, y + l)) << x << "," << y;
    EXPECT_TRUE(RowShows(v - 1, LineText(50 + v)));
    for (int y = v * l; y < after.height; ++y) ASSERT_EQ(after.at(0, y), 0xFFFFFFu);
    // Nothing is left to repaint afterwards.
    RECT update;
    EXPECT_FALSE(GetUpdateRect(hostRun().sPaneWnd, &update, FALSE));
    EXPECT_TRUE(ScrollPaneLineUp(FALSE));
    ExpectRowsFrom(50, "line up");
    // At the ends nothing moves.
    SetTopLine(200 - v);
    RepaintPane();
    EXPECT_FALSE(ScrollPaneLineDown(FALSE));
    EXPECT_EQ(TopLine(), static_cast<uint32_t>(200 - v));
    SetTopLine(0);
    RepaintPane();
    EXPECT_FALSE(ScrollPaneLineUp(FALSE));
}

TEST_F(PaneTest, AnUnfinishedLastLineIsRedrawnWhereItBelongs) {
    Open();
    Lines(3);
    // The stand-in ends every line; make the last one unfinished as a command may leave it.
    char* last = sOutput.lines[2];
    last[std::strlen(last) - 1] = '\0';
    InvalidateRect(hostRun().sPaneWnd, nullptr, TRUE);
    Pump();
    EXPECT_TRUE(RowShows(2, LineText(2)));
    EXPECT_TRUE(RowShows(3, ""));
}

TEST_F(PaneTest, GrowingThePanePastTheLargestTopLineShowsTheLastLines) {
    Open();
    Lines(60);
    const uint32_t top = pane().topLine;
    ASSERT_GT(top, 0u);
    RECT outer;
    GetWindowRect(hostRun().sMainWnd, &outer);
    headless::Resize(hostRun().sMainWnd, outer.right - outer.left, outer.bottom - outer.top + 300);
    Pump();
    const int v = VisibleLines();
    ASSERT_GT(static_cast<uint32_t>(v), 60 - top);
    // The top line keeps its value; the print range is moved back to end at the last line.
    EXPECT_EQ(pane().topLine, top);
    ExpectRowsFrom(60 - v, "after growing");
}

TEST_F(PaneTest, ShrinkingKeepsTheLastLineInViewWhenItWas) {
    Open();
    Lines(60);
    RECT outer;
    GetWindowRect(hostRun().sMainWnd, &outer);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    // At the end: after the shrink the last row still shows line 59, and the thumb is at the end.
    headless::Resize(hostRun().sMainWnd, width, height - 120);
    Pump();
    const uint32_t v = static_cast<uint32_t>(VisibleLines());
    EXPECT_EQ(TopLine(), 60 - v);
    EXPECT_EQ(Thumb(), 100);
    ExpectRowsFrom(60 - v, "shrunk at the end");
    // Scrolled back: the shrink keeps the top line.
    Scroll(SB_PAGEUP);
    const uint32_t top = TopLine();
    ASSERT_LT(top + v, 60u);
    headless::Resize(hostRun().sMainWnd, width, height - 200);
    Pump();
    EXPECT_EQ(TopLine(), top);
    ExpectRowsFrom(top, "shrunk while scrolled back");
}

TEST_F(PaneTest, PaintsOfTheMainWindowAndThePaneRedrawTheLines) {
    Open();
    Lines(40);
    const uint32_t top = TopLine();
    for (HWND wnd : {hostRun().sMainWnd, hostRun().sPaneWnd}) {
        ClearPane();  // the pixels go; the store keeps the lines
        ASSERT_TRUE(RowShows(0, ""));
        InvalidateRect(wnd, nullptr, TRUE);
        Pump();
        ExpectRowsFrom(top, wnd == hostRun().sMainWnd ? "main window paint" : "pane paint");
    }
}

TEST_F(PaneTest, AfterClsThePaneIsBlankAndPaintsDrawNothing) {
    Open();
    Lines(40);
    RunLine("cls");
    EXPECT_EQ(sOutput.count, 0u);
    EXPECT_EQ(Thumb(), 0);
    InvalidateRect(hostRun().sPaneWnd, nullptr, TRUE);
    Pump();
    const plat::Surface& s = *headless::ClientSurface(hostRun().sPaneWnd);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) ASSERT_EQ(s.at(x, y), 0xFFFFFFu);
}

TEST_F(PaneTest, OutputsPastLine32767And65535ScrollAndRepaint) {
    Open();
    Lines(70000);
    ASSERT_EQ(sOutput.count, 70000u);
    const uint32_t v = static_cast<uint32_t>(VisibleLines());
    const uint32_t largest = 70000 - v;
    EXPECT_EQ(TopLine(), largest);
    ExpectRowsFrom(largest, "the end of 70000 lines");
    for (uint32_t top : {32760u, 40000u, 65530u, largest}) {
        SetTopLine(top);
        InvalidateRect(hostRun().sPaneWnd, nullptr, TRUE);
        Pump();
        ExpectRowsFrom(top, "repaint past 32767");
    }
    DragThumbTo(50);
    EXPECT_EQ(TopLine(), 50 * largest / 100);
    ExpectRowsFrom(50 * largest / 100, "thumb at 50 of 70000 lines");
    SetTopLine(65535 - 1);
    RepaintPane();
    ClickScrollArrow(true);
    ClickScrollArrow(true);
    EXPECT_EQ(TopLine(), 65536u);
    ExpectRowsFrom(65536, "line down past 65535");
}

}  // namespace
