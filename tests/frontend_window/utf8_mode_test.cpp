// Display > UTF-8 Text: the fourth mode's check mark and win.ini setting, the pane drawing
// UTF-8, Copy, Find and the mouse by character, the edit line and history in UTF-8, and names
// that go to the file system as typed.
#include "window_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/host/state.h"
#include "frontend/window/console_window.h"
#include "frontend/window/find.h"
#include "frontend/window/history.h"
#include "frontend/window/utf8_text.h"

using namespace wintest;

namespace {

constexpr int kDisplayMenu = 2;
constexpr int kUtf8Item = 3;
constexpr int kOemItem = 1;
constexpr int kAnsiItem = 0;

class Utf8ModeTest : public WindowTest {
public:
    void SetUp() override {
        WindowTest::SetUp();
        folder_ = MakeOwnFolder("utf8");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override {
        WindowTest::TearDown();
        plat::dos::SetNameCodePage(plat::dos::NAMES_ANSI);
        std::filesystem::remove_all(folder_);
    }
    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Profile() {
        std::ifstream in(ProfileFile());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<bool> Checks() {
        std::vector<bool> out;
        for (UINT id : {IDM_ANSI, IDM_OEM, IDM_COURIER, IDM_UTF8})
            out.push_back((MenuState(consoleWindow().sDisplayMenu, id) & MF_CHECKED) != 0);
        return out;
    }
    // The first pane row that shows `text`, or -1.
    int RowOf(const std::string& text) const {
        for (int row = 0; row < VisibleLines(); ++row)
            if (RowShows(row, text)) return row;
        return -1;
    }
    std::string EditText() const {
        char text[512] = {};
        GetWindowText(consoleWindow().sEditWnd, text, sizeof text);
        return text;
    }
    std::string folder_;
};

const char* const kScripts[] = {
    "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen",                       // German
    "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1",  // Greek
    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",                // Russian
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE4\xB8\xAD\xE6\x96\x87",    // 日本語 中文
    "\xF0\x9F\x98\x80 \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90",            // 😀 ┌─┐
};

TEST_F(Utf8ModeTest, TheFourthModeHasTheCheckAloneAndIsKeptUntilASystemModeIsChosen) {
    Open();
    EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false, false}));
    Choose(kDisplayMenu, kUtf8Item);
    EXPECT_EQ(toggles().sCharSetMode, IDM_UTF8);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false, true}));
    EXPECT_NE(Profile().find("UTF8Text=1"), std::string::npos);
    LOGFONT lf{};
    GetObject(sStdoutWindow.font, sizeof lf, &lf);
    EXPECT_EQ(lf.lfCharSet, UTF8_CHARSET);
    EXPECT_NE(SendMessage(consoleWindow().sEditWnd, WM_GETFONT, 0, 0), 0);
    Choose(kDisplayMenu, kAnsiItem);
    EXPECT_EQ(Checks(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(Profile().find("UTF8Text"), std::string::npos);
    EXPECT_EQ(SendMessage(consoleWindow().sEditWnd, WM_GETFONT, 0, 0), 0);
}

TEST_F(Utf8ModeTest, TheNextStartOpensInTheModeKept) {
    std::ofstream(ProfileFile()) << "[vork]\nUTF8Text=1\n";
    Open();
    EXPECT_EQ(toggles().sCharSetMode, IDM_UTF8);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false, true}));
    Choose(kDisplayMenu, kOemItem);
    EXPECT_EQ(toggles().sCharSetMode, IDM_OEM);
    EXPECT_EQ(Profile().find("UTF8Text"), std::string::npos);
}

TEST_F(Utf8ModeTest, ThePaneShowsEveryScriptAndInvalidBytesAsAnsi) {
    std::string text;
    for (const char* line : kScripts) text += std::string(line) + "\n";
    text += "M\xFCnchen\n";  // Latin-1
    const std::string path = File("scripts.txt", text);
    Open();
    Choose(kDisplayMenu, kUtf8Item);
    RunLine("type " + path);
    for (const char* line : kScripts) EXPECT_GE(RowOf(line), 0) << line;
    // The Latin-1 byte shows as the ANSI character it is, which is the same picture as ü.
    EXPECT_GE(RowOf("M\xC3\xBCnchen"), 0);
}

TEST_F(Utf8ModeTest, TheMouseAndCopyTakeWholeCharacters) {
    const std::string path = File("wide.txt", "a\xE6\x97\xA5\xE6\x9C\xAC" "b\nM\xFCnchen \xE2\x82\xAC\n");  // a日本b
    Open();
    Choose(kDisplayMenu, kUtf8Item);
    RunLine("type " + path);
    const int row = RowOf("a\xE6\x97\xA5\xE6\x9C\xAC" "b");
    ASSERT_GE(row, 0);
    struct Case {
        int from, to;
        std::string copied;
    } cases[] = {
        {1, 5, "\xE6\x97\xA5\xE6\x9C\xAC"},          // both wide characters, cell by cell
        {0, 2, "a\xE6\x97\xA5"},                     // ending in 日's second cell takes it whole
        {2, 6, "\xE6\x9C\xAC" "b"},                  // starting in its second cell leaves it out
        {0, 40, "a\xE6\x97\xA5\xE6\x9C\xAC" "b"},
    };
    for (const Case& c : cases) {
        Drag(c.from, row, c.to, row);
        ASSERT_TRUE(CopyEnabled()) << c.from;
        SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_COPY, 0);
        Pump();
        EXPECT_EQ(ClipboardText(CF_UTF8TEXT), c.copied + "\r\n") << c.from << "-" << c.to;
    }
    // A byte that is not UTF-8 is copied as the character shown for it.
    Drag(0, row + 1, 40, row + 1);
    SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_COPY, 0);
    Pump();
    EXPECT_EQ(ClipboardText(CF_UTF8TEXT), "M\xC3\xBCnchen \xE2\x82\xAC\r\n");
    EXPECT_EQ(headless::HostClipboard(), "M\xC3\xBCnchen \xE2\x82\xAC\n");
}

TEST_F(Utf8ModeTest, FindIgnoresCaseInEveryScriptUnlessTheTextHasACapital) {
    const std::string path = File("case.txt", "x \xC3\x84rger \xCE\xA9mega\nx \xC3\xA4rger \xCF\x89mega\n");  // Ärger Ωmega / ärger ωmega
    Open();
    Choose(kDisplayMenu, kUtf8Item);
    RunLine("type " + path);
    uint32_t first = 0;
    while (first < sOutput.count && std::string(sOutput.lines[first]).rfind("x ", 0) != 0) ++first;
    ASSERT_LT(first + 1, sOutput.count);
    struct Case {
        std::string text;
        bool heedsCase;
        uint32_t line;
        std::size_t start, length;
    } cases[] = {
        {"\xC3\xA4rger", false, first, 2, 6},        // ä finds Ä
        {"\xCF\x89mega", false, first, 9, 6},        // ω finds Ω
        {"\xC3\x84rger", true, first, 2, 6},         // Ä finds Ä ...
        {"\xC3\x84RGER", true, 0, 0, 0},             // ... and only what has its capitals
        {"\xCE\xA9", true, first, 9, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const BOOL heeds = FindHeedsCase(c.text.data(), c.text.size());
        EXPECT_EQ(heeds != 0, c.heedsCase);
        FindMatch m{};
        const BOOL found = FindInStore(c.text.data(), c.text.size(), heeds, first, 0, TRUE, &m);
        EXPECT_EQ(found != 0, c.length != 0);
        if (!found) continue;
        EXPECT_EQ(m.line, c.line);
        EXPECT_EQ(m.start, c.start);
        EXPECT_EQ(m.length, c.length);
    }
    // Ä searched upwards from the second line's end finds the first line's, not ä.
    FindMatch m{};
    ASSERT_TRUE(FindInStore("\xC3\x84", 2, TRUE, first + 1, SIZE_MAX, FALSE, &m));
    EXPECT_EQ(m.line, first);
}

// Hangul typed with an input method, as SDL reports what ibus sends: each syllable composed at
// the caret, outside the line, until it is committed; the line then runs.
TEST_F(Utf8ModeTest, ANameComposedWithAnInputMethodRuns) {
    File("\xED\x95\x9C\xEA\xB8\x80.txt", "ok\n");  // 한글.txt
    Open();
    Choose(kDisplayMenu, kUtf8Item);
    SetFocus(consoleWindow().sEditWnd);
    SetWindowText(consoleWindow().sEditWnd, "");
    const std::string typed = "type " + folder_ + "/";
    headless::TypeText(typed.c_str());
    const struct {
        std::vector<const char*> steps;
        const char* committed;
    } syllables[] = {
        {{"\xE3\x85\x8E", "\xED\x95\x98", "\xED\x95\x9C"}, "\xED\x95\x9C"},  // ㅎ 하 한
        {{"\xE3\x84\xB1", "\xEA\xB7\xB8", "\xEA\xB8\x80"}, "\xEA\xB8\x80"},  // ㄱ 그 글
    };
    std::string line = typed;
    for (const auto& syllable : syllables) {
        for (const char* step : syllable.steps) {
            headless::Compose(step, 0, 1);
            Pump();
            EXPECT_EQ(EditText(), line);
        }
        headless::Compose("", 0, -1);
        headless::TypeUtf8(syllable.committed);
        Pump();
        line += syllable.committed;
        EXPECT_EQ(EditText(), line);
    }
    headless::TypeText(".txt");
    Key(VK_RETURN, headless::MOD_NONE, '\r');
    EXPECT_GE(RowOf("ok"), 0);
}

TEST_F(Utf8ModeTest, ALineTypedInAnyScriptRunsAndOpensTheFileSoNamed) {
    File("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\n");  // こんにちは
    Open();
    Choose(kDisplayMenu, kUtf8Item);
    SetFocus(consoleWindow().sEditWnd);
    SetWindowText(consoleWindow().sEditWnd, "");
    headless::TypeText("type ");
    headless::TypeUtf8((folder_ + "/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt").c_str());
    Pump();
    EXPECT_EQ(EditText(), "type " + folder_ + "/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt");
    Key(VK_RETURN, headless::MOD_NONE, '\r');
    EXPECT_GE(RowOf("\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF"), 0);
    // dir lists the name as it is, and ? matches one character of it.
    RunLine("dir " + folder_ + "/\xE6\x97\xA5?\xE8\xAA\x9E.*");
    bool listed = false;
    for (uint32_t i = 0; i < sOutput.count; ++i)
        listed = listed || std::string(sOutput.lines[i]).find("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E") != std::string::npos;
    EXPECT_TRUE(listed);
    // Its columns line up with those of an ASCII name: the name is padded by cells.
    File("ascii.txt", std::string(16, 'x'));
    RunLine("dir " + folder_);
    std::vector<uint64_t> sizeEnds;
    for (uint32_t i = 0; i < sOutput.count; ++i) {
        const std::string line = sOutput.lines[i];
        const std::size_t at = line.find(" 16 ");
        if (at != std::string::npos) sizeEnds.push_back(PaneColumns(line.data(), at + 3));
    }
    ASSERT_EQ(sizeEnds.size(), 2u);
    EXPECT_EQ(sizeEnds[0], sizeEnds[1]);
}

TEST_F(Utf8ModeTest, ADroppedFileKeepsEveryCharacterOfItsName) {
    const std::string path = File("\xE6\x97\xA5\xF0\x9F\x98\x80.txt", "x\n");  // 日😀.txt
    Open();
    Choose(kDisplayMenu, kUtf8Item);
    SetWindowText(consoleWindow().sEditWnd, "type");
    SendMessage(consoleWindow().sEditWnd, EM_SETSEL, 0, MAKELONG(4, 4));
    headless::DropFile(hostRun().sMainWnd, path);
    Pump();
    EXPECT_EQ(EditText(), "type " + path);
}

TEST_F(Utf8ModeTest, HistoryIsKeptInUtf8AndShownInTheModesSet) {
    std::filesystem::create_directories(StateFolder() + "/vork");
    std::ofstream(HistoryPath(), std::ios::binary) << "echo caf\xE9\n";  // an older line, in Windows-1252
    Open();
    Choose(kDisplayMenu, kUtf8Item);
    RunLine("echo \xCE\xA9 \xC3\xA9");  // Ω é
    SetFocus(consoleWindow().sEditWnd);
    Key(VK_UP);
    EXPECT_EQ(EditText(), "echo \xCE\xA9 \xC3\xA9");
    Key(VK_UP);
    EXPECT_EQ(EditText(), "echo caf\xC3\xA9");
    std::ifstream in(HistoryPath(), std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_EQ(file.str(), "echo caf\xE9\necho \xCE\xA9 \xC3\xA9\n");
    // In the ANSI set the line shows with "?" for what that set lacks.
    Key(VK_ESCAPE);
    Choose(kDisplayMenu, kAnsiItem);
    SetWindowText(consoleWindow().sEditWnd, "");
    SetFocus(consoleWindow().sEditWnd);
    Key(VK_UP);
    EXPECT_EQ(EditText(), "echo ? \xE9");
}

}  // namespace
