// The edit line beyond the system's typing: the command history (kept in a file between
// sessions), Escape, the pane from the keyboard, Ctrl+C when no command runs, the middle-click
// paste, and the pane following a dragged thumb. All through keys and mouse as a user gives them.
#include "window_fixture.h"

#include <fstream>
#include <sstream>

#include "frontend/window/history.h"
#include "frontend/window/selection.h"
#include "frontend/window/console_window.h"
#include "frontend/host/state.h"
#include "frontend/window/pane.h"
#include "platform/user/scrollbar_internal.h"

using namespace wintest;
using headless::MOD_CTRL;
using headless::MOD_NONE;
using headless::MOD_SHIFT;

namespace {

class EditLineTest : public WindowTest {
protected:
    static std::string Text() {
        char buffer[512];
        GetWindowText(consoleWindow().sEditWnd, buffer, sizeof buffer);
        return buffer;
    }
    static int Caret() { return HIWORD(static_cast<DWORD>(SendMessage(consoleWindow().sEditWnd, EM_GETSEL, 0, 0))); }
    static std::string HistoryFile() {
        std::ifstream in(StateFolder() + "/vork/history", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Closes the window and forgets the history in memory, as the end of the process does.
    void Restart(const char* startup) {
        DestroyWindow(hostRun().sMainWnd);
        Pump();
        MSG quit;
        while (PeekMessage(&quit, 0, 0, 0, PM_REMOVE)) {
        }
        HistoryForget();
        Open(startup);
    }
    void ExpectRowsFrom(uint32_t top, const std::string& what) {
        for (int row = 0; row < VisibleLines() && top + row < sOutput.count; ++row)
            if (!RowShows(row, LineText(top + row))) {
                ADD_FAILURE() << what << ": row " << row << " does not show line " << top + row;
                return;
            }
    }
};

TEST_F(EditLineTest, UpAndDownRecallTheRunLinesAndARecalledLineRuns) {
    Open("lines 1");  // the start-up line is the first run line
    RunLine("lines 2");
    RunLine("lines 2");  // not kept twice in a row
    RunLine("lines 3");
    RunLine("");  // an empty line is not kept
    Key(VK_ESCAPE, MOD_NONE);
    EXPECT_EQ(Text(), "");
    headless::TypeText("draft");
    Pump();
    struct Step {
        unsigned key;
        const char* shows;
    } steps[] = {
        {VK_UP, "lines 3"},   {VK_UP, "lines 2"},   {VK_UP, "lines 1"}, {VK_UP, "lines 1"},
        {VK_DOWN, "lines 2"}, {VK_DOWN, "lines 3"}, {VK_DOWN, "draft"}, {VK_DOWN, "draft"},
    };
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(Text(), s.shows);
        EXPECT_EQ(Caret(), static_cast<int>(std::string(s.shows).size())) << "the caret goes to the end";
    }
    EXPECT_EQ(HistoryFile(), "lines 1\nlines 2\nlines 3\n");

    // A recalled line, edited or not, runs like a typed one and becomes the newest.
    Key(VK_UP);
    Key(VK_UP);
    Key(VK_BACK, MOD_NONE, 8);
    headless::TypeText("4");
    Key(VK_RETURN, MOD_NONE, '\r');
    EXPECT_EQ(Runs().back(), "lines 4");
    EXPECT_EQ(sOutput.count, 4u);
    Key(VK_ESCAPE);
    Key(VK_UP);
    EXPECT_EQ(Text(), "lines 4");
    EXPECT_EQ(HistoryFile(), "lines 1\nlines 2\nlines 3\nlines 4\n");
    // Escape also ends the browsing: Up starts again from the newest line.
    Key(VK_UP);
    Key(VK_ESCAPE);
    Key(VK_UP);
    EXPECT_EQ(Text(), "lines 4");
}

TEST_F(EditLineTest, TheHistoryOutlivesTheProcessAndKeepsTheLast500) {
    Open("lines 1");
    RunLine("lines 2");
    Restart("");
    Key(VK_UP);
    EXPECT_EQ(Text(), "lines 2");
    Key(VK_UP);
    EXPECT_EQ(Text(), "lines 1");
    Key(VK_UP);
    EXPECT_EQ(Text(), "lines 1") << "nothing older: the empty start-up line is not kept";

    // A long file from earlier sessions, with repeats in a row, CR LF line ends and an overlong
    // line: the last
    // 500 different-from-the-one-before lines are kept, and the file is written anew with them
    // before the start-up line is added.
    {
        std::ofstream out(StateFolder() + "/vork/history", std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 1500; ++i) out << "old " << i << (i % 2 ? "\r\n" : "\n") << "old " << i << "\n";
        out << std::string(100000, 'x') << "\n";  // no command line: skipped
    }
    Restart("lines 9");
    const std::vector<std::string>& kept = HistoryLines();
    ASSERT_EQ(kept.size(), 500u);
    EXPECT_EQ(kept.front(), "old 1001");
    EXPECT_EQ(kept[498], "old 1499");
    EXPECT_EQ(kept.back(), "lines 9");
    const std::string file = HistoryFile();
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 501);
    EXPECT_EQ(file.substr(0, 9), "old 1000\n");
    EXPECT_EQ(file.substr(file.size() - 17), "old 1499\nlines 9\n");
}

// Within one session the file is written anew with the kept lines once it has grown to twice
// their number: 1,000 lines leave the 500 kept, never more.
TEST_F(EditLineTest, ASessionOfManyLinesLeavesTheFileAtTheKeptLines) {
    Open();
    for (int i = 0; i < 1000; ++i) HistoryAdd(("line " + std::to_string(i)).c_str());
    const std::string file = HistoryFile();
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), HISTORY_LIMIT);
    EXPECT_EQ(file.substr(0, 9), "line 500\n");
    EXPECT_EQ(file.substr(file.size() - 9), "line 999\n");
}

// A start-up line of more than 64 KiB runs whole but is not kept (nor written to the file);
// one of 64 KiB is.
TEST_F(EditLineTest, ALineLongerThan64KiBRunsButIsNotKept) {
    for (const std::size_t length : {HISTORY_LONGEST_LINE + 1, HISTORY_LONGEST_LINE}) {
        const std::string line = "lines " + std::string(length - 6, 'y');
        Open(line.c_str());
        ASSERT_FALSE(Runs().empty());
        EXPECT_EQ(Runs().back().size(), length) << "it ran whole";
        const bool kept = length <= HISTORY_LONGEST_LINE;
        EXPECT_EQ(HistoryLines().size(), kept ? 1u : 0u) << length;
        EXPECT_EQ(HistoryFile().size(), kept ? length + 1 : 0u) << length;
        DestroyWindow(hostRun().sMainWnd);
        Pump();
        MSG quit;
        while (PeekMessage(&quit, 0, 0, 0, PM_REMOVE)) {
        }
    }
}

TEST_F(EditLineTest, AHistoryThatCannotBeWrittenLosesOnlyTheHistory) {
    // XDG_STATE_HOME below a regular file: no folder can be made there.
    const std::string blocker = StateFolder() + "/not-a-folder";
    std::ofstream(blocker) << "x";
    setenv("XDG_STATE_HOME", (blocker + "/state").c_str(), 1);
    HistoryForget();
    Open("lines 3");
    RunLine("lines 2");
    setenv("XDG_STATE_HOME", StateFolder().c_str(), 1);
    EXPECT_EQ(Runs(), (std::vector<std::string>{"lines 3", "lines 2"}));
    EXPECT_EQ(sOutput.count, 2u);
    EXPECT_TRUE(headless::MessageBoxes().empty());
    Key(VK_ESCAPE);
    Key(VK_UP);
    EXPECT_EQ(Text(), "lines 2") << "the session still has its history";
}

TEST_F(EditLineTest, ThePaneFromTheKeyboardWithTheFocusKeptInTheEditLine) {
    Open();
    Lines(1000);
    const uint32_t v = static_cast<uint32_t>(VisibleLines());
    const uint32_t largest = 1000 - v;
    struct Case {
        const char* name;
        const char* line;  // the edit line's text
        uint32_t from;
        unsigned key;
        int mods;
        uint32_t to;
    };
    const Case cases[] = {
        {"Shift+PgUp pages up", "x", 500, VK_PRIOR, MOD_SHIFT, 500 - v},
        {"Shift+PgDn pages down", "x", 500, VK_NEXT, MOD_SHIFT, 500 + v},
        {"Shift+PgDn on the last page does nothing", "x", largest, VK_NEXT, MOD_SHIFT, largest},
        {"Shift+Up a line", "x", 500, VK_UP, MOD_SHIFT, 499},
        {"Shift+Down a line", "x", 500, VK_DOWN, MOD_SHIFT, 501},
        {"Ctrl+Home the first page", "x", 500, VK_HOME, MOD_CTRL, 0},
        {"Ctrl+End the last page", "x", 3, VK_END, MOD_CTRL, largest},
        {"PgUp on an empty line", "", 500, VK_PRIOR, MOD_NONE, 500 - v},
        {"PgDn on an empty line", "", 500, VK_NEXT, MOD_NONE, 500 + v},
        {"PgUp with text does not page", "x", 500, VK_PRIOR, MOD_NONE, 500},
        {"Home alone is the edit line's", "x", 500, VK_HOME, MOD_NONE, 500},
    };
    for (const Case& c : cases) {
        SetWindowText(consoleWindow().sEditWnd, c.line);
        SetTopLine(c.from);
        RepaintPane();
        Key(c.key, c.mods);
        EXPECT_EQ(TopLine(), c.to) << c.name;
        ExpectRowsFrom(c.to, c.name);
        EXPECT_EQ(Text(), c.line) << c.name;
        EXPECT_EQ(GetFocus(), consoleWindow().sEditWnd) << c.name;
    }
    // With every line on the pane the keys change nothing.
    Lines(3);
    Key(VK_PRIOR, MOD_SHIFT);
    Key(VK_HOME, MOD_CTRL);
    EXPECT_EQ(TopLine(), 0u);
    ExpectRowsFrom(0, "three lines");
}

TEST_F(EditLineTest, CtrlCCopiesThePanesSelectionElseTheEditLinesAndCtrlShiftCOnlyThePanes) {
    Open("lines 5");
    auto selectEditText = [] {
        SetWindowText(consoleWindow().sEditWnd, "lines 5");
        headless::KeyPress(VK_END);
        for (int i = 0; i < 3; ++i) headless::KeyPress(VK_LEFT, MOD_SHIFT);
        Pump();
    };
    auto ctrlC = [](int mods) {
        headless::KeyPress('C', MOD_CTRL | mods);
        Pump();
    };
    // The pane's selection goes first, as Edit > Copy copies it, and is gone afterwards.
    selectEditText();
    Drag(5, 1, 12, 1);
    ctrlC(MOD_NONE);
    EXPECT_EQ(ClipboardText(), "0000001\r\n");
    EXPECT_EQ(selection().markLastX, -1);
    EXPECT_FALSE(CopyEnabled());
    // No selection in the pane: the edit line's selected text.
    selectEditText();
    ctrlC(MOD_NONE);
    EXPECT_EQ(ClipboardText(), "s 5");
    // Ctrl+Shift+C copies only the pane's selection.
    Drag(0, 2, 4, 2);
    selectEditText();
    ctrlC(MOD_SHIFT);
    EXPECT_EQ(ClipboardText(), "line\r\n");
    selectEditText();
    ctrlC(MOD_SHIFT);
    EXPECT_EQ(ClipboardText(), "line\r\n") << "nothing selected in the pane: nothing copied";
    // A click into the edit line leaves an empty selection in the pane; Ctrl+C then copies the
    // edit line's text.
    RECT r;
    GetClientRect(consoleWindow().sEditWnd, &r);
    headless::MouseDown(consoleWindow().sEditWnd, r.right - 2, r.bottom / 2);
    headless::MouseUp(consoleWindow().sEditWnd, r.right - 2, r.bottom / 2);
    Pump();
    for (int i = 0; i < 2; ++i) headless::KeyPress(VK_LEFT, MOD_SHIFT);
    ctrlC(MOD_NONE);
    EXPECT_EQ(ClipboardText(), " 5");
    EXPECT_EQ(Text(), "lines 5");
}

TEST_F(EditLineTest, MiddleClickPastesThePrimarySelectionIntoTheEditLine) {
    Open();
    headless::SetPrimarySelection("lines 6\nmore text");
    Key(VK_ESCAPE);
    RECT r;
    GetClientRect(consoleWindow().sEditWnd, &r);
    headless::MouseDown(consoleWindow().sEditWnd, r.right / 2, r.bottom / 2, 2);
    headless::MouseUp(consoleWindow().sEditWnd, r.right / 2, r.bottom / 2, 2);
    Pump();
    EXPECT_EQ(Text(), "lines 6");
    EXPECT_EQ(GetFocus(), consoleWindow().sEditWnd);
    Key(VK_RETURN, MOD_NONE, '\r');
    EXPECT_EQ(Runs().back(), "lines 6");
    headless::SetPrimarySelection("");
}

TEST_F(EditLineTest, ADraggedThumbMovesTheTextLiveAndReachesEveryPartOfTwoMillionLines) {
    Open();
    Lines(2000000);
    ASSERT_EQ(sOutput.count, 2000000u);
    const uint32_t largest = pane().maxTopLine;
    RECT r;
    GetClientRect(hostRun().sPaneWnd, &r);
    const int x = r.right + 8;
    const int room = r.bottom - 3 * 16;  // the thumb's travel
    const int top = 16 + 8;              // the thumb's middle at the top of the track
    ScrollPaneToFirstPage();
    Pump();
    headless::MouseDown(hostRun().sPaneWnd, x, top);
    Pump();
    // Each row of the drag moves the text at once, by about largest / room lines, far less than
    // the range's hundredth.
    uint32_t before = TopLine();
    for (int dy = 1; dy <= 3; ++dy) {
        headless::MouseMove(hostRun().sPaneWnd, x, top + dy);
        Pump();
        const uint32_t now = TopLine();
        EXPECT_GT(now, before);
        EXPECT_LT(now - before, largest / 100);
        EXPECT_EQ(now, (static_cast<uint64_t>(dy) * largest + room / 2) / room);
        ExpectRowsFrom(now, "dragging row " + std::to_string(dy));
        before = now;
    }
    // The ends of the track are the first and the last line.
    headless::MouseMove(hostRun().sPaneWnd, x, r.bottom + 30);
    Pump();
    EXPECT_EQ(TopLine(), largest);
    ExpectRowsFrom(largest, "dragged to the end");
    headless::MouseMove(hostRun().sPaneWnd, x, -30);
    Pump();
    EXPECT_EQ(TopLine(), 0u);
    // The release ends where the thumb's position puts it: position x largest / 100.
    const int release = top + (room * 37 + 99) / 100;
    headless::MouseMove(hostRun().sPaneWnd, x, release);
    Pump();
    headless::MouseUp(hostRun().sPaneWnd, x, release);
    Pump();
    EXPECT_EQ(TopLine(), 37ull * largest / 100);
    EXPECT_EQ(plat::scrollbar::Get(hostRun().sPaneWnd).position, 36) << "the thumb snaps to the line";
    ExpectRowsFrom(TopLine(), "released");
}

}  // namespace
