// Selections made by dragging in the real window: the inverted highlight, Edit > Copy's
// clipboard bytes in stream and block mode, Block Mode with a selection, and long outputs.
#include "window_fixture.h"

#include <set>

using namespace wintest;

namespace {

using Cells = std::set<std::string>;

std::string Cell(int row, int col) { return std::to_string(row) + ":" + std::to_string(col); }

class SelectionTest : public WindowTest {
public:
    int Columns() const {
        RECT r;
        GetClientRect(sPaneWnd, &r);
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
        if (blockMode != (c.block ? 1 : 0)) SendMessage(sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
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
        EXPECT_EQ(markLastX, -1) << c.name;
    }
}

TEST_F(SelectionTest, BlockCopyOfShortLinesGivesOnlyTheirCharacters) {
    Open("ragged");
    SendMessage(sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
    Drag(2, 0, 8, 4);
    Copy();
    // "short", "", "a considerably longer line", "mid\tlength" (the TAB one column), "xy".
    EXPECT_EQ(ClipboardText(), Crlf({"ort", "", "consid", "d\tleng", ""}));
}

TEST_F(SelectionTest, UpwardBlockLeavesTheAnchorLineUnlitButCopiesIt) {
    Open("lines 10");
    SendMessage(sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
    Drag(8, 6, 3, 2);
    EXPECT_EQ(Shown(), Block(3, 8, 2, 5));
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
    SendMessage(sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
    Pump();
    EXPECT_EQ(Shown(), Block(2, 5, 3, 5));
    EXPECT_TRUE(CopyEnabled());  // Block Mode leaves Copy as it was
    SendMessage(sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
    Pump();
    EXPECT_EQ(Shown(), Stream(5, 3, 2, 5));
}

TEST_F(SelectionTest, RepaintsDrawTheSelectionAgainAndNothingWithoutOne) {
    Open("lines 10");
    InvalidateRect(sPaneWnd, nullptr, TRUE);
    Pump();
    EXPECT_TRUE(Shown().empty());
    Drag(1, 1, 4, 2);
    const Cells shown = Shown();
    for (HWND wnd : {sPaneWnd, sMainWnd}) {
        InvalidateRect(wnd, nullptr, TRUE);
        Pump();
        EXPECT_EQ(Shown(), shown);
    }
}

TEST_F(SelectionTest, ANewRunLeavesNoStrayHighlight) {
    Open("lines 10");
    Drag(1, 1, 4, 6);
    Lines(12);  // the pane is cleared; the selection is still set
    EXPECT_NE(markLastX, -1);
    // The next press elsewhere starts anew: only the new selection is lit.
    Drag(3, 8, 6, 8);
    EXPECT_EQ(Shown(), Stream(3, 8, 6, 8));
    Lines(12);
    Copy();
    EXPECT_TRUE(Shown().empty());
}

TEST_F(SelectionTest, ScrollingMovesTheHighlightWithTheText) {
    Open("lines 100");
    sOutput.SetTopLine(10);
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
    sOutput.SetTopLine(40000);
    RepaintPane();
    Press(5, 2);
    DragTo(6, 2);
    sOutput.SetTopLine(65530);
    RepaintPane();
    DragTo(3, 10);  // line 65540
    Release(3, 10);
    EXPECT_EQ(markFirstY, 40002 * LineHeight());
    EXPECT_EQ(markLastY, 65540 * LineHeight());
    // The anchor lies above the view: every row down to the end is lit.
    EXPECT_EQ(Shown(), Stream(0, 0, 3, 10));
    Copy();
    std::string want = LineText(40002).substr(5) + "\r\n";
    for (long line = 40003; line < 65540; ++line) want += LineText(line) + "\r\n";
    want += LineText(65540).substr(0, 3) + "\r\n";
    EXPECT_EQ(ClipboardText(), want);

    // A block around line 40,000, within the view.
    SendMessage(sMainWnd, WM_COMMAND, IDM_BLOCKMODE, 0);
    sOutput.SetTopLine(39998);
    RepaintPane();
    Drag(5, 1, 12, 4);
    EXPECT_EQ(Shown(), Block(5, 12, 1, 4));
    Copy();
    std::vector<std::string> pieces;
    for (long line = 39999; line <= 40002; ++line) pieces.push_back(LineText(line).substr(5, 7));
    EXPECT_EQ(ClipboardText(), Crlf(pieces));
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
