// Text window output: pieces and kinds, cursor moves, tab stops, scrolling at the last whole line.
#include "console_fixture.h"

using namespace consoletest;

namespace {

class TextWindowTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        TextWindowAttach(&sStdoutWindow, wnd);
        TextWindowSetHook(&sStdoutWindow, StdoutHook);
        ASSERT_GT(sStdoutWindow.charWidth, 0);
        ASSERT_GT(sStdoutWindow.lineHeight, 0);
    }
};

// Stacks whole lines of the given height from the top of the client area and returns the
// bottom of the last one that fits.
int BottomOfLastWholeLine(const RECT& client, int lineHeight) {
    int bottom = 0;
    while (bottom + lineHeight <= client.bottom) bottom += lineHeight;
    return bottom;
}

TEST_F(TextWindowTest, AttachReadsMetricsClientAndBottomLimit) {
    const TextWindow& tw = sStdoutWindow;
    RECT client;
    GetClientRect(wnd, &client);
    TEXTMETRIC tm{};
    HDC dc = GetDC(wnd);
    SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    GetTextMetrics(dc, &tm);
    ReleaseDC(wnd, dc);

    EXPECT_EQ(tw.hwnd, wnd);
    EXPECT_EQ(tw.font, GetStockObject(SYSTEM_FIXED_FONT));
    EXPECT_EQ(tw.charWidth, tm.tmAveCharWidth);
    EXPECT_EQ(tw.lineHeight, tm.tmHeight);
    EXPECT_TRUE(EqualRect(&tw.clientRect, &client));
    EXPECT_EQ(tw.bottomLimit, BottomOfLastWholeLine(client, tm.tmHeight));
    EXPECT_EQ(tw.bottomBand.top, tw.bottomLimit - tw.lineHeight);
    EXPECT_EQ(tw.bottomBand.bottom, client.bottom);
    EXPECT_EQ(tw.scrollPoint.x, 0);
    EXPECT_EQ(tw.scrollPoint.y, -tm.tmHeight);
    EXPECT_EQ(tw.x, 0);
    EXPECT_EQ(tw.y, 0);
    EXPECT_NE(tw.bkBrush, 0);
}

struct PieceCase {
    const char* name;
    std::string bytes;
    std::vector<Piece> pieces;  // record 1; text is checked with the offset
    int endColumn;              // x in character cells afterwards
    int endLine;                // y in lines afterwards
};

// Test names carry the case's name; this keeps GoogleTest from listing the bytes as well.
void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

const PieceCase kPieceCases[] = {
    {"TextCrLf", "abc\r\n", {{1, "abc", 0, 3, PIECE_TEXT}, {1, "", 5, 0, PIECE_NEWLINE}}, 0, 1},
    {"CrLfAlone", "\r\n", {{1, "", 0, 0, PIECE_TEXT}, {1, "", 2, 0, PIECE_NEWLINE}}, 0, 1},
    {"TabFirst", "\tX", {{1, "", 0, 0, PIECE_TAB}, {1, "X", 1, 1, PIECE_TEXT}}, 9, 0},
    {"TabInLine",
     "ab\tc\r\n",
     {{1, "ab", 0, 2, PIECE_TAB}, {1, "c", 3, 1, PIECE_TEXT}, {1, "", 6, 0, PIECE_NEWLINE}},
     0,
     1},
    {"EndsWithCr", "abc\r", {{1, "abc", 0, 3, PIECE_TEXT}}, 0, 0},
    {"NoLineEnd", "abcd", {{1, "abcd", 0, 4, PIECE_TEXT}}, 4, 0},
    {"ControlBytesAreGlyphs", "\x01\x1b\x7f", {{1, "\x01\x1b\x7f", 0, 3, PIECE_TEXT}}, 3, 0},
    // A zero byte is a glyph of its own: it keeps its cell and the run goes on after it.
    {"NulKeepsItsCell",
     std::string("a\0b\0\r\n", 6),
     {{1, std::string("a\0b\0", 4), 0, 4, PIECE_TEXT}, {1, "", 6, 0, PIECE_NEWLINE}},
     0,
     1},
    // An LF without CR ends the run as text and acts as CR LF: nothing is lost.
    {"BareLf",
     "ab\ncd",
     {{1, "ab", 0, 2, PIECE_TEXT}, {1, "", 3, 0, PIECE_NEWLINE}, {1, "cd", 3, 2, PIECE_TEXT}},
     2,
     1},
    {"BareLfAfterTab",
     "a\t\n",
     {{1, "a", 0, 1, PIECE_TAB}, {1, "", 2, 0, PIECE_TEXT}, {1, "", 3, 0, PIECE_NEWLINE}},
     0,
     1},
    {"TwoLines",
     "a\r\nb\r\n",
     {{1, "a", 0, 1, PIECE_TEXT},
      {1, "", 3, 0, PIECE_NEWLINE},
      {1, "b", 3, 1, PIECE_TEXT},
      {1, "", 6, 0, PIECE_NEWLINE}},
     0,
     2},
    {"ZeroBytes", "", {}, 0, 0},
};

class PieceTest : public TextWindowTest, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(PieceTest, HookGetsPiecesAndCursorMoves) {
    const PieceCase& c = GetParam();
    Write(&sStdoutWindow, c.bytes);
    EXPECT_EQ(gPieces, c.pieces);
    EXPECT_EQ(sStdoutWindow.x, c.endColumn * sStdoutWindow.charWidth);
    EXPECT_EQ(sStdoutWindow.y, c.endLine * sStdoutWindow.lineHeight);
}

INSTANTIATE_TEST_SUITE_P(Cases, PieceTest, ::testing::ValuesIn(kPieceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With rows wrapped the cursor goes on at the next row where a character does not fit: where it
// ends for writes measured in the window's cells across (w), and the pieces stay as written.
TEST_F(TextWindowTest, WrappedRowsGoOnAtTheNextRow) {
    TextWindowSetWrap(&sStdoutWindow, TRUE);
    const int w = sStdoutWindow.clientRect.right / sStdoutWindow.charWidth;
    const auto letters = [](int n) { return std::string(static_cast<std::size_t>(n), 'x'); };
    const struct Case {
        const char* name;
        std::vector<std::string> writes;
        int endColumn, endLine;
    } cases[] = {
        {"fills the row, no break yet", {letters(w)}, w, 0},
        {"one past the row", {letters(w + 1)}, 1, 1},
        {"across writes", {letters(w - 2), letters(5)}, 3, 1},
        {"three rows", {letters(2 * w + 4)}, 4, 2},
        {"a full row, then LF: no empty row", {letters(w) + "\n"}, 0, 1},
        {"a TAB on a full row starts the next", {letters(w) + "\t"}, 8, 1},
        {"a TAB on the last cell stops at the end", {letters(w - 1) + "\t"}, w, 0},
        {"CR goes to the row's start", {letters(w + 2) + "\r"}, 0, 1},
    };
    for (const Case& c : cases) {
        TextWindowClear(&sStdoutWindow);
        for (const std::string& bytes : c.writes) Write(&sStdoutWindow, bytes);
        EXPECT_EQ(sStdoutWindow.x, c.endColumn * sStdoutWindow.charWidth) << c.name;
        EXPECT_EQ(sStdoutWindow.y, c.endLine * sStdoutWindow.lineHeight) << c.name;
    }
    // The hook gets the text as it came, with no line end where it wrapped.
    TextWindowClear(&sStdoutWindow);
    gPieces.clear();
    Write(&sStdoutWindow, letters(w + 3));
    EXPECT_EQ(gPieces, (std::vector<Piece>{{1, letters(w + 3), 0, static_cast<WORD>(w + 3), PIECE_TEXT}}));
    // The second row's ink is drawn at the left edge.
    EXPECT_TRUE(HasInk(wnd, 0, sStdoutWindow.lineHeight, sStdoutWindow.charWidth, 2 * sStdoutWindow.lineHeight));
    EXPECT_FALSE(HasInk(wnd, 3 * sStdoutWindow.charWidth, sStdoutWindow.lineHeight, 4 * sStdoutWindow.charWidth,
                        2 * sStdoutWindow.lineHeight));
    TextWindowSetWrap(&sStdoutWindow, FALSE);
}

TEST_F(TextWindowTest, LfAtStartOfRequestAfterTextActsAsCrLf) {
    Write(&sStdoutWindow, "abc");
    gPieces.clear();
    Write(&sStdoutWindow, "\n");
    EXPECT_EQ(gPieces, (std::vector<Piece>{{1, "", 0, 0, PIECE_TEXT}, {1, "", 1, 0, PIECE_NEWLINE}}));
    EXPECT_EQ(sStdoutWindow.x, 0);
    EXPECT_EQ(sStdoutWindow.y, sStdoutWindow.lineHeight);
}

TEST_F(TextWindowTest, CrAndLfInSeparateRequestsMakeOneLineEnd) {
    Write(&sStdoutWindow, "ab\r");
    Write(&sStdoutWindow, "\n");
    ASSERT_EQ(gPieces.size(), 2u);
    EXPECT_EQ(gPieces[0].kind, PIECE_TEXT);
    EXPECT_EQ(gPieces[1].kind, PIECE_NEWLINE);
}

struct TabCase {
    int charWidth;
    int startX;
    int endX;
};

TEST_F(TextWindowTest, TabStopsEveryEightColumns) {
    const TabCase cases[] = {
        {8, 0, 64}, {8, 16, 64}, {8, 64, 128}, {8, 20, 68}, {8, 63, 71}, {10, 30, 80}, {7, 0, 56},
    };
    for (const TabCase& c : cases) {
        sStdoutWindow.charWidth = static_cast<WORD>(c.charWidth);
        sStdoutWindow.x = static_cast<int16_t>(c.startX);
        sStdoutWindow.y = 0;
        Write(&sStdoutWindow, "\t");
        EXPECT_EQ(sStdoutWindow.x, c.endX) << "width " << c.charWidth << " from " << c.startX;
    }
}

TEST_F(TextWindowTest, TextIsDrawnAtTheCursorAndLfIsNoGlyph) {
    const int cw = sStdoutWindow.charWidth, lh = sStdoutWindow.lineHeight;
    sStdoutWindow.x = static_cast<int16_t>(3 * cw);
    sStdoutWindow.y = static_cast<WORD>(2 * lh);
    Write(&sStdoutWindow, "XY\r\nZ");
    EXPECT_FALSE(HasInk(wnd, 0, 0, 598, 2 * lh));
    EXPECT_FALSE(HasInk(wnd, 0, 2 * lh, 3 * cw, 3 * lh));
    EXPECT_TRUE(HasInk(wnd, 3 * cw, 2 * lh, 4 * cw, 3 * lh));
    EXPECT_TRUE(HasInk(wnd, 4 * cw, 2 * lh, 5 * cw, 3 * lh));
    EXPECT_FALSE(HasInk(wnd, 5 * cw, 2 * lh, 598, 3 * lh));
    EXPECT_TRUE(HasInk(wnd, 0, 3 * lh, cw, 4 * lh));
    EXPECT_FALSE(HasInk(wnd, cw, 3 * lh, 598, 374));
}

TEST_F(TextWindowTest, AZeroByteIsDrawnAsTheFontsBlankCellForZero) {
    const int cw = sStdoutWindow.charWidth, lh = sStdoutWindow.lineHeight;
    Write(&sStdoutWindow, std::string("X\0Y", 3));
    EXPECT_TRUE(HasInk(wnd, 0, 0, cw, lh));
    EXPECT_FALSE(HasInk(wnd, cw, 0, 2 * cw, lh));
    EXPECT_TRUE(HasInk(wnd, 2 * cw, 0, 3 * cw, lh));
    EXPECT_EQ(sStdoutWindow.x, 3 * cw);
}

// In a UTF-8 font a run longer than the window is drawn in parts that end between characters:
// a line of wide characters shows every one of them up to the right edge, each over two cells.
TEST_F(TextWindowTest, AUtf8RunPastTheEdgeIsCutBetweenCharacters) {
    LOGFONT lf{};
    GetObject(GetStockObject(SYSTEM_FIXED_FONT), sizeof lf, &lf);
    lf.lfCharSet = UTF8_CHARSET;
    const HFONT font = CreateFontIndirect(&lf);
    TextWindowSetFont(&sStdoutWindow, font);
    const int cw = sStdoutWindow.charWidth, lh = sStdoutWindow.lineHeight;
    RECT client;
    GetClientRect(wnd, &client);
    std::string line;
    for (int i = 0; i < client.right / cw; ++i) line += "\xE2\x94\x80\xE6\x97\xA5";  // ─ 日: three cells
    Write(&sStdoutWindow, line);
    EXPECT_EQ(sStdoutWindow.x, TEXTWINDOW_MAX_X);
    auto row = [&] {
        const plat::Surface* s = headless::ClientSurface(wnd);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < lh; ++y) pixels.insert(pixels.end(), s->row(y), s->row(y) + client.right);
        return pixels;
    };
    const std::vector<uint32_t> written = row();
    // The same line drawn in one piece.
    TextWindowClear(&sStdoutWindow);
    const HDC dc = GetDC(wnd);
    SelectObject(dc, font);
    TextOut(dc, 0, 0, line.data(), static_cast<int>(line.size()));
    ReleaseDC(wnd, dc);
    EXPECT_TRUE(row() == written);
    EXPECT_TRUE(HasInk(wnd, 2 * cw, 0, 3 * cw, lh));  // the second half of the first 日
    TextWindowSetFont(&sStdoutWindow, static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT)));
    DeleteObject(font);
}

// A character cut by the end of a write is drawn whole when its last bytes come with the next
// one; the hook gets every byte as it came.
TEST_F(TextWindowTest, AUtf8CharacterCutBetweenWritesIsDrawnWhole) {
    LOGFONT lf{};
    GetObject(GetStockObject(SYSTEM_FIXED_FONT), sizeof lf, &lf);
    lf.lfCharSet = UTF8_CHARSET;
    const HFONT font = CreateFontIndirect(&lf);
    TextWindowSetFont(&sStdoutWindow, font);
    const int lh = sStdoutWindow.lineHeight;
    RECT client;
    GetClientRect(wnd, &client);
    auto row = [&] {
        const plat::Surface* s = headless::ClientSurface(wnd);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 2 * lh; ++y) pixels.insert(pixels.end(), s->row(y), s->row(y) + client.right);
        return pixels;
    };
    const std::string whole = "\xD0\x9A\xD0\xB0\xD0\xBA \xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB0 \xE6\x97\xA5\n";
    Write(&sStdoutWindow, whole);
    const std::vector<uint32_t> expected = row();
    for (const std::size_t cut : {1u, 9u, 10u, 14u, 15u, 16u}) {
        SCOPED_TRACE(cut);
        TextWindowClear(&sStdoutWindow);
        gPieces.clear();
        Write(&sStdoutWindow, whole.substr(0, cut));
        Write(&sStdoutWindow, whole.substr(cut));
        EXPECT_TRUE(row() == expected);
        std::string hooked;
        for (const Piece& p : gPieces) hooked += p.text;
        EXPECT_EQ(hooked, whole.substr(0, whole.size() - 1));
    }
    // A cut character whose last bytes never come shows its bytes as they are.
    TextWindowClear(&sStdoutWindow);
    Write(&sStdoutWindow, "a\xE6\x97");
    Write(&sStdoutWindow, "b\n");
    EXPECT_EQ(sStdoutWindow.x, 0);
    EXPECT_TRUE(HasInk(wnd, 3 * sStdoutWindow.charWidth, 0, 4 * sStdoutWindow.charWidth, lh));  // b after two bytes
    TextWindowSetFont(&sStdoutWindow, static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT)));
    DeleteObject(font);
}

TEST_F(TextWindowTest, ScrollsOneLineWhenTheCursorReachesBottomLimit) {
    TextWindow& tw = sStdoutWindow;
    const int lh = tw.lineHeight, cw = tw.charWidth, limit = tw.bottomLimit;
    // Fill every whole line with its own text, leaving the cursor at bottomLimit.
    std::string text;
    for (int line = 0; line < limit / lh; ++line) text += std::string(1 + line % 7, 'A' + line % 26) + "\r\n";
    Write(&tw, text);
    ASSERT_EQ(tw.y, limit);
    const std::vector<uint32_t> before = Block(wnd, 0, lh, 598, limit - lh);
    // A reference image of the run on line 0 of a fresh window.
    HWND ref = MakeWindow(598, 374);
    TextWindow refTw{};
    TextWindowAttach(&refTw, ref);
    TextWindowWrite(&refTw, "Q", 1);
    const std::vector<uint32_t> glyph = Block(ref, 0, 0, cw, lh);
    TextWindowRelease(&refTw);
    DestroyWindow(ref);

    gPieces.clear();
    Write(&tw, "Q");
    EXPECT_EQ(tw.y, limit - lh);
    EXPECT_EQ(gPieces, (std::vector<Piece>{{1, "Q", 0, 1, PIECE_TEXT}}));
    // Everything moved up one line; the run is on the last whole line and the band below it
    // (down to the client bottom) holds nothing else.
    EXPECT_EQ(Block(wnd, 0, 0, 598, limit - lh), before);
    EXPECT_EQ(Block(wnd, 0, limit - lh, cw, lh), glyph);
    EXPECT_FALSE(HasInk(wnd, cw, limit - lh, 598, 374));
    EXPECT_FALSE(HasInk(wnd, 0, limit, 598, 374));
    // The scroll was validated: no repaint of the window follows.
    RECT update;
    EXPECT_FALSE(GetUpdateRect(wnd, &update, FALSE));
}

TEST_F(TextWindowTest, AtMostOneScrollPerRun) {
    TextWindow& tw = sStdoutWindow;
    tw.y = static_cast<WORD>(tw.bottomLimit + 2 * tw.lineHeight);
    Write(&tw, "Q");
    EXPECT_EQ(tw.y, tw.bottomLimit + tw.lineHeight);
}

TEST_F(TextWindowTest, ClearFillsHomesAndValidates) {
    Write(&sStdoutWindow, "text\r\nmore");
    InvalidateRect(wnd, nullptr, TRUE);
    TextWindowClear(&sStdoutWindow);
    EXPECT_EQ(sStdoutWindow.x, 0);
    EXPECT_EQ(sStdoutWindow.y, 0);
    EXPECT_FALSE(HasInk(wnd, 0, 0, 598, 374));
    RECT update;
    EXPECT_FALSE(GetUpdateRect(wnd, &update, FALSE));
}

TEST_F(TextWindowTest, SetFontRecomputesMetricsButKeepsCursorAndClient) {
    TextWindow& tw = sStdoutWindow;
    tw.x = 40;
    tw.y = 32;
    const RECT client = tw.clientRect;
    const HFONT oem = static_cast<HFONT>(GetStockObject(OEM_FIXED_FONT));
    TextWindowSetFont(&tw, oem);
    TEXTMETRIC tm{};
    HDC dc = GetDC(wnd);
    SelectObject(dc, oem);
    GetTextMetrics(dc, &tm);
    ReleaseDC(wnd, dc);
    EXPECT_EQ(tw.font, oem);
    EXPECT_EQ(tw.charWidth, tm.tmAveCharWidth);
    EXPECT_EQ(tw.lineHeight, tm.tmHeight);
    EXPECT_EQ(tw.scrollPoint.y, -tm.tmHeight);
    EXPECT_EQ(tw.bottomLimit, BottomOfLastWholeLine(client, tm.tmHeight));
    EXPECT_EQ(tw.bottomBand.top, tw.bottomLimit - tm.tmHeight);
    EXPECT_EQ(tw.x, 40);
    EXPECT_EQ(tw.y, 32);
    EXPECT_TRUE(EqualRect(&tw.clientRect, &client));
}

TEST_F(TextWindowTest, ReleaseAndReattach) {
    TextWindow& tw = sStdoutWindow;
    Write(&tw, "abc\r\nde");
    const int16_t x = tw.x;
    const WORD y = tw.y;
    TextWindowSetFont(&tw, static_cast<HFONT>(GetStockObject(OEM_FIXED_FONT)));
    TextWindowRelease(&tw);
    EXPECT_EQ(TextWindowGetWindow(&tw), TEXTWINDOW_DETACHED);
    EXPECT_EQ(tw.savedHwnd, wnd);
    EXPECT_EQ(TextWindowGetHook(&tw), nullptr);
    EXPECT_EQ(tw.bkBrush, 0);
    // A second release keeps the window to return to.
    TextWindowRelease(&tw);
    EXPECT_EQ(tw.savedHwnd, wnd);

    // The same window again: the cursor stays, the font and hook are reset.
    TextWindowAttach(&tw, wnd);
    EXPECT_EQ(tw.x, x);
    EXPECT_EQ(tw.y, y);
    EXPECT_EQ(tw.savedHwnd, TEXTWINDOW_DETACHED);
    EXPECT_EQ(tw.font, GetStockObject(SYSTEM_FIXED_FONT));
    EXPECT_EQ(tw.hook, nullptr);

    // Another window starts at the top left.
    HWND other = MakeWindow(200, 100);
    TextWindowRelease(&tw);
    TextWindowAttach(&tw, other);
    EXPECT_EQ(tw.x, 0);
    EXPECT_EQ(tw.y, 0);
    EXPECT_EQ(tw.hwnd, other);
    TextWindowRelease(&tw);
    DestroyWindow(other);
}

}  // namespace

namespace {

// A hook that writes into its own text window once, as an error report from inside the
// capture would.
int16_t ReenteringHook(LPCSTR text, WORD length, WORD kind) {
    static bool inside = false;
    Record(1, text, length, kind);
    if (!inside && kind == PIECE_TAB) {
        inside = true;
        TextWindowWrite(&sStdoutWindow, "X", 1);
        inside = false;
    }
    return 1;
}

TEST_F(TextWindowTest, HookThatWritesToTheConsoleDoesNotBreakTheOuterWrite) {
    TextWindowSetHook(&sStdoutWindow, ReenteringHook);
    Write(&sStdoutWindow, "ab\tcd");
    const int lh = sStdoutWindow.lineHeight;
    HWND ref = MakeWindow(598, 374);
    TextWindow refTw{};
    TextWindowAttach(&refTw, ref);
    // The hook runs before the TAB moves the cursor.
    TextWindowWrite(&refTw, "abX\tcd", 6);
    EXPECT_EQ(Block(wnd, 0, 0, 598, lh), Block(ref, 0, 0, 598, lh));
    EXPECT_EQ(sStdoutWindow.x, refTw.x);
    TextWindowRelease(&refTw);
    DestroyWindow(ref);
}

}  // namespace

namespace {

// Line feeds that each come in a request of their own, as a program writing "\n" through an
// unbuffered stream hands them over, on the last whole line: each scrolls the window, the
// cursor stays on the last line and the text after them is seen there.
TEST_F(TextWindowTest, BareLineFeedsOnTheLastLineScroll) {
    TextWindow& tw = sStdoutWindow;
    const int lh = tw.lineHeight, cw = tw.charWidth, limit = tw.bottomLimit;
    tw.y = static_cast<WORD>(limit - lh);
    for (const char* piece : {"\n", "\n", "\n", "Q"}) Write(&tw, piece);
    EXPECT_EQ(tw.y, limit - lh);
    EXPECT_TRUE(HasInk(wnd, 0, limit - lh, cw, limit));
    // The CR that ended the last request still counts for an LF that opens the next one.
    gPieces.clear();
    Write(&tw, "\r");
    Write(&tw, "\n");
    EXPECT_EQ(gPieces, (std::vector<Piece>{{1, "", 0, 0, PIECE_TEXT}, {1, "", 1, 0, PIECE_NEWLINE}}));
}

// A run longer than the 16-bit cursor can count: nothing more of its line is drawn past the
// right edge, and text after it on the same line is not drawn over its start.
TEST_F(TextWindowTest, LongRunsStopAtTheRightEdge) {
    TextWindow& tw = sStdoutWindow;
    const int lh = tw.lineHeight;
    HWND ref = MakeWindow(598, 374);
    TextWindow refTw{};
    TextWindowAttach(&refTw, ref);
    const std::string fill(600 / tw.charWidth + 1, 'B');
    TextWindowWrite(&refTw, fill.data(), static_cast<WORD>(fill.size()));
    const std::vector<uint32_t> expected = Block(ref, 0, 0, 598, lh);
    TextWindowRelease(&refTw);
    DestroyWindow(ref);

    for (int length : {100, 4100, 8200, 65000}) {
        SCOPED_TRACE(length);
        TextWindowClear(&tw);
        Write(&tw, std::string(length, 'B'));
        EXPECT_GE(tw.x, tw.clientRect.right);
        Write(&tw, "ZZ\tZ");
        EXPECT_GE(tw.x, tw.clientRect.right);
        EXPECT_EQ(Block(wnd, 0, 0, 598, lh), expected);
        Write(&tw, "\r\nQ");
        EXPECT_EQ(tw.x, tw.charWidth);
        EXPECT_EQ(tw.y, lh);
    }
}

}  // namespace

namespace {

// A write of many lines at once leaves the same picture, cursor and pieces as the same bytes
// written one at a time: the lines that scroll out within the write are not drawn, but nothing
// that stays is drawn differently. So do blocks of them written while the drawing stays held
// from one write to the next, once it is drawn.
struct OneWriteCase {
    const char* name;
    std::string bytes;
    int startRow;      // the cursor's line before the write (-1: a place between lines)
    int hookWritesAt;  // the hook writes "!" at the top left on this line feed (0: never)
    bool wrap = false;  // long lines go on in the next rows
};

void PrintTo(const OneWriteCase& c, std::ostream* os) { *os << c.name; }

std::string Numbered(int from, int count, const char* suffix) {
    std::string out;
    for (int i = from; i < from + count; ++i) out += "line " + std::to_string(i) + suffix;
    return out;
}

// Lines of every length round the window's row (74 cells in a 598-pixel window of 8-pixel
// cells), numbered, many times the window's height of them.
std::string WrappedLines() {
    std::string out;
    const int lengths[] = {0, 5, 73, 74, 75, 147, 148, 149, 300};
    for (int i = 0; i < 120; ++i) {
        std::string line = std::to_string(i) + ":";
        line.resize(static_cast<std::size_t>(std::max<int>(lengths[i % 9], static_cast<int>(line.size()))), 'a' + i % 26);
        if (lengths[i % 9] == 0) line.clear();
        out += line + "\r\n";
    }
    return out;
}

std::vector<OneWriteCase> OneWriteCases() {
    const std::string wide(90, 'W');
    return {
        {"a few lines that fit", Numbered(0, 5, "\r\n"), 0, 0},
        {"many more lines than the window holds", Numbered(0, 3000, "\r\n"), 0, 0},
        {"lines that start on the last row", Numbered(0, 60, "\r\n"), 22, 0},
        {"tabs, overdrawn text, empty and wide lines, bare line feeds",
         "a\tb\tc\r\n" + Numbered(0, 30, "\r\n") + "abcdef\rXY\r\n\r\n\r\n" + wide + "\r\n" + "x\ny\nz\n" +
             Numbered(30, 30, "\r\n") + "tail",
         3, 0},
        {"a cursor between lines", Numbered(0, 40, "\r\n"), -1, 0},
        {"a hook that writes while the lines scroll", Numbered(0, 80, "\r\n"), 0, 50},
        {"wrapped lines: empty, a row exactly, a cell more, several rows", WrappedLines(), 0, 0, true},
        {"wrapped lines from a place in a row", "abc" + WrappedLines(), 4, 0, true},
        // The rows of the few lines that scroll out decide where the rest are drawn.
        {"a few more lines of three rows than the window holds", Numbered(0, 26, std::string(150, 'r').append("\r\n").c_str()), 0, 0, true},
        {"wrapped lines with a hook that writes", WrappedLines(), 2, 90, true},
    };
}

int sHookLineFeeds = 0;
int sHookWritesAt = 0;
int16_t CountingHook(LPCSTR text, WORD length, WORD kind) {
    StdoutHook(text, length, kind);
    if (kind == PIECE_NEWLINE && ++sHookLineFeeds == sHookWritesAt) {
        sStderrWindow.x = 0;
        sStderrWindow.y = 0;
        TextWindowWrite(&sStderrWindow, "!", 1);
    }
    return 1;
}

// The lines hook as the store's: each line's pieces to the output hook.
int16_t CountingLines(LPCSTR text, WORD length) {
    LPCSTR const end = text + length;
    while (text < end) {
        LPCSTR cr = static_cast<LPCSTR>(std::memchr(text, '\r', static_cast<std::size_t>(end - text)));
        CountingHook(text, static_cast<WORD>(cr - text), PIECE_TEXT);
        CountingHook(cr + 2, 0, PIECE_NEWLINE);
        text = cr + 2;
    }
    return 1;
}

class OneWriteTest : public TextWindowTest, public ::testing::WithParamInterface<OneWriteCase> {};

TEST_P(OneWriteTest, DrawsWhatWritingEachByteDraws) {
    const OneWriteCase& c = GetParam();
    HWND ref = MakeWindow(598, 374);
    struct Result {
        std::vector<uint32_t> pixels;
        int16_t x;
        WORD y;
        std::vector<std::string> pieces;
    };
    enum Way { WHOLE, BYTES, HELD_BLOCKS };
    auto run = [&](HWND target, Way way) {
        TextWindow& tw = sStdoutWindow;
        TextWindowAttach(&tw, target);
        TextWindowAttach(&sStderrWindow, target);
        TextWindowSetHook(&tw, CountingHook);
        // The lines that scroll out within one write go to the lines hook at once.
        TextWindowSetLinesHook(&tw, CountingLines);
        TextWindowSetWrap(&tw, c.wrap ? TRUE : FALSE);
        // Something on the screen before the write, which the scrolls move.
        TextWindowWrite(&tw, "before\r\n", 8);
        tw.x = 0;
        tw.y = static_cast<WORD>(c.startRow >= 0 ? c.startRow * tw.lineHeight : tw.lineHeight / 2);
        gPieces.clear();
        sHookLineFeeds = 0;
        sHookWritesAt = c.hookWritesAt;
        if (way == WHOLE) {
            TextWindowWrite(&tw, c.bytes.data(), static_cast<WORD>(c.bytes.size()));
        } else if (way == BYTES) {
            for (const char ch : c.bytes) TextWindowWrite(&tw, &ch, 1);
        } else {
            // Blocks of a stream whose drawing stays held from write to write; each block's
            // buffer is overwritten once written, as a caller's would be.
            TextWindowHoldWrites(TRUE);
            std::string block;
            for (std::size_t at = 0; at < c.bytes.size(); at += 700) {
                block = c.bytes.substr(at, 700);
                TextWindowWrite(&tw, block.data(), static_cast<WORD>(block.size()));
                block.assign(block.size(), '#');
            }
            TextWindowFlush();
            TextWindowHoldWrites(FALSE);
        }
        Result r{Block(target, 0, 0, 598, 374), tw.x, tw.y, {}};
        // Byte by byte the pieces come cut up; joined by kind they must say the same.
        std::string text;
        for (const Piece& p : gPieces) {
            text += p.text;
            if (p.kind != PIECE_TEXT) {
                r.pieces.push_back(text + (p.kind == PIECE_TAB ? "<tab>" : "<lf>"));
                text.clear();
            }
        }
        r.pieces.push_back(text);
        TextWindowSetWrap(&tw, FALSE);
        TextWindowRelease(&sStderrWindow);
        TextWindowRelease(&tw);
        return r;
    };
    const Result whole = run(wnd, WHOLE);
    const Result bytes = run(ref, BYTES);
    EXPECT_EQ(whole.x, bytes.x);
    EXPECT_EQ(whole.y, bytes.y);
    EXPECT_EQ(whole.pieces, bytes.pieces);
    EXPECT_TRUE(whole.pixels == bytes.pixels) << "the pictures differ";
    const Result held = run(wnd, HELD_BLOCKS);
    EXPECT_EQ(held.x, bytes.x);
    EXPECT_EQ(held.y, bytes.y);
    EXPECT_TRUE(held.pixels == bytes.pixels) << "the pictures differ when the drawing is held from write to write";
    DestroyWindow(ref);
}

INSTANTIATE_TEST_SUITE_P(Cases, OneWriteTest, ::testing::ValuesIn(OneWriteCases()),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
