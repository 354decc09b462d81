// Selections made by dragging in the real window: the inverted highlight, Edit > Copy's
// clipboard bytes in stream and block mode, Block Mode with a selection, and long outputs.
#include "window_fixture.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include "frontend/window/selection.h"
#include "frontend/host/state.h"
#include "frontend/window/pane.h"

#include <stdlib.h>

using namespace wintest;

namespace {

using Cells = std::set<std::string>;

std::string Cell(int row, int col) { return std::to_string(row) + ":" + std::to_string(col); }

class SelectionTest : public WindowTest {
public:
    int Columns() const {
        RECT r;
        GetClientRect(hostRun().sPaneWnd, &r);
        return r.right / CharWidth();
    }
    Cells Shown() const {
        const std::vector<std::string> v = InvertedCells(VisibleLines(), Columns());
        return Cells(v.begin(), v.end());
    }
    // Stream highlight between two cells in reading order, the later one excluded.
    Cells Stream(int c0, int r0, int c1, int r1) const {
        if (r1 < r0 || (r1 == r0 && c1 < c0)) {
            std::swap(c0, c1);
            std::swap(r0, r1);
        }
        Cells out;
        for (int r = r0; r <= r1; ++r)
            for (int c = r == r0 ? c0 : 0; c < (r == r1 ? c1 : Columns()); ++c) out.insert(Cell(r, c));
        return out;
    }
    Cells Block(int c0, int c1, int rowFrom, int rowTo) const {
        Cells out;
        for (int r = rowFrom; r <= rowTo; ++r)
            for (int c = std::min(c0, c1); c < std::max(c0, c1); ++c) out.insert(Cell(r, c));
        return out;
    }
    // Edit > Copy with the mouse.
    void Copy() { Choose(1, 0); }
};

std::string Crlf(const std::vector<std::string>& pieces) {
    std::string out;
    for (const std::string& p : pieces) out += p + "\r\n";
    return out;
}

TEST_F(SelectionTest, DragsHighlightAndCopyInStreamAndBlockMode) {
    struct Case {
        const char* name;
        bool block;
        int c0, r0, c1, r1;
        std::string clipboard;
    };
    const std::string l3 = LineText(3), l4 = LineText(4), l5 = LineText(5);
    const Case cases[] = {
        {"stream, line 3 column 5 to line 5 column 2", false, 5, 3, 2, 5,
         Crlf({l3.substr(5), l4, l5.substr(0, 2)})},
        {"stream dragged upward", false, 2, 5, 5, 3, Crlf({l3.substr(5), l4, l5.substr(0, 2)})},
        {"stream on one line", false, 9, 4, 3, 4, Crlf({l4.substr(3, 6)})},
        {"stream to the next line", false, 30, 3, 4, 4, Crlf({l3.substr(30), l4.substr(0, 4)})},
        {"block, the same points", true, 5, 3, 2, 5, Crlf({l3.substr(2, 3), l4.substr(2, 3), l5.substr(2, 3)})},
        {"block with both points in one column", true, 6, 2, 6, 4, Crlf({"", "", ""})},
        {"block past the ends of the lines", true, 36, 1, 45, 2, Crlf({LineText(1).substr(36), LineText(2).substr(36)})},
    };
    Open("lines 10");
    for (const Case& c : cases) {
        if (toggles().blockMode != (c.block ? 1 : 0)) SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
        Drag(c.c0, c.r0, c.c1, c.r1);
        const Cells want = c.block ? Block(c.c0, c.c1, std::min(c.r0, c.r1), std::max(c.r0, c.r1))
                                   : Stream(c.c0, c.r0, c.c1, c.r1);
        EXPECT_EQ(Shown(), want) << c.name;
        EXPECT_TRUE(CopyEnabled()) << c.name;
        Copy();
        EXPECT_EQ(ClipboardText(), c.clipboard) << c.name;
        // Copy takes the highlight away and grays itself.
        EXPECT_TRUE(Shown().empty()) << c.name;
        EXPECT_FALSE(CopyEnabled()) << c.name;
        EXPECT_EQ(selection().markLastX, -1) << c.name;
    }
}

TEST_F(SelectionTest, BlockCopyOfShortLinesGivesOnlyTheirCharacters) {
    Open("ragged");
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
    Drag(2, 0, 8, 4);
    Copy();
    // "short", "", "a considerably longer line", "mid\tlength" (the TAB drawn over columns 3
    // to 7, so that "leng" lies beyond column 8), "xy".
    EXPECT_EQ(ClipboardText(), Crlf({"ort", "", "consid", "d\t", ""}));
}

TEST_F(SelectionTest, UpwardBlockLightsTheAnchorLineThatCopyTakes) {
    Open("lines 10");
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
    Drag(8, 6, 3, 2);
    EXPECT_EQ(Shown(), Block(3, 8, 2, 6));
    Copy();
    std::vector<std::string> pieces;
    for (int line = 2; line <= 6; ++line) pieces.push_back(LineText(line).substr(3, 5));
    EXPECT_EQ(ClipboardText(), Crlf(pieces));
}

TEST_F(SelectionTest, DraggingBelowTheLastLineCopiesToItsEnd) {
    Open("lines 4");
    Drag(7, 1, 3, 9);
    Copy();
    EXPECT_EQ(ClipboardText(), Crlf({LineText(1).substr(7), LineText(2), LineText(3)}));
    // Both points below the output: nothing is copied, the clipboard keeps what it had.
    Drag(2, 6, 5, 8);
    Copy();
    EXPECT_EQ(ClipboardText(), Crlf({LineText(1).substr(7), LineText(2), LineText(3)}));
}

TEST_F(SelectionTest, BlockModeRedrawsTheSelectionInTheOtherShape) {
    Open("lines 10");
    Drag(5, 3, 2, 5);
    ASSERT_EQ(Shown(), Stream(5, 3, 2, 5));
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
    Pump();
    EXPECT_EQ(Shown(), Block(2, 5, 3, 5));
    EXPECT_TRUE(CopyEnabled());  // Block Mode leaves Copy as it was
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
    Pump();
    EXPECT_EQ(Shown(), Stream(5, 3, 2, 5));
}

TEST_F(SelectionTest, RepaintsDrawTheSelectionAgainAndNothingWithoutOne) {
    Open("lines 10");
    InvalidateRect(hostRun().sPaneWnd, nullptr, TRUE);
    Pump();
    EXPECT_TRUE(Shown().empty());
    Drag(1, 1, 4, 2);
    const Cells shown = Shown();
    for (HWND wnd : {hostRun().sPaneWnd, hostRun().sMainWnd}) {
        InvalidateRect(wnd, nullptr, TRUE);
        Pump();
        EXPECT_EQ(Shown(), shown);
    }
}

TEST_F(SelectionTest, ARunForgetsTheSelectionAndGraysCopy) {
    Open("lines 10");
    for (const char* line : {"lines 12", "cls", "dir"}) {
        Lines(10);
        Drag(1, 1, 4, 6);
        ASSERT_TRUE(CopyEnabled()) << line;
        RunLine(line);  // the output the selection was made on is gone
        EXPECT_EQ(selection().markLastX, -1) << line;
        EXPECT_FALSE(CopyEnabled()) << line;
        EXPECT_TRUE(Shown().empty()) << line;
    }
    // The next drag starts anew: only the new selection is lit, and Copy takes it.
    Lines(12);
    Drag(3, 8, 6, 8);
    EXPECT_EQ(Shown(), Stream(3, 8, 6, 8));
    Copy();
    EXPECT_EQ(ClipboardText(), Crlf({LineText(8).substr(3, 3)}));
    EXPECT_TRUE(Shown().empty());
}

TEST_F(SelectionTest, ScrollingMovesTheHighlightWithTheText) {
    Open("lines 100");
    SetTopLine(10);
    RepaintPane();
    Drag(2, 4, 6, 4);  // line 14
    ClickScrollArrow(true);
    EXPECT_EQ(Shown(), Stream(2, 3, 6, 3));
    ClickScrollArrow(false);
    ClickScrollArrow(false);
    EXPECT_EQ(Shown(), Stream(2, 5, 6, 5));
    ClickTrack(true);  // a page: line 14 is off the pane
    EXPECT_TRUE(Shown().empty());
    ClickTrack(false);
    EXPECT_EQ(Shown(), Stream(2, 5, 6, 5));
}

TEST_F(SelectionTest, SelectionsAndCopiesPastLine40000And65536) {
    Open("lines 70000");
    // Anchor on line 40002, then the view jumps to line 65530 while the button is held.
    SetTopLine(40000);
    RepaintPane();
    Press(5, 2);
    DragTo(6, 2);
    SetTopLine(65530);
    RepaintPane();
    DragTo(3, 10);  // line 65540
    Release(3, 10);
    EXPECT_EQ(selection().markFirstY, 40002 * LineHeight());
    EXPECT_EQ(selection().markLastY, 65540 * LineHeight());
    // The anchor lies above the view: every row down to the end is lit.
    EXPECT_EQ(Shown(), Stream(0, 0, 3, 10));
    Copy();
    std::string want = LineText(40002).substr(5) + "\r\n";
    for (long line = 40003; line < 65540; ++line) want += LineText(line) + "\r\n";
    want += LineText(65540).substr(0, 3) + "\r\n";
    EXPECT_EQ(ClipboardText(), want);

    // A block around line 40,000, within the view.
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
    SetTopLine(39998);
    RepaintPane();
    Drag(5, 1, 12, 4);
    EXPECT_EQ(Shown(), Block(5, 12, 1, 4));
    Copy();
    std::vector<std::string> pieces;
    for (long line = 39999; line <= 40002; ++line) pieces.push_back(LineText(line).substr(5, 7));
    EXPECT_EQ(ClipboardText(), Crlf(pieces));
}

TEST_F(SelectionTest, ATabIsCopiedWhenTheSelectionCoversAnyOfItsCells) {
    // "a\tb\tc\td" is drawn a, a TAB over columns 1-7, b at 8, 9-15, c at 16, 17-23, d at 24.
    struct Case {
        const char* name;
        bool block;
        int c0, r0, c1, r1;
        std::string clipboard;
    };
    const Case cases[] = {
        {"the cells of \"c       d\"", false, 16, 0, 25, 0, "c\td"},
        {"from inside a TAB to b", false, 3, 0, 9, 0, "\tb"},
        {"from inside a TAB to below the output", false, 20, 0, 2, 3, "\td"},
        {"a block inside one TAB", true, 2, 0, 5, 0, "\t"},
        {"a block from the last TAB's middle on", true, 21, 0, 30, 0, "\td"},
        {"a block of no width in a TAB", true, 4, 0, 4, 0, ""},
    };
    Open("tabs");
    ASSERT_TRUE(RowShows(0, "a       b       c       d"));
    for (const Case& c : cases) {
        if (toggles().blockMode != (c.block ? 1 : 0)) SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
        Drag(c.c0, c.r0, c.c1, c.r1);
        if (c.clipboard.empty()) {
            EXPECT_FALSE(CopyEnabled()) << c.name;
            continue;
        }
        Copy();
        EXPECT_EQ(ClipboardText(), c.clipboard + "\r\n") << c.name;
    }
}

TEST_F(SelectionTest, CopiesHoldTheCharactersShownInEachDisplayMode) {
    // kHighBytes as the ANSI set and as code page 437 show them.
    const std::string ansi = "\u00B0\u00B1\u00B2\u00DB\u00C9\u00CD\u00BB";
    const std::string oem = "\u2591\u2592\u2593\u2588\u2554\u2550\u2557";
    struct Case {
        const char* name;
        WPARAM mode;
        UINT format;
        std::string host;
    };
    const Case cases[] = {
        {"ANSI", IDM_ANSI, CF_TEXT, ansi},
        {"Courier", IDM_COURIER, CF_TEXT, ansi},
        {"OEM", IDM_OEM, CF_OEMTEXT, oem},
    };
    Open("high");
    for (const Case& c : cases) {
        SendMessage(hostRun().sMainWnd, WM_COMMAND, c.mode, 0);
        RunLine("high");
        Drag(0, 0, 7, 0);
        Copy();
        EXPECT_EQ(ClipboardText(c.format), std::string(kHighBytes) + "\r\n") << c.name;
        EXPECT_EQ(headless::HostClipboard(), c.host + "\n") << c.name;
        // Redirect to Clipboard copies in the same format.
        SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_REDIRECT, 0);
        headless::SetHostClipboard("");
        RunLine("high");
        SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_REDIRECT, 0);
        EXPECT_EQ(ClipboardText(c.format), std::string(kHighBytes) + "\r\n") << c.name << ", redirected";
        EXPECT_EQ(headless::HostClipboard(), c.host + "\n") << c.name << ", redirected";
    }
}

TEST_F(SelectionTest, AZeroByteKeepsItsCellIsRedrawnAndIsCopiedAsABlank) {
    using namespace std::string_literals;
    // The file lies in a folder of the test's own: builds testing at once share the temporary folder.
    std::string folder = ::testing::TempDir() + "vork-zero-byte-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const struct Removal {
        std::string folder;
        ~Removal() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } removal{folder};
    const std::string path = folder + "/zero_byte.txt";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(kZeroByteText, 1, sizeof kZeroByteText - 2, f);  // "line3" without its line feed
    std::fclose(f);
    for (const std::string& line : {"zero"s, "type " + path}) {
        Open(line.c_str());
        const std::string first = "line2 before\0after"s;
        // Drawn as it came, drawn again by a repaint, and copied with a blank for the zero.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_TRUE(RowShows(0, first)) << line << ", pass " << pass;
            EXPECT_TRUE(RowShows(1, "line3")) << line << ", pass " << pass;
            InvalidateRect(hostRun().sPaneWnd, nullptr, TRUE);
            Pump();
        }
        ASSERT_EQ(sOutput.count, 2u) << line;
        EXPECT_EQ(std::string(sOutput.lines[0], sOutput.LineLength(0)), first + "\n") << line;
        Drag(6, 0, 3, 1);
        Copy();
        EXPECT_EQ(ClipboardText(), "before after\r\nlin\r\n") << line;
        // The same in the UTF-8 mode, whose copy takes the stored text as it is.
        SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_UTF8, 0);
        Drag(6, 0, 3, 1);
        Copy();
        EXPECT_EQ(ClipboardText(CF_UTF8TEXT), "before after\r\nlin\r\n") << line << ", UTF-8";
        SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_OEM, 0);
        if (line == "zero") {
            // Redirect to Clipboard copies the whole run with the same blank (the output of a
            // built-in such as type is never copied).
            SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_REDIRECT, 0);
            RunLine(line);
            SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_REDIRECT, 0);
            EXPECT_EQ(ClipboardText(), "line2 before after\r\nline3\r\n") << "redirected";
        }
        DestroyWindow(hostRun().sMainWnd);
        TearDown();
        SetUp();
    }
}

TEST_F(SelectionTest, CopyByKeyboardAndTheHostClipboard) {
    Open("lines 10");
    Drag(0, 2, 4, 3);
    Key('E', headless::MOD_ALT, 'e');
    Key('C', headless::MOD_NONE, 'c');
    EXPECT_EQ(ClipboardText(), Crlf({LineText(2), LineText(3).substr(0, 4)}));
    EXPECT_EQ(headless::HostClipboard(), LineText(2) + "\n" + LineText(3).substr(0, 4) + "\n");
}

}  // namespace
