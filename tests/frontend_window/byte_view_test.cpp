// Edit > View Bytes (F4) after a comparison in the window: where it opens, its rows as drawn
// and inverted, the keys (next, previous, go to, rows and pages), Copy, the way back to the
// output at the same place, and files that cannot be read; and the row text itself.
#include "window_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "compare/tessarin.h"
#include "frontend/host/linestore.h"
#include "frontend/host/runner.h"
#include "frontend/host/state.h"
#include "frontend/window/byte_view.h"
#include "frontend/window/console_window.h"
#include "frontend/window/pane.h"
#include "frontend/window/prompt_line.h"

using namespace wintest;

namespace {

class ByteViewTest : public WindowTest {
public:
    void SetUp() override {
        WindowTest::SetUp();
        exitCapture().sCommandMain = tessarin::main;
        folder_ = MakeOwnFolder("bytes");
        ASSERT_FALSE(folder_.empty());
        // 0x300 bytes; the check file differs at 0x12, 0x13 and 0x1F3, and is 4 bytes longer.
        std::string m(0x300, '\0'), c;
        for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<char>('A' + i % 26);
        c = m + "tail";
        c[0x12] = 'x', c[0x13] = 'y', c[0x1F3] = '\x01';
        Write("m.bin", m);
        Write("c.bin", c);
    }
    void TearDown() override {
        CloseByteView();
        ClosePromptLine();
        WindowTest::TearDown();
        std::filesystem::remove_all(folder_);
    }
    void Write(const std::string& name, const std::string& bytes) { std::ofstream(Path(name), std::ios::binary) << bytes; }
    std::string Path(const std::string& name) const { return (std::filesystem::path(folder_) / name).string(); }
    void Compare(const std::string& options = "") { RunLine(Path("m.bin") + " " + Path("c.bin") + options); }
    std::string Title() const {
        return "Master " + Path("m.bin") + "  Check " + Path("c.bin") + "  ";
    }
    std::string folder_;
};

TEST_F(ByteViewTest, GrayedUntilAComparisonRanThenOpensAtTheFirstReportLineShown) {
    Open();
    const unsigned serial = tessarin::lastComparison().serial;
    if (serial == 0) {
        SendMessage(hostRun().sMainWnd, WM_INITMENUPOPUP, consoleWindow().sEditMenu, 0);
        EXPECT_TRUE(MenuState(consoleWindow().sEditMenu, IDM_VIEWBYTES) & MF_GRAYED);
        Key(VK_F4);
        EXPECT_FALSE(ByteViewShown());
    }
    Compare();
    // Not while a command runs (capture is on then).
    --sOutput.busy;
    ViewBytesCommand();
    ++sOutput.busy;
    EXPECT_FALSE(ByteViewShown());
    SendMessage(hostRun().sMainWnd, WM_INITMENUPOPUP, consoleWindow().sEditMenu, 0);
    EXPECT_FALSE(MenuState(consoleWindow().sEditMenu, IDM_VIEWBYTES) & MF_GRAYED);
    const uint32_t top = TopLine();
    Key(VK_F4);
    ASSERT_TRUE(ByteViewShown());
    // The first report line shown is the difference at 12; its row in the middle of the rows.
    EXPECT_TRUE(RowShows(0, Title() + "Difference at 12")) << Title();
    const int rows = (VisibleLines() - 1) / 2;
    const int first = 0x12 / 8 > (rows - 1) / 2 ? 0x12 / 8 - (rows - 1) / 2 : 0;
    char firstRow[16];
    std::snprintf(firstRow, sizeof firstRow, "%08X  M  ", first * 8);
    EXPECT_TRUE(RowShows(1, std::string(firstRow) + (first == 0 ? "41 42 43 44 45 46 47 48  ABCDEFGH" : "")) || first != 0);
    // Rows with differing bytes, as Copy gives them (their pixels have inverted cells).
    Key('C', headless::MOD_CTRL);
    EXPECT_NE(ClipboardText().find("\r\n00000010  M  51 52 53 54 55 56 57 58  QRSTUVWX\r\n"
                                   "00000010  C  51 52 78 79 55 56 57 58  QRxyUVWX\r\n"),
              std::string::npos)
        << ClipboardText();
    // The differing bytes inverted on both lines, digits and characters; nothing else.
    for (int line : {1 + 2 * (2 - first), 2 + 2 * (2 - first)}) {
        EXPECT_TRUE(CellInverted(13 + 3 * 2, line));
        EXPECT_TRUE(CellInverted(13 + 3 * 2 + 1, line));
        EXPECT_TRUE(CellInverted(13 + 3 * 3, line));
        EXPECT_TRUE(CellInverted(13 + 3 * 8 + 1 + 2, line));
        EXPECT_FALSE(CellInverted(13 + 3 * 1, line));
        EXPECT_FALSE(CellInverted(13 + 3 * 8 + 1 + 1, line));
    }
    // F4 goes back to the output, at the same place.
    Key(VK_F4);
    EXPECT_FALSE(ByteViewShown());
    EXPECT_EQ(TopLine(), top);
    std::string topText = sOutput.lines[top];
    if (!topText.empty() && topText.back() == '\n') topText.pop_back();
    EXPECT_TRUE(RowShows(0, topText)) << topText;
}

TEST_F(ByteViewTest, NextPreviousGoToCopyAndTheShorterFilesEnd) {
    Open();
    Compare();
    Key(VK_F4);
    ASSERT_TRUE(ByteViewShown());
    const std::string title = Title();
    Key(VK_F1 + 2);  // F3
    EXPECT_TRUE(RowShows(0, title + "Difference at 13"));
    Key(VK_RETURN, headless::MOD_NONE, '\r');
    EXPECT_TRUE(RowShows(0, title + "Difference at 1F3"));
    Key(VK_F1 + 2);  // past the master file's end every byte of the check file differs
    EXPECT_TRUE(RowShows(0, title + "Difference at 300"));
    Key(VK_F1 + 2, headless::MOD_SHIFT);  // Shift+F3
    EXPECT_TRUE(RowShows(0, title + "Difference at 1F3"));

    // Ctrl+G asks for a location in the find line's place and shows its row.
    Key('G', headless::MOD_CTRL);
    ASSERT_EQ(PromptLineKind(), PROMPT_GOTO);
    SetWindowText(CommandFocusWindow(), "2f8");
    Key(VK_RETURN, headless::MOD_NONE, '\r');
    EXPECT_EQ(PromptLineKind(), PROMPT_NONE);
    EXPECT_TRUE(RowShows(0, title + "Location 2F8"));
    const int rows = (VisibleLines() - 1) / 2;
    const uint64_t lastTop = (0x304 - 1) / 8 + 1 > static_cast<uint64_t>(rows) ? (0x304 - 1) / 8 + 1 - rows : 0;
    // Copy: the rows shown, as drawn. The last row: the check file's tail, the master's bytes
    // past its end as "--" and blanks; bytes past both ends are not differences.
    Key('C', headless::MOD_CTRL);
    const std::string copied = ClipboardText();
    EXPECT_EQ(copied.rfind(title + "Location 2F8\r\n", 0), 0u) << copied;
    EXPECT_NE(copied.find("\r\n00000300  M  -- -- -- -- -- -- -- --          \r\n"
                          "00000300  C  74 61 69 6C -- -- -- --  tail    \r\n"),
              std::string::npos)
        << copied;
    const int line = 2 * static_cast<int>(0x60 - lastTop) + 1;
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(CellInverted(13 + 3 * k, line), k < 4) << k;      // the master's "--" of the tail
        EXPECT_EQ(CellInverted(13 + 3 * k, line + 1), k < 4) << k;  // the check file's tail
    }
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 1 + 2 * std::min<int>(rows, 0x61 - static_cast<int>(lastTop)));
    // A bad location is said, and the line stays.
    Key('G', headless::MOD_CTRL);
    SetWindowText(CommandFocusWindow(), "xyz");
    Key(VK_RETURN, headless::MOD_NONE, '\r');
    EXPECT_EQ(PromptLineKind(), PROMPT_GOTO);
    Key(VK_ESCAPE, headless::MOD_NONE, 27);
    EXPECT_EQ(PromptLineKind(), PROMPT_NONE);
    EXPECT_TRUE(ByteViewShown());
    Key(VK_ESCAPE, headless::MOD_NONE, 27);
    EXPECT_FALSE(ByteViewShown());
}

TEST_F(ByteViewTest, TheRangeBoundsTheSearchAndFilesThatAreGoneAreSaid) {
    Open();
    Compare(" -b14 -e1FF");
    Key(VK_F4);
    // No report line of 12 or 13 (outside the range): the first difference of the range.
    EXPECT_TRUE(RowShows(0, Title() + "Difference at 1F3"));
    Key(VK_F1 + 2);
    EXPECT_TRUE(RowShows(0, Title() + "Difference at 1F3"));  // none after it within the range
    Key(VK_F1 + 2, headless::MOD_SHIFT);
    EXPECT_TRUE(RowShows(0, Title() + "Difference at 1F3"));
    Key(VK_F4);

    Compare(" -b200 -e2FF");
    Key(VK_F4);
    EXPECT_TRUE(RowShows(0, Title() + "No difference"));
    Key(VK_F4);

    std::filesystem::remove(Path("c.bin"));
    Key(VK_F4);
    EXPECT_TRUE(RowShows(0, Title() + "cannot be shown (no regular file): " + Path("c.bin")) ||
                RowShows(0, Title() + "cannot be read: " + Path("c.bin")));
    EXPECT_FALSE(RowShows(1, "00000000  M  41"));
}

// The report line the selection starts on decides where the view opens.
TEST_F(ByteViewTest, OpensAtTheReportLineTheSelectionStartsOn) {
    Open();
    Compare();
    ASSERT_EQ(TopLine(), 0u);
    ASSERT_TRUE(RowShows(6, "     1F3    46      1       47     71"));
    Drag(3, 6, 0, 4);  // from the 1F3 line up into the 12 line: it starts on the line of 12
    Key(VK_F4);
    EXPECT_TRUE(RowShows(0, Title() + "Difference at 12"));
    Key(VK_F4);
    Drag(3, 6, 12, 6);
    Key(VK_F4);
    EXPECT_TRUE(RowShows(0, Title() + "Difference at 1F3"));
}

// In the UTF-8 mode the bytes are shown (and copied) as the ANSI set's characters.
TEST_F(ByteViewTest, TheUtf8ModeShowsTheAnsiCharacters) {
    Write("m.bin", "caf\xE9");
    Write("c.bin", "cafe");
    Open();
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_UTF8, 0);
    Compare();
    Key(VK_F4);
    Key('C', headless::MOD_CTRL);
    EXPECT_NE(ClipboardText(CF_UTF8TEXT).find("00000000  M  63 61 66 E9 -- -- -- --  caf\xC3\xA9    \r\n"), std::string::npos)
        << ClipboardText(CF_UTF8TEXT);
    Key(VK_F4);
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_OEM, 0);
}

TEST(ByteViewText, RowLinesWidthsAndReportLines) {
    const unsigned char bytes[] = {'A', 0x00, 0x7F, 0x20, 0xE9, 'z', '~', 0x1F};
    EXPECT_EQ(byteview::RowLine(0x1F8, 8, 'M', {bytes, 8}, 8), "000001F8  M  41 00 7F 20 E9 7A 7E 1F  A.. \xE9z~.");
    EXPECT_EQ(byteview::RowLine(0x100000000ull, 9, 'C', {bytes, 3}, 8), "100000000  C  41 00 7F -- -- -- -- --  A..     ");
    EXPECT_EQ(byteview::LocationDigits(0), 8);
    EXPECT_EQ(byteview::LocationDigits(0x100000000ull), 8);
    EXPECT_EQ(byteview::LocationDigits(0x100000001ull), 9);
    const std::pair<int, int> widths[] = {{46, 8}, {45, 8}, {10, 8}, {77, 8}, {78, 16}, {109, 16}, {110, 24}};
    for (const auto& [columns, width] : widths) EXPECT_EQ(byteview::RowWidth(columns, 8), width) << columns;
    std::uint64_t at = 0;
    EXPECT_TRUE(byteview::ReportLineLocation("     1F3    41     61       20     32\n", &at));
    EXPECT_EQ(at, 0x1F3u);
    EXPECT_TRUE(byteview::ReportLineLocation(" 100000005     0     5A       5A     90\n", &at));
    EXPECT_EQ(at, 0x100000005u);
    for (const char* other : {"Location   Mstr   Comp     DifH   DifD\n", "Thanks for using Tessarin.", "     1F3    41     61       21     33\n",
                              "\n", "Master file ends at 3.\n", "      12    41     61       20     32 x\n"})
        EXPECT_FALSE(byteview::ReportLineLocation(other, &at)) << other;
}

}  // namespace
