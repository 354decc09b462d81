// The pane's text size at run time: Ctrl+plus (and Ctrl+equal), Ctrl+minus and Ctrl+0 in the
// command line and the three Display items step through the Terminus sizes or Courier's, keep
// the window, the typed line, the scroll position and the selection, and are kept in win.ini.
#include "window_fixture.h"

#include <fstream>
#include <sstream>

#include "frontend/host/state.h"
#include "frontend/window/console_window.h"
#include "frontend/window/text_size.h"

using namespace wintest;
using headless::MOD_CTRL;
using headless::MOD_SHIFT;

namespace {

constexpr unsigned kPlusKey = 0xBB, kMinusKey = 0xBD, kKeypadPlus = 0x6B;

class TextSizeTest : public WindowTest {
public:
    static std::string Profile() {
        std::ifstream in(ProfileFile());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string EditText() const {
        char text[256] = {};
        GetWindowText(consoleWindow().sEditWnd, text, sizeof text);
        return text;
    }
    void Larger() { Key(kPlusKey, MOD_CTRL | MOD_SHIFT, '+'); }
    void Smaller() { Key(kMinusKey, MOD_CTRL, '-'); }
    void Normal() { Key('0', MOD_CTRL, '0'); }
};

TEST_F(TextSizeTest, TheKeysStepThroughTheTerminusSizesAndKeepTheWindowAndTheLine) {
    Open("lines 300");
    RECT window;
    GetWindowRect(hostRun().sMainWnd, &window);
    const int rowsBefore = VisibleLines();
    SendMessage(hostRun().sPaneWnd, WM_VSCROLL, SB_PAGEUP, 0);
    const uint32_t top = TopLine();
    SetFocus(consoleWindow().sEditWnd);
    ASSERT_EQ(LineHeight(), 16);
    const int sizes[] = {18, 20, 22, 24, 28, 32, 32};
    for (const int size : sizes) {
        Larger();
        EXPECT_EQ(LineHeight(), size);
    }
    EXPECT_LT(VisibleLines(), rowsBefore);
    Normal();
    EXPECT_EQ(LineHeight(), 16);
    EXPECT_EQ(VisibleLines(), rowsBefore);
    const int smaller[] = {14, 12, 12};
    for (const int size : smaller) {
        Smaller();
        EXPECT_EQ(LineHeight(), size);
    }
    Key(kPlusKey, headless::MOD_NONE, 0);  // nothing without Ctrl
    Key(kPlusKey, MOD_CTRL, '=');  // Ctrl+equal
    EXPECT_EQ(LineHeight(), 14);
    Key(kKeypadPlus, MOD_CTRL, '+');
    EXPECT_EQ(LineHeight(), 16);
    // Nothing typed, the window where and as large as it was, the view where it was.
    EXPECT_EQ(EditText(), "lines 300");
    RECT now;
    GetWindowRect(hostRun().sMainWnd, &now);
    EXPECT_TRUE(EqualRect(&now, &window));
    EXPECT_EQ(TopLine(), top);
    // The pane shows the stored lines in the new cells.
    Larger();
    EXPECT_TRUE(RowShows(0, LineText(top).substr(0, 40)));
}

TEST_F(TextSizeTest, TheSelectionKeepsItsCells) {
    // The end of the output in view: fewer rows fit once the text is larger, and the view stays
    // on the same first line all the same.
    Open("lines 30");
    const uint32_t top = TopLine();
    Drag(2, 1, 7, 1);
    Pump();
    const std::vector<std::string> before = InvertedCells(4, 20);
    ASSERT_FALSE(before.empty());
    SetFocus(consoleWindow().sEditWnd);
    Larger();
    EXPECT_EQ(TopLine(), top);
    EXPECT_EQ(InvertedCells(4, 20), before);
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_COPY, 0);
    Pump();
    EXPECT_EQ(ClipboardText(), LineText(TopLine() + 1).substr(2, 5) + "\r\n");
}

TEST_F(TextSizeTest, CourierStepsByATenthFrom8To64AndTheItemsStepToo) {
    Open();
    Choose(2, 2);  // Courier
    SetFocus(consoleWindow().sEditWnd);
    Larger();
    EXPECT_EQ(LineHeight(), 18);
    Larger();
    EXPECT_EQ(LineHeight(), 20);
    EXPECT_NE(Profile().find("TextSize=20"), std::string::npos);
    for (int i = 0; i < 30; ++i) Larger();
    EXPECT_EQ(LineHeight(), 64);
    for (int i = 0; i < 40; ++i) Smaller();
    EXPECT_EQ(LineHeight(), 8);
    // The Display items do the same.
    Choose(2, 8);  // Text Larger
    EXPECT_EQ(LineHeight(), 9);
    Choose(2, 10);  // Normal Size
    EXPECT_EQ(LineHeight(), 16);
    EXPECT_EQ(Profile().find("TextSize"), std::string::npos);
}

TEST_F(TextSizeTest, TheSizeKeptInWinIniIsTheNextStarts) {
    std::ofstream(ProfileFile()) << "[vork]\nTextSize=20\n";
    Open("lines 3");
    EXPECT_EQ(LineHeight(), 20);
    EXPECT_TRUE(RowShows(0, LineText(0)));
    Choose(2, 9);  // Text Smaller
    EXPECT_EQ(LineHeight(), 18);
    EXPECT_NE(Profile().find("TextSize=18"), std::string::npos);
}

// A kept size at either end of the range is used (the Terminus faces take their nearest
// strike); one outside it, or not a number, gives the normal size.
TEST_F(TextSizeTest, AKeptSizeIsUsedWithinItsRangeOnly) {
    const struct {
        const char* kept;
        int height;
    } cases[] = {{"8", 12}, {"64", 32}, {"7", 16}, {"65", 16}, {"20x", 16}};
    for (const auto& c : cases) {
        std::ofstream(ProfileFile()) << "[vork]\nTextSize=" << c.kept << "\n";
        Open("lines 3");
        EXPECT_EQ(LineHeight(), c.height) << c.kept;
        TearDown();
        SetUp();
    }
}

}  // namespace
