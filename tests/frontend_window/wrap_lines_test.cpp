// Display > Wrap Long Lines: the rows a line breaks into (by cells, a wide character whole), the
// menu item and its setting, and the pane by rows: drawing, scrolling, a stream copy that takes
// the stored text, a block by the rows shown, Find showing the match's row, and a resize that
// keeps the top line at the top.
#include "window_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "frontend/host/linestore.h"
#include "frontend/host/runner.h"
#include "frontend/host/state.h"
#include "frontend/window/console_window.h"
#include "frontend/window/find.h"
#include "frontend/window/prompt_line.h"
#include "frontend/window/text_size.h"
#include "frontend/window/selection.h"
#include "frontend/window/utf8_text.h"
#include "frontend/window/wrap_rows.h"

using namespace wintest;

namespace {

constexpr int kDisplayMenu = 2;
constexpr int kUtf8Item = 3;
constexpr int kWrapItem = 12;

class WrapLinesTest : public WindowTest {
public:
    void SetUp() override {
        WindowTest::SetUp();
        folder_ = MakeOwnFolder("wrap");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override {
        ClosePromptLine();
        SetWrapLongLines(FALSE);
        WindowTest::TearDown();
        std::filesystem::remove_all(folder_);
    }
    std::string File(const std::string& bytes) {
        const std::string path = folder_ + "/text.txt";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Profile() {
        std::ifstream in(ProfileFile());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The rows `text` breaks into at `width` cells.
    static std::vector<std::string> Rows(const std::string& text, uint32_t width) {
        std::vector<std::string> rows;
        std::size_t at = 0;
        do {
            const std::size_t end = WrapRowEnd(text.data(), text.size(), at, width);
            rows.push_back(text.substr(at, end - at));
            at = end;
        } while (at < text.size());
        EXPECT_EQ(WrapRowCount(text.data(), text.size(), width), rows.size()) << text;
        return rows;
    }
    // A line of `n` letters a..z over and over.
    static std::string Letters(std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
        return s;
    }
    void WrapOn() {
        Choose(kDisplayMenu, kWrapItem);
        ASSERT_TRUE(WrapLongLines());
    }
    void CtrlKey(char letter) { Key(static_cast<unsigned>(letter), headless::MOD_CTRL); }
    static int Width() { return static_cast<int>(WrapWidth()); }
    void Resize(int width, int height) {
        RECT r;
        GetWindowRect(hostRun().sMainWnd, &r);
        MoveWindow(hostRun().sMainWnd, r.left, r.top, width, height, TRUE);
        Pump();
    }

private:
    std::string folder_;
};

TEST_F(WrapLinesTest, ALineBreaksAtTheWidthByCellsAndAWideCharacterStaysWhole) {
    Open();
    Choose(kDisplayMenu, kUtf8Item);
    using Strings = std::vector<std::string>;
    const struct Case {
        std::string text;
        uint32_t width;
        Strings rows;
    } cases[] = {
        {"", 10, {""}},
        {"abcdefghij", 10, {"abcdefghij"}},
        {"abcdefghijklmnopqrstuvwxy", 10, {"abcdefghij", "klmnopqrst", "uvwxy"}},
        {"abcdefghijklmnopqrstuvwxy", 7, {"abcdefg", "hijklmn", "opqrstu", "vwxy"}},
        // A wide character that would cross the edge starts the next row.
        {"abcdefghi\xE6\x97\xA5x", 10, {"abcdefghi", "\xE6\x97\xA5x"}},
        {"abcdefgh\xE6\x97\xA5x", 10, {"abcdefgh\xE6\x97\xA5", "x"}},
        // A combining mark stays with its letter at the edge.
        {"abcdefghie\xCC\x81z", 10, {"abcdefghie\xCC\x81", "z"}},
        // A TAB is cut at the row's end; the next row has its own tab stops.
        {"ab\tcdefgh\tx", 5, {"ab\t", "cdefg", "h\t", "x"}},
        // Narrower than a wide character: it takes a row of its own.
        {"\xE6\x97\xA5\xE6\x9C\xAC", 1, {"\xE6\x97\xA5", "\xE6\x9C\xAC"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Rows(c.text, c.width), c.rows) << c.text << " at " << c.width;
    // Row starts agree with the rows.
    const std::string text = Letters(25);
    EXPECT_EQ(WrapRowStart(text.data(), text.size(), 2, 10), 20u);
    EXPECT_EQ(WrapRowStart(text.data(), text.size(), 5, 10), 25u);
}

TEST_F(WrapLinesTest, TheItemIsKeptInWinIniAndThePaneShowsTheRowsOrCutsTheLine) {
    const std::string path = File(Letters(300) + "\nend\n");
    Open();
    EXPECT_EQ(MenuLabel(consoleWindow().sDisplayMenu, kWrapItem), "&Wrap Long Lines");
    EXPECT_EQ(MenuState(consoleWindow().sDisplayMenu, IDM_WRAPLINES) & MF_CHECKED, 0u);
    RunLine("type " + path);
    const int w = Width();
    ASSERT_GT(w, 20);
    const std::string line = Letters(300);
    EXPECT_TRUE(RowShows(1, "end"));

    WrapOn();
    EXPECT_NE(MenuState(consoleWindow().sDisplayMenu, IDM_WRAPLINES) & MF_CHECKED, 0u);
    EXPECT_NE(Profile().find("WrapLongLines=1"), std::string::npos);
    const int rows = (300 + w - 1) / w;
    for (int r = 0; r < rows; ++r) EXPECT_TRUE(RowShows(r, line.substr(r * w, w))) << r;
    EXPECT_TRUE(RowShows(rows, "end"));
    EXPECT_EQ(sOutput.count, 2u);  // the store keeps its two lines

    // The next window opens wrapped; the item again turns it off and removes the setting.
    DestroyWindow(hostRun().sMainWnd);
    Pump();
    SetWrapLongLines(FALSE);
    Open();
    EXPECT_TRUE(WrapLongLines());
    EXPECT_NE(MenuState(consoleWindow().sDisplayMenu, IDM_WRAPLINES) & MF_CHECKED, 0u);
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_WRAPLINES, 0);
    EXPECT_FALSE(WrapLongLines());
    EXPECT_EQ(Profile().find("WrapLongLines"), std::string::npos);
}

// Output written while wrapping is on shows in rows once the command ends.
TEST_F(WrapLinesTest, ARunsOutputShowsInRowsAtItsEnd) {
    const std::string line = Letters(200);
    const std::string path = File(line + "\nend\n");
    Open();
    WrapOn();
    RunLine("type " + path);
    const int w = Width();
    for (int r = 0; r * w < 200; ++r) EXPECT_TRUE(RowShows(r, line.substr(static_cast<std::size_t>(r * w), w))) << r;
    EXPECT_TRUE(RowShows((200 + w - 1) / w, "end"));
}

TEST_F(WrapLinesTest, AStreamCopyTakesTheStoredTextAndABlockTheRowsShown) {
    const std::string line = Letters(200);
    const std::string path = File(line + "\nend\n");
    Open();
    RunLine("type " + path);
    WrapOn();
    const int w = Width();
    // From three cells before the first row's end to the second cell of the second row: one
    // piece of the stored line, no line end where it wrapped.
    Drag(w - 3, 0, 2, 1);
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_COPY, 0);
    EXPECT_EQ(ClipboardText(CF_OEMTEXT), line.substr(w - 3, 5) + "\r\n");
    // Across the end of the stored line: the line ends there only.
    ASSERT_EQ(200 / w, 2);  // three rows, then "end"
    Drag(10, 2, 2, 3);
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_COPY, 0);
    EXPECT_EQ(ClipboardText(CF_OEMTEXT), line.substr(2 * w + 10) + "\r\nen\r\n");

    // A block: the columns of each row shown, a line end after each row.
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
    Drag(1, 0, 4, 2);
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_COPY, 0);
    EXPECT_EQ(ClipboardText(CF_OEMTEXT),
              line.substr(1, 3) + "\r\n" + line.substr(w + 1, 3) + "\r\n" + line.substr(2 * w + 1, 3) + "\r\n");
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
}

TEST_F(WrapLinesTest, KeysScrollByRowsFindShowsTheRowAndAResizeKeepsTheTopLine) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += LineText(i) + "\n";
    const std::string longLine = Letters(400) + "NEEDLE" + Letters(400);
    text += longLine + "\n";
    for (int i = 0; i < 100; ++i) text += LineText(i) + "\n";
    const std::string path = File(text);
    Open();
    RunLine("type " + path);
    WrapOn();
    const int w = Width();

    // Find: the row that holds the match is in view and the match is marked in it.
    CtrlKey('F');
    headless::TypeText("NEEDLE");
    Key(VK_RETURN, headless::MOD_NONE, '\r');
    const int matchRow = 400 / w, matchCol = 400 % w;
    // The row above the match's shows the line's text before it (the match's own is marked).
    int shownAt = -1;
    for (int r = 1; r < VisibleLines() && shownAt < 0; ++r)
        if (RowShows(r - 1, longLine.substr(static_cast<std::size_t>((matchRow - 1) * w), w))) shownAt = r;
    ASSERT_GE(shownAt, 0);
    EXPECT_TRUE(CellInverted(matchCol, shownAt));
    EXPECT_TRUE(CellInverted(matchCol + 5, shownAt));
    EXPECT_FALSE(CellInverted(matchCol + 6, shownAt));
    EXPECT_FALSE(CellInverted(matchCol - 1, shownAt));
    ClosePromptLine();

    // Line by line down the long line's rows: the first row shows each next row.
    SetTopLine(100);
    RepaintPane();
    ASSERT_EQ(TopLine(), 100u);
    for (int r = 1; r < 3; ++r) {
        SendMessage(hostRun().sPaneWnd, WM_VSCROLL, SB_LINEDOWN, 0);
        Pump();
        EXPECT_EQ(TopLine(), 100u);
        EXPECT_EQ(pane().topRow, static_cast<uint32_t>(r));
        EXPECT_TRUE(RowShows(0, longLine.substr(static_cast<std::size_t>(r * w), w))) << r;
    }
    SendMessage(hostRun().sPaneWnd, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(pane().topRow, 1u);
    // The wheel: three rows a notch.
    SetTopLine(99);
    RepaintPane();
    headless::Wheel(hostRun().sPaneWnd, 10, 10, -1);
    Pump();
    EXPECT_EQ(TopLine(), 100u);
    EXPECT_EQ(pane().topRow, 2u);

    // The thumb goes by stored lines.
    SetTopLine(100);
    RepaintPane();
    const int position = GetScrollPos(hostRun().sPaneWnd, SB_VERT);
    EXPECT_EQ(static_cast<uint32_t>(position), 100u * static_cast<uint32_t>(pane().scrollSpan) / pane().maxTopLine);

    // A resize lays the rows out anew and keeps the line at the top at the top.
    SendMessage(hostRun().sPaneWnd, WM_VSCROLL, SB_LINEDOWN, 0);
    RECT r;
    GetWindowRect(hostRun().sMainWnd, &r);
    Resize((r.right - r.left) * 2 / 3, r.bottom - r.top);
    const int narrower = Width();
    ASSERT_LT(narrower, w);
    EXPECT_EQ(TopLine(), 100u);
    EXPECT_EQ(pane().topRow, 0u);
    EXPECT_TRUE(RowShows(0, longLine.substr(0, narrower)));
    EXPECT_TRUE(RowShows(1, longLine.substr(narrower, narrower)));
}

// A line of megabytes is wrapped to its end: its last rows show before the next line, and a
// copy there takes its last bytes.
TEST_F(WrapLinesTest, ALineOfMegabytesIsWrappedWhole) {
    const std::string line = Letters(3 * 1024 * 1024 + 17) + "TAIL";
    const std::string path = File(line + "\nend\n");
    Open();
    WrapOn();
    RunLine("type " + path);
    const int w = Width();
    const std::size_t rows = (line.size() + w - 1) / w;
    const int v = VisibleLines();
    ASSERT_GT(v, 3);
    // The last page: the line's last rows, then "end" on the last row.
    ASSERT_EQ(sOutput.count, 2u);
    ASSERT_EQ(sOutput.LineLength(0), line.size() + 1);
    EXPECT_EQ(pane().topLine, 0u);
    EXPECT_EQ(pane().topRow, rows + 1 - v);
    EXPECT_TRUE(RowShows(v - 1, "end"));
    EXPECT_TRUE(RowShows(v - 2, line.substr((rows - 1) * w)));
    EXPECT_TRUE(RowShows(v - 3, line.substr((rows - 2) * w, w)));
    const int tailCol = static_cast<int>((line.size() - 4) % w);
    Drag(tailCol, v - 2, 2, v - 1);
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_COPY, 0);
    EXPECT_EQ(ClipboardText(CF_OEMTEXT), "TAIL\r\nen\r\n");
    // A page up from there shows the rows above, as laid out from the line's start.
    SendMessage(hostRun().sPaneWnd, WM_VSCROLL, SB_PAGEUP, 0);
    Pump();
    EXPECT_EQ(pane().topRow, rows + 1 - 2 * v);
    EXPECT_TRUE(RowShows(0, line.substr((rows + 1 - 2 * v) * w, w)));
}

// In a store of one long line the thumb goes by its rows: it stands at the view's row, and a
// drag or a release of the thumb shows the row it stands for.
TEST_F(WrapLinesTest, TheThumbGoesThroughTheRowsOfAStoreOfOneLine) {
    Open();
    WrapOn();
    const int w = Width();
    const std::string line = Letters(static_cast<std::size_t>(400 * w));
    RunLine("type " + File(line + "\n"));
    const int v = VisibleLines();
    const uint32_t lastTop = static_cast<uint32_t>(400 - v);
    ASSERT_EQ(pane().maxTopRow, lastTop);
    const int span = pane().scrollSpan;
    EXPECT_EQ(GetScrollPos(hostRun().sPaneWnd, SB_VERT), span);

    // Released at the middle: the middle row, shown and the thumb standing there.
    SendMessage(hostRun().sPaneWnd, WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(span / 2, 0));
    Pump();
    EXPECT_NEAR(pane().topRow, lastTop / 2, 1);
    EXPECT_TRUE(RowShows(0, line.substr(pane().topRow * w, w)));
    EXPECT_NEAR(GetScrollPos(hostRun().sPaneWnd, SB_VERT), span / 2, 1);
    // A few rows up: the thumb follows.
    for (int i = 0; i < 3; ++i) SendMessage(hostRun().sPaneWnd, WM_VSCROLL, SB_PAGEUP, 0);
    const uint32_t row = pane().topRow;
    EXPECT_NEAR(GetScrollPos(hostRun().sPaneWnd, SB_VERT), static_cast<int>(row * span / lastTop), 1);
    // Dragged to a quarter: the text follows to a quarter of the rows.
    DragThumbTo(25);
    EXPECT_NEAR(pane().topRow, lastTop / 4, lastTop / 50);
    EXPECT_TRUE(RowShows(0, line.substr(pane().topRow * w, w)));
}

// What the command below saw of the pane while it ran, row by row.
struct SeenDuringRun {
    bool longLine = false;  // a line written in pieces shows on its rows at once
    bool tab = false;       // a TAB at a row's end starts the next row
    bool wide = false;      // a wide character that does not fit starts the next row
    bool lastRows = false;  // past the pane's height, the last rows follow the end
};
SeenDuringRun sSeen;
const WindowTest* sRunTest = nullptr;

void Written(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

int WrappedRunCommand(int, char**) {
    const int w = static_cast<int>(WrapWidth());
    const auto shows = [](int row, const std::string& text) {
        TextWindowFlush();
        return sRunTest->RowShows(row, text);
    };
    const std::string line = WrapLinesTest::Letters(static_cast<std::size_t>(2 * w + 5));
    Written(line.substr(0, static_cast<std::size_t>(w - 3)));
    Written(line.substr(static_cast<std::size_t>(w - 3)) + "\n");
    sSeen.longLine = shows(0, line.substr(0, w)) && shows(1, line.substr(w, w)) && shows(2, line.substr(2 * w));
    // Filled to its last cell, the row takes no TAB: the TAB goes to the next row's first stop.
    Written(WrapLinesTest::Letters(static_cast<std::size_t>(w)) + "\tx\n");
    sSeen.tab = shows(3, WrapLinesTest::Letters(static_cast<std::size_t>(w))) && shows(4, "        x");
    // A wide character one cell short of room.
    const std::string wide = std::string(static_cast<std::size_t>(w - 1), 'a') + "\xE6\x97\xA5" "b\n";
    Written(wide);
    sSeen.wide = shows(5, std::string(static_cast<std::size_t>(w - 1), 'a')) && shows(6, "\xE6\x97\xA5" "b");
    // Many long lines: the pane scrolls by rows, the last line's two rows at the bottom.
    const int v = sRunTest->VisibleLines();
    std::string last;
    for (int i = 0; i < v; ++i) {
        last = LineText(i) + WrapLinesTest::Letters(static_cast<std::size_t>(w));
        Written(last.substr(0, 7));
        Written(last.substr(7) + "\n");
    }
    sSeen.lastRows = shows(v - 2, last.substr(0, w)) && shows(v - 1, last.substr(w));
    return 0;
}

// Output written while wrapping is on shows in rows as it comes.
TEST_F(WrapLinesTest, ARunsOutputShowsInRowsAsItComes) {
    Open();
    Choose(kDisplayMenu, kUtf8Item);
    WrapOn();
    sRunTest = this;
    sSeen = {};
    exitCapture().sCommandMain = WrappedRunCommand;
    RunLine("rows");
    EXPECT_TRUE(sSeen.longLine);
    EXPECT_TRUE(sSeen.tab);
    EXPECT_TRUE(sSeen.wide);
    EXPECT_TRUE(sSeen.lastRows);
    // At the end the view is the last page in rows: what the run drew.
    const uint32_t line = pane().topLine, row = pane().topRow;
    RepaintPane();
    EXPECT_EQ(pane().topLine, line);
    EXPECT_EQ(pane().topRow, row);
    const int w = Width();
    const std::string last = LineText(VisibleLines() - 1) + Letters(static_cast<std::size_t>(w));
    EXPECT_TRUE(RowShows(VisibleLines() - 2, last.substr(0, w)));
}

// A selection held across a text-size change keeps its stored text: the rows are laid out anew
// at the new width, and the highlight and Copy follow the text.
TEST_F(WrapLinesTest, ASelectionKeepsItsTextAcrossATextSizeChange) {
    const std::string line = Letters(300);
    const std::string path = File(line + "\nend\n");
    Open();
    WrapOn();
    RunLine("type " + path);
    const int w = Width();
    Drag(w - 3, 0, 2, 1);  // the line's bytes [w - 3, w + 2)
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_TEXTLARGER, 0);
    Pump();
    const int narrower = Width();
    ASSERT_LT(narrower, w);
    const int from = w - 3, to = w + 2;
    const auto inverted = [narrower, this](int at) { return CellInverted(at % narrower, at / narrower); };
    EXPECT_TRUE(inverted(from));
    EXPECT_TRUE(inverted(to - 1));
    EXPECT_FALSE(inverted(from - 1));
    EXPECT_FALSE(inverted(to));
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_COPY, 0);
    EXPECT_EQ(ClipboardText(CF_OEMTEXT), line.substr(static_cast<std::size_t>(from), 5) + "\r\n");
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_TEXTNORMAL, 0);
}

// A Find match stays marked on its own text when the view goes far away and comes back (more
// stored lines than any count of rows walks).
TEST_F(WrapLinesTest, AFindMatchFarFromTheViewStaysOnItsText) {
    Open();
    WrapOn();
    const int w = Width();
    const std::string two(static_cast<std::size_t>(w + 5), 'x');  // two rows a line
    constexpr int kLines = 70000, kMatch = 69000;
    std::string text;
    text.reserve(static_cast<std::size_t>(kLines) * (two.size() + 8));
    for (int i = 0; i < kLines; ++i) text += two + (i == kMatch ? "NEEDLE\n" : "\n");
    RunLine("type " + File(text));
    CtrlKey('F');
    headless::TypeText("NEEDLE");
    Key(VK_RETURN, headless::MOD_NONE, '\r');
    ClosePromptLine();
    // Up to the first page and back to a few lines above the match.
    Key(VK_HOME, headless::MOD_CTRL);
    Pump();
    ASSERT_EQ(TopLine(), 0u);
    SetTopRow(kMatch - 3, 0);
    InvalidateRect(hostRun().sPaneWnd, nullptr, TRUE);
    Pump();
    // Lines kMatch - 3 to kMatch - 1 take rows 0 to 5; the match is on row 7 from cell 5.
    EXPECT_TRUE(CellInverted(5, 7));
    EXPECT_TRUE(CellInverted(10, 7));
    EXPECT_FALSE(CellInverted(4, 7));
    EXPECT_FALSE(CellInverted(11, 7));
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_COPY, 0);
    EXPECT_EQ(ClipboardText(CF_OEMTEXT), "NEEDLE\r\n");
}

// A drag held below the pane scrolls by rows and the end follows: Copy takes the stored text
// from the press to the row the pointer ends on.
TEST_F(WrapLinesTest, ADragBelowThePaneScrollsByRowsAndCopiesTheStoredText) {
    Open();
    WrapOn();
    const int w = Width();
    std::vector<std::string> lines;
    std::string text;
    for (int i = 0; i < 60; ++i) {
        std::string line = LineText(i);
        line += std::string(static_cast<std::size_t>(w + 5) - line.size(), '.');  // two rows
        lines.push_back(line);
        text += line + "\n";
    }
    RunLine("type " + File(text));
    SetTopLine(0);
    RepaintPane();
    const int v = VisibleLines();
    UseFakeClock(5000);
    Press(2, 1);
    // Below the pane, a little farther out or back each step: each scrolls a row or two, the
    // pointer on the last whole row.
    for (int step = 0; step < 4; ++step) {
        sFakeNow += 100;
        headless::MouseMove(hostRun().sPaneWnd, 4 * CharWidth() + 1, v * LineHeight() + LineHeight() + 2 + step % 2);
        Pump();
    }
    Release(4, v - 1);
    const uint64_t endRow = 2ull * pane().topLine + pane().topRow + static_cast<uint64_t>(v - 1);
    ASSERT_GT(pane().topLine, 0u);
    const std::size_t endLine = endRow / 2, endByte = (endRow % 2) * w + 4;
    std::string want = lines[0].substr(static_cast<std::size_t>(w + 2)) + "\r\n";
    for (std::size_t i = 1; i < endLine; ++i) want += lines[i] + "\r\n";
    want += lines[endLine].substr(0, endByte) + "\r\n";
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_COPY, 0);
    EXPECT_EQ(ClipboardText(CF_OEMTEXT), want);
}

// The program ends cleanly after a long line was shown wrapped (the store, cleared at the end,
// outlives the kept layouts).
TEST_F(WrapLinesTest, TheProgramEndsCleanlyAfterALongLineWasShownWrapped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Open();
    WrapOn();
    RunLine("type " + File(Letters(200000) + "\n"));
    ASSERT_GT(LineRows(0), 1000u);
    EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "");
}

}  // namespace
