// Find and Save Output As through the keys and menus as a user reaches them: the find line,
// F3 and Shift+F3, case, the match as the selection; the saved file's bytes, DOS and host
// names, and the message when the file cannot be written.
#include "window_fixture.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/window/find.h"
#include "frontend/window/prompt_line.h"
#include "frontend/window/save.h"
#include "frontend/window/selection.h"
#include "frontend/window/console_window.h"
#include "frontend/host/state.h"
#include "frontend/window/pane.h"

using namespace wintest;

namespace {

class FindSaveTest : public WindowTest {
public:
    void SetUp() override {
        WindowTest::SetUp();
        folder_ = MakeOwnFolder("find");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override {
        ClosePromptLine();
        WindowTest::TearDown();
        std::filesystem::remove_all(folder_);
    }
    void CtrlKey(char letter) { Key(static_cast<unsigned>(letter), headless::MOD_CTRL); }
    // Ctrl+F, the text typed over what the line held, Enter.
    void Find(const char* text) {
        CtrlKey('F');
        headless::TypeText(text);
        Key(VK_RETURN, headless::MOD_NONE, '\r');
    }
    // The match as (first column, end column, line).
    std::vector<int> Marked() const {
        return {selection().markFirstX / CharWidth(), selection().markLastX / CharWidth(), selection().markFirstY / LineHeight()};
    }
    bool LineInView(int line) const {
        return line >= static_cast<int>(TopLine()) && line < static_cast<int>(TopLine()) + VisibleLines();
    }
    std::string LabelText() const {
        char text[64] = "";
        GetWindowText(GetFocus() == consoleWindow().sEditWnd ? consoleWindow().sLabelWnd : GetDlgItem(hostRun().sMainWnd, ID_FINDLABEL), text, sizeof text);
        return text;
    }
    static std::string FileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string StoredLine(uint32_t i) const { return std::string(sOutput.lines[i], sOutput.LineLength(i)); }
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string folder_;
};

TEST_F(FindSaveTest, EnterAndF3FindDownwardsRoundTheStoreAndShowTheMatchAsTheSelection) {
    Open("lines 300");
    const uint32_t endTop = TopLine();
    ASSERT_GT(endTop, 200u);
    Find("0000150");
    // The line asks in place of the command line, and keeps the focus.
    EXPECT_EQ(PromptLineKind(), PROMPT_FIND);
    EXPECT_FALSE(IsWindowVisible(consoleWindow().sEditWnd));
    EXPECT_EQ(GetFocus(), GetDlgItem(hostRun().sMainWnd, ID_FINDEDIT));
    // From the view at the end the search went round to the top: the match is in view and marked.
    EXPECT_TRUE(LineInView(150)) << TopLine();
    EXPECT_EQ(Marked(), (std::vector<int>{5, 12, 150}));
    EXPECT_TRUE(CopyEnabled());
    EXPECT_FALSE(InvertedCells(VisibleLines(), 40).empty());
    // Copy takes the match, also Ctrl+C in the find line.
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_COPY, 0);
    EXPECT_EQ(ClipboardText(), "0000150\r\n");
    Find("0000151");
    Key('C', headless::MOD_CTRL, 3);
    EXPECT_EQ(ClipboardText(), "0000151\r\n");
    EXPECT_FALSE(CopyEnabled());

    // Every line matches "line 00001": F3 goes on from the match, Shift+F3 back, in the find
    // line and, after Escape, in the command line.
    Find("line 00001");
    const int first = selection().markFirstY / LineHeight();
    Key(VK_F1 + 2);
    EXPECT_EQ(selection().markFirstY / LineHeight(), first + 1);
    Key(VK_F1 + 2, headless::MOD_SHIFT);
    EXPECT_EQ(selection().markFirstY / LineHeight(), first);
    Key(VK_ESCAPE);
    EXPECT_EQ(PromptLineKind(), PROMPT_NONE);
    EXPECT_TRUE(IsWindowVisible(consoleWindow().sEditWnd));
    EXPECT_EQ(GetFocus(), consoleWindow().sEditWnd);
    Key(VK_F1 + 2);
    EXPECT_EQ(selection().markFirstY / LineHeight(), first + 1);
    Key(VK_F1 + 2, headless::MOD_SHIFT);
    Key(VK_F1 + 2, headless::MOD_SHIFT);
    EXPECT_EQ(selection().markFirstY / LineHeight(), first - 1);
    // Upwards from line 0 goes round to the last line.
    Find("line 0000000");
    Key(VK_F1 + 2);
    EXPECT_EQ(selection().markFirstY / LineHeight(), 0) << "the only match is found again";
    Find("line 0000");
    while (selection().markFirstY / LineHeight() != 0) Key(VK_F1 + 2, headless::MOD_SHIFT);
    Key(VK_F1 + 2, headless::MOD_SHIFT);
    EXPECT_EQ(selection().markFirstY / LineHeight(), 299);
    EXPECT_TRUE(LineInView(299));
}

TEST_F(FindSaveTest, TheLineStaysOverTheCommandLineWhichKeepsItsText) {
    Open("lines 30");
    SetWindowText(consoleWindow().sEditWnd, "typed but not run");
    SendMessage(consoleWindow().sEditWnd, EM_SETSEL, 0, MAKELONG(5, 5));
    CtrlKey('F');
    const HWND findEdit = GetDlgItem(hostRun().sMainWnd, ID_FINDEDIT);
    auto placeOf = [](HWND wnd) {
        RECT r;
        GetWindowRect(wnd, &r);
        return std::vector<int>{r.left, r.top, r.right, r.bottom};
    };
    EXPECT_EQ(placeOf(findEdit), placeOf(consoleWindow().sEditWnd));
    // A resize moves the command line, and the find line with it; the focus stays in it.
    headless::Resize(hostRun().sMainWnd, 900, 600);
    Pump();
    EXPECT_EQ(placeOf(findEdit), placeOf(consoleWindow().sEditWnd));
    EXPECT_EQ(GetFocus(), findEdit);
    // The main window regaining the focus gives it to the open line.
    headless::Activate(hostRun().sMainWnd, false);
    headless::Activate(hostRun().sMainWnd, true);
    Pump();
    EXPECT_EQ(GetFocus(), findEdit);
    Key(VK_ESCAPE);
    char text[64] = "";
    GetWindowText(consoleWindow().sEditWnd, text, sizeof text);
    EXPECT_STREQ(text, "typed but not run");
    EXPECT_EQ(GetFocus(), consoleWindow().sEditWnd);
    EXPECT_FALSE(IsWindowVisible(findEdit));
}

TEST_F(FindSaveTest, CaseIsIgnoredUnlessTheTextHoldsACapital) {
    Open("ragged");
    struct Case {
        const char* text;
        bool found;
        int line;
    };
    const Case cases[] = {
        {"LONGER", false, 0},     // a capital: case heeded
        {"longer", true, 2},
        {"Considerably", false, 0},
        {"CONSIDERABLY LONGER", false, 0},
        {"onsiderably lo", true, 2},
        {"mid\tlen", false, 0},   // a TAB is not typed into the line
        {"xy", true, 4},
        {"nowhere", false, 0},
    };
    for (const Case& c : cases) {
        selection().markLastX = -1;
        const int beeps = headless::BeepCount();
        Find(c.text);
        EXPECT_EQ(selection().markLastX != -1, c.found) << c.text;
        EXPECT_EQ(headless::BeepCount() != beeps, !c.found) << c.text;
        EXPECT_EQ(LabelText(), c.found ? "Find:" : "Not found:") << c.text;
        if (c.found) {
            EXPECT_EQ(selection().markFirstY / LineHeight(), c.line) << c.text;
        }
    }
}

// A text that is nowhere takes the earlier match's mark away (beep and "Not found:" as
// before); a selection the user made since stays.
TEST_F(FindSaveTest, NoMatchTakesTheEarlierMatchsMarkAway) {
    Open("ragged");
    Find("xy");
    ASSERT_NE(selection().markLastX, -1);
    ASSERT_FALSE(InvertedCells(VisibleLines(), 40).empty());
    const int beeps = headless::BeepCount();
    Find("nowhere");
    EXPECT_EQ(LabelText(), "Not found:");
    EXPECT_NE(headless::BeepCount(), beeps);
    EXPECT_EQ(selection().markLastX, -1);
    EXPECT_TRUE(InvertedCells(VisibleLines(), 40).empty());
    EXPECT_FALSE(CopyEnabled());
    // A drag after the match: the failed search leaves it marked.
    Find("xy");
    Key(VK_ESCAPE);
    headless::MouseDown(hostRun().sPaneWnd, 2, 2);
    headless::MouseMove(hostRun().sPaneWnd, 5 * CharWidth() + 2, 2);
    headless::MouseUp(hostRun().sPaneWnd, 5 * CharWidth() + 2, 2);
    Pump();
    ASSERT_NE(selection().markLastX, -1);
    Find("nowhere");
    EXPECT_NE(selection().markLastX, -1);
    EXPECT_FALSE(InvertedCells(VisibleLines(), 40).empty());
}

TEST_F(FindSaveTest, TheSearchRunsOverStoredBytes) {
    Open("lines 3");
    // A store of its own: a TAB before the match moves it to the tab stop's cells, a zero byte
    // does not end the line, and the text typed in the ANSI set finds its OEM bytes.
    sOutput.Clear();
    --sOutput.busy;  // captured as a command's output is
    for (const std::string& line : {std::string("a\tb needle"), std::string("x\0y needle", 10),
                                    std::string("caf\x82 au lait")}) {
        CaptureOutput(line.data(), static_cast<WORD>(line.size()), PIECE_TEXT);
        CaptureOutput("", 0, PIECE_NEWLINE);
    }
    ++sOutput.busy;
    RepaintPane();
    FindMatch m{};
    ASSERT_TRUE(FindInStore("needle", 6, FALSE, 0, 0, TRUE, &m));
    EXPECT_EQ((std::vector<std::size_t>{m.line, m.start}), (std::vector<std::size_t>{0, 4}));
    ASSERT_TRUE(FindInStore("needle", 6, FALSE, 0, 5, TRUE, &m));
    EXPECT_EQ((std::vector<std::size_t>{m.line, m.start}), (std::vector<std::size_t>{1, 4}));
    ASSERT_TRUE(FindInStore("needle", 6, FALSE, 0, 4, FALSE, &m));
    EXPECT_EQ(m.line, 1u) << "upwards from line 0 goes round to the last match";
    EXPECT_FALSE(FindInStore("", 0, FALSE, 0, 0, TRUE, &m));
    EXPECT_FALSE(FindInStore("needle", 6, FALSE, 3, 0, TRUE, &m));

    Find("b needle");
    EXPECT_EQ(Marked(), (std::vector<int>{8, 16, 0}));
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_COPY, 0);
    EXPECT_EQ(ClipboardText(), "b needle\r\n");
    Find("\xE9 au");  // é in the ANSI set is 0x82 in the OEM set the pane shows
    EXPECT_EQ(Marked(), (std::vector<int>{3, 7, 2}));
}

// The store's search as a table: case folded unless asked to heed it, either direction, and
// round the store to the starting line itself, whose part before the start is searched last.
TEST_F(FindSaveTest, TheSearchFoldsCaseAndGoesRoundToTheStartingLine) {
    Open("lines 3");
    sOutput.Clear();
    --sOutput.busy;
    for (const char* line : {"alpha NEEDLE", "beta", "Gamma needle", "delta"}) {
        CaptureOutput(line, static_cast<WORD>(std::strlen(line)), PIECE_TEXT);
        CaptureOutput("", 0, PIECE_NEWLINE);
    }
    ++sOutput.busy;
    struct Case {
        const char* text;
        BOOL matchCase;
        uint32_t line;
        std::size_t from;
        BOOL down;
        bool found;
        uint32_t matchLine;
        std::size_t start;
    };
    const Case cases[] = {
        {"needle", FALSE, 0, 0, TRUE, true, 0, 6},    // a small text finds capitals
        {"NeEdLe", FALSE, 1, 0, TRUE, true, 2, 6},
        {"needle", TRUE, 0, 0, TRUE, true, 2, 6},     // heeded: only the small one
        {"NEEDLE", TRUE, 1, 0, TRUE, true, 0, 6},     // round past the end
        {"gamma", FALSE, 3, 0, TRUE, true, 2, 0},     // the only match lies above the start
        {"alpha", FALSE, 0, 3, TRUE, true, 0, 0},     // ... or before it on the starting line
        {"delta", FALSE, 3, 0, FALSE, true, 3, 0},    // upwards round to the starting line
        {"needle", FALSE, 2, 6, FALSE, true, 0, 6},
        {"needle", FALSE, 0, SIZE_MAX, FALSE, true, 0, 6},
        {"epsilon", FALSE, 0, 0, TRUE, false, 0, 0},
        {"BETA", TRUE, 0, 0, FALSE, false, 0, 0},
    };
    for (const Case& c : cases) {
        FindMatch m{};
        const std::string label = std::string(c.text) + (c.down ? " down" : " up") + " from " +
                                  std::to_string(c.line) + ":" + std::to_string(c.from);
        ASSERT_EQ(FindInStore(c.text, std::strlen(c.text), c.matchCase, c.line, c.from, c.down, &m) != FALSE, c.found)
            << label;
        if (!c.found) continue;
        EXPECT_EQ((std::vector<std::size_t>{m.line, m.start, m.length}),
                  (std::vector<std::size_t>{c.matchLine, c.start, std::strlen(c.text)}))
            << label;
    }
    for (const char* text : {"needle", "x1 y", "\xE9"}) EXPECT_FALSE(FindHeedsCase(text, std::strlen(text))) << text;
    for (const char* text : {"Needle", "x1 Y"}) EXPECT_TRUE(FindHeedsCase(text, std::strlen(text))) << text;
}

TEST_F(FindSaveTest, SaveWritesTheStoreAsStoredUnderADosOrHostName) {
    Open("zero");
    RunLine("lines 3");
    RunLine("zero");
    const std::string expected(kZeroByteText, sizeof kZeroByteText - 1);
    ASSERT_EQ(StoredLine(0) + StoredLine(1), expected);

    const std::string host = folder_ + "/out file.txt";
    std::ofstream(host) << "older contents that are longer than the output\n";
    // The name as dropped (quoted), typed over the last one given.
    CtrlKey('S');
    EXPECT_EQ(PromptLineKind(), PROMPT_SAVE);
    headless::TypeText(("\"" + host + "\"").c_str());
    Key(VK_RETURN, headless::MOD_NONE, '\r');
    EXPECT_EQ(PromptLineKind(), PROMPT_NONE);
    EXPECT_EQ(GetFocus(), consoleWindow().sEditWnd);
    EXPECT_EQ(FileBytes(host), expected);

    // A DOS name through File > Save Output As; the last name comes back in the line.
    std::string dos = "C:" + folder_ + "/dos.txt";
    for (char& c : dos)
        if (c == '/') c = '\\';
    Choose(0, 2);
    char shown[512] = "";
    GetWindowText(GetDlgItem(hostRun().sMainWnd, ID_FINDEDIT), shown, sizeof shown);
    EXPECT_EQ(shown, "\"" + host + "\"");
    headless::TypeText(dos.c_str());
    Key(VK_RETURN, headless::MOD_NONE, '\r');
    EXPECT_EQ(FileBytes(folder_ + "/dos.txt"), expected);
    // Nothing is left behind but the two files.
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"dos.txt", "out file.txt"}));
    EXPECT_EQ(sOutput.count, 2u) << "a save adds nothing to the output";
}

// Keys typed ahead (while a command still ran, they all wait in the queue together): the name
// typed after Ctrl+S goes to the line that Ctrl+S opened, not to the command line that had the
// focus when the keys came.
TEST_F(FindSaveTest, KeysTypedAheadFollowTheFocusThatCtrlSMoves) {
    Open("lines 3");
    const std::string host = folder_ + "/ahead.txt";
    char before[128] = "";
    GetWindowText(consoleWindow().sEditWnd, before, sizeof before);
    headless::KeyPress('S', headless::MOD_CTRL);
    headless::TypeText(host.c_str());
    headless::KeyPress(VK_RETURN, headless::MOD_NONE, '\r');
    headless::Pump();
    EXPECT_EQ(PromptLineKind(), PROMPT_NONE);
    EXPECT_EQ(FileBytes(host), StoredLine(0) + StoredLine(1) + StoredLine(2));
    char after[128] = "";
    GetWindowText(consoleWindow().sEditWnd, after, sizeof after);
    EXPECT_STREQ(after, before) << "the command line got none of the keys";
}

// A save asked for while a command runs (waiting at "-- more --", say) writes what it has written
// so far; one that fails beeps, and its reason is said in the pane after the run, not in the middle
// of the command's output.
std::string sSaveTarget;
BOOL sSavedDuringRun = FALSE;
int SavesWhileRunning(int, char**) {
    std::printf("half of the output\n");
    std::fflush(stdout);
    sSavedDuringRun = SaveOutputAs(sSaveTarget.c_str());
    std::printf("the other half\n");
    return 0;
}

TEST_F(FindSaveTest, SaveDuringARunWritesTheOutputSoFar) {
    Open();
    sSaveTarget = folder_ + "/early.txt";
    exitCapture().sCommandMain = SavesWhileRunning;
    RunLine("x");
    EXPECT_TRUE(sSavedDuringRun);
    const std::string saved = FileBytes(sSaveTarget);
    EXPECT_NE(saved.find("half of the output\n"), std::string::npos);
    EXPECT_EQ(saved.find("the other half"), std::string::npos);
}

TEST_F(FindSaveTest, ASaveThatFailsDuringARunIsSaidAfterIt) {
    Open();
    sSaveTarget = folder_ + "/missing/early.txt";
    exitCapture().sCommandMain = SavesWhileRunning;
    const int beeps = headless::BeepCount();
    RunLine("x");
    EXPECT_FALSE(sSavedDuringRun);
    EXPECT_NE(headless::BeepCount(), beeps);
    ASSERT_GE(sOutput.count, 3u);
    EXPECT_EQ(StoredLine(sOutput.count - 2), "the other half\n");
    EXPECT_EQ(StoredLine(sOutput.count - 1).rfind("Cannot save the output (No such file or directory): ", 0), 0u)
        << StoredLine(sOutput.count - 1);
}

TEST_F(FindSaveTest, AFileThatCannotBeWrittenIsSaidInThePaneAndChangesNothing) {
    Open("lines 40");
    std::filesystem::create_directory(folder_ + "/a folder");
    const std::string readOnly = folder_ + "/locked";
    std::filesystem::create_directory(readOnly);
    chmod(readOnly.c_str(), 0500);
    struct Case {
        std::string name;
        std::string said;
    };
    const Case cases[] = {
        {folder_ + "/missing/out.txt", "No such file or directory"},
        {folder_ + "/a folder", "Is a directory"},
        {readOnly + "/out.txt", geteuid() == 0 ? "" : "Permission denied"},
        {"Q:\\out.txt", "No folder is mapped to its drive"},
    };
    for (const Case& c : cases) {
        if (c.said.empty()) continue;  // root writes anywhere
        const uint32_t before = sOutput.count;
        const std::string firstLine = StoredLine(0);
        CtrlKey('S');
        headless::TypeText(c.name.c_str());
        Key(VK_RETURN, headless::MOD_NONE, '\r');
        // The line stays open with the name, to be put right; the message is the last line.
        EXPECT_EQ(PromptLineKind(), PROMPT_SAVE) << c.name;
        ASSERT_EQ(sOutput.count, before + 1) << c.name;
        EXPECT_EQ(StoredLine(before), "Cannot save the output (" + c.said + "): " + c.name + "\n");
        EXPECT_EQ(StoredLine(0), firstLine);
        EXPECT_EQ(TopLine(), pane().maxTopLine) << "the message is in view";
        Key(VK_ESCAPE);
    }
    chmod(readOnly.c_str(), 0700);
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"a folder", "locked"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder_ + "/a folder"));
    EXPECT_TRUE(std::filesystem::is_empty(readOnly));
}

}  // namespace
