// The console window under test: the main window created through the real functions, as
// start-up creates it, with the mouse emulation on and a stand-in command that prints numbered
// lines. Helpers type, click and drag the way a user does and read the pane's pixels.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"
#include "frontend/host/runner.h"
#include "frontend/vork.h"
#include "frontend/window/mouse_select.h"
#include "frontend/window/console_window.h"
#include "frontend/window/pane.h"

namespace wintest {

// Bytes that OEM and ANSI fonts draw differently.
constexpr const char* kHighBytes = "\xB0\xB1\xB2\xDB\xC9\xCD\xBB";

// A line of TABs: the pane draws "a       b       c       d".
constexpr const char* kTabLine = "a\tb\tc\td";
// Two lines with a zero byte in the first, written with fwrite.
constexpr char kZeroByteText[] = "line2 before\0after\nline3\n";

// Lines of different lengths, an empty one and one with a TAB among them.
constexpr const char* kRaggedLines[] = {"short", "", "a considerably longer line", "mid\tlength", "xy"};

// The command lines the stand-in command was run with (its arguments joined by blanks).
std::vector<std::string>& Runs();

// The text of line i that "lines N" prints: "line NNNNNNN abcdefghijklmnopqrstuvwxyz".
std::string LineText(long i);

// The folder XDG_STATE_HOME names for this test process (the history file lies below it).
std::string StateFolder();
// A new folder of the test's own, "/tmp/vork-<name>-XXXXXX"; empty when none could be made.
std::string MakeOwnFolder(const char* name);

// A step clock for the drag's auto-scroll that reads sFakeNow, which a test sets by hand;
// UseFakeClock puts it in place reading `now` (each test's TearDown puts the real one back).
extern int32_t sFakeNow;
int32_t FakeClock();
inline void UseFakeClock(int32_t now) {
    mouseDrag().sStepClock = FakeClock;
    sFakeNow = now;
}

class WindowTest : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The test's own win.ini: absent at the start of each test, so a window opens with the
    // platform's default geometry unless the test writes one.
    static std::string ProfileFile();
    // Creates the main window as start-up does; `startup` becomes the start-up command line.
    void Open(const char* startup = "");
    // Types `text` into the edit line (replacing what is there) and presses Enter.
    void RunLine(const std::string& text);
    void Key(unsigned vk, int mods = headless::MOD_NONE, int text = 0);
    // Puts `n` numbered lines in the pane through a real run of the stand-in command.
    void Lines(long n);

    // Cell geometry of the pane's text window.
    int CharWidth() const;
    int LineHeight() const;
    int VisibleLines() const;
    // Mouse in the pane's client coordinates, at a cell's top-left corner plus one pixel.
    void Press(int col, int row);
    void DragTo(int col, int row);
    void Release(int col, int row);
    void Drag(int col0, int row0, int col1, int row1);
    // The scroll bar: arrows, the track below or above the thumb, a thumb drag to a position.
    void ClickScrollArrow(bool down);
    void ClickTrack(bool below);
    void DragThumbTo(int position);

    // A pane cell drawn inverted (most of its pixels dark) / holding any ink.
    bool CellInverted(int col, int row) const;
    // The cells of pane rows [row0, row1] that are inverted, as "row:col" strings.
    std::vector<std::string> InvertedCells(int rows, int cols) const;
    // Pane row `row` shows exactly `text` (drawn with the pane's font from the left edge, the
    // rest of the row blank).
    bool RowShows(int row, const std::string& text) const;
    // The clipboard's CF_OEMTEXT (or `format`) bytes ("" when there is none).
    std::string ClipboardText(UINT format = CF_OEMTEXT) const;
    UINT MenuState(HMENU menu, UINT id) const { return GetMenuState(menu, id, MF_BYCOMMAND); }
    std::string MenuLabel(HMENU menu, int position) const;
    bool CopyEnabled() const { return MenuState(consoleWindow().sEditMenu, IDM_COPY) == 0; }
    // Clicks the middle of a menu item's bounds (a bar item's or an open popup's).
    void ClickAt(const RECT& r);
    // Opens bar item `bar` and chooses item `item` of its popup with the mouse.
    void Choose(int bar, int item);
    // The first line shown: the stored line whose text the pane's first row shows.
    uint32_t TopLine() const { return pane().topLine; }

    static void Pump() { headless::Pump(); }
};

}  // namespace wintest
