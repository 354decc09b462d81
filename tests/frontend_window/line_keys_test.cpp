// The command line's keys as a shell user types them: Ctrl+U, Ctrl+K and Ctrl+W delete,
// Ctrl+Z and Ctrl+Shift+Z undo and redo, Ctrl+L clears the pane, Ctrl+R searches the history
// backwards as the text is typed, and a middle click in the pane pastes the primary selection
// at the line's caret. All through keys and mouse as the back end delivers them.
#include "window_fixture.h"

#include "frontend/host/linestore.h"
#include "frontend/host/state.h"
#include "frontend/window/console_window.h"
#include "frontend/window/prompt_line.h"

using namespace wintest;
using headless::MOD_CTRL;
using headless::MOD_NONE;
using headless::MOD_SHIFT;

namespace {

class LineKeysTest : public WindowTest {
protected:
    static std::string Text() {
        char buffer[512];
        GetWindowText(consoleWindow().sEditWnd, buffer, sizeof buffer);
        return buffer;
    }
    static DWORD Selection() { return static_cast<DWORD>(SendMessage(consoleWindow().sEditWnd, EM_GETSEL, 0, 0)); }
    static void Place(const char* text, WORD from, WORD to) {
        SetWindowText(consoleWindow().sEditWnd, text);
        SendMessage(consoleWindow().sEditWnd, EM_SETSEL, 0, MAKELONG(from, to));
    }
    void Ctrl(char letter, int mods = MOD_CTRL) { Key(static_cast<unsigned>(letter), mods); }
    void Type(const char* text) {
        headless::TypeText(text);
        Pump();
    }
    std::string PromptText() const {
        char text[512] = "";
        GetWindowText(GetDlgItem(hostRun().sMainWnd, ID_FINDEDIT), text, sizeof text);
        return text;
    }
};

TEST_F(LineKeysTest, CtrlUKAndWDeleteAsInTheShell) {
    Open();
    struct Case {
        const char* name;
        WORD from, to;  // the selection before the key (the caret at `to`)
        char key;
        const char* text;
        WORD caret;
    };
    const char* line = "alpha beta  gamma";
    const Case cases[] = {
        {"Ctrl+U from the middle", 6, 6, 'U', "beta  gamma", 0},
        {"Ctrl+U at the start", 0, 0, 'U', "alpha beta  gamma", 0},
        {"Ctrl+U takes a selection with it", 2, 8, 'U', "ta  gamma", 0},
        {"Ctrl+K from the middle", 6, 6, 'K', "alpha ", 6},
        {"Ctrl+K takes a selection with it", 2, 8, 'K', "al", 2},
        {"Ctrl+W at the end", 17, 17, 'W', "alpha beta  ", 12},
        {"Ctrl+W after blanks", 12, 12, 'W', "alpha gamma", 6},
        {"Ctrl+W inside a word", 8, 8, 'W', "alpha ta  gamma", 6},
        {"Ctrl+W at the start", 0, 0, 'W', "alpha beta  gamma", 0},
        {"Ctrl+W with a selection", 0, 5, 'W', " beta  gamma", 0},
    };
    const std::size_t runs = Runs().size();
    for (const Case& c : cases) {
        Place(line, c.from, c.to);
        Ctrl(c.key);
        EXPECT_EQ(Text(), c.text) << c.name;
        EXPECT_EQ(Selection(), MAKELONG(c.caret, c.caret)) << c.name;
    }
    EXPECT_EQ(Runs().size(), runs) << "no key ran the line";
}

TEST_F(LineKeysTest, CtrlZUndoesAndCtrlShiftZRedoesTheLinesChanges) {
    Open();
    Key(VK_ESCAPE);
    Type("alpha beta");
    Ctrl('W');
    EXPECT_EQ(Text(), "alpha ");
    Type("gamma");
    EXPECT_EQ(Text(), "alpha gamma");
    const struct {
        int mods;
        const char* text;
    } steps[] = {
        {MOD_CTRL, "alpha "},                  // the typed word goes as one change
        {MOD_CTRL, "alpha beta"},              // the Ctrl+W comes back
        {MOD_CTRL | MOD_SHIFT, "alpha "},
        {MOD_CTRL | MOD_SHIFT, "alpha gamma"},
        {MOD_CTRL | MOD_SHIFT, "alpha gamma"},  // nothing left to redo
        {MOD_CTRL, "alpha "},
        {MOD_CTRL, "alpha beta"},
        {MOD_CTRL, ""},
        {MOD_CTRL, ""},  // nothing left to undo
    };
    int step = 0;
    for (const auto& s : steps) {
        Ctrl('Z', s.mods);
        EXPECT_EQ(Text(), s.text) << "step " << step;
        ++step;
    }
    // Escape clears the line; Ctrl+Z brings it back. A new change drops what could be redone.
    Type("lines 4");
    Key(VK_ESCAPE);
    EXPECT_EQ(Text(), "");
    Ctrl('Z');
    EXPECT_EQ(Text(), "lines 4");
    Type("0");
    Ctrl('Z', MOD_CTRL | MOD_SHIFT);
    EXPECT_EQ(Text(), "lines 40");
    // A move of the caret ends a run of typing: what is typed after it is a change of its own.
    for (const unsigned move : {VK_HOME, VK_END, VK_LEFT, VK_RIGHT}) {
        Key(VK_ESCAPE);
        Type("ab");
        Key(move);
        Type("x");
        Ctrl('Z');
        EXPECT_EQ(Text(), "ab") << move;
    }
}

TEST_F(LineKeysTest, CtrlLClearsThePaneAndKeepsTheLine) {
    Open("lines 30");
    ASSERT_EQ(sOutput.count, 30u);
    Ctrl('L');
    EXPECT_EQ(sOutput.count, 0u);
    EXPECT_TRUE(RowShows(0, ""));
    EXPECT_EQ(Text(), "lines 30");
    // With earlier runs kept, they go as well.
    toggles().sKeepEarlierOutput = 1;
    RunLine("lines 3");
    RunLine("lines 4");
    ASSERT_GT(sOutput.count, 7u);
    Ctrl('L');
    EXPECT_EQ(sOutput.count, 0u);
    toggles().sKeepEarlierOutput = 0;
}

TEST_F(LineKeysTest, CtrlRSearchesTheHistoryBackwardsAndEnterRunsTheMatch) {
    Open("lines 3");
    RunLine("type none");
    RunLine("lines 5");
    RunLine("cd");
    Place("typed, not run", 14, 14);
    Ctrl('R');
    EXPECT_EQ(PromptLineKind(), PROMPT_HISTORY);
    Type("ines");
    EXPECT_EQ(PromptText(), "lines 5") << "the newest line that holds the text";
    Ctrl('R');
    EXPECT_EQ(PromptText(), "lines 3") << "Ctrl+R again: the next older one";
    const int beeps = headless::BeepCount();
    Ctrl('R');
    EXPECT_EQ(PromptText(), "lines 3");
    EXPECT_GT(headless::BeepCount(), beeps) << "no older match: a beep";
    Key(VK_BACK, MOD_NONE, 8);
    Type("s 5");
    EXPECT_EQ(PromptText(), "lines 5");
    // Escape gives the command line back as it was.
    Key(VK_ESCAPE);
    EXPECT_EQ(PromptLineKind(), PROMPT_NONE);
    EXPECT_EQ(Text(), "typed, not run");
    // Enter runs the match.
    Ctrl('R');
    Type("type");
    EXPECT_EQ(PromptText(), "type none");
    Key(VK_RETURN, MOD_NONE, '\r');
    EXPECT_EQ(PromptLineKind(), PROMPT_NONE);
    EXPECT_EQ(Text(), "type none");
    EXPECT_EQ(GetFocus(), consoleWindow().sEditWnd);
    EXPECT_GT(sOutput.count, 0u) << "the built-in ran and said why it could not";
}

TEST_F(LineKeysTest, AMiddleClickInThePanePastesThePrimarySelectionAtTheLinesCaret) {
    Open("lines 3");
    Place("type  now", 5, 5);
    headless::SetPrimarySelection("pasted\nsecond line");
    RECT r;
    GetClientRect(hostRun().sPaneWnd, &r);
    headless::MouseDown(hostRun().sPaneWnd, r.right / 2, r.bottom / 2, 2);
    headless::MouseUp(hostRun().sPaneWnd, r.right / 2, r.bottom / 2, 2);
    Pump();
    EXPECT_EQ(Text(), "type pasted now");
    EXPECT_EQ(selection().markLastX, -1) << "the click marked nothing";
    headless::SetPrimarySelection("");
}

}  // namespace
