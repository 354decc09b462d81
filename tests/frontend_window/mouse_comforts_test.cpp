// The mouse beyond the plain drag: Alt+drag and Ctrl+drag make a block, double and triple clicks select a
// word and a line, a right click copies, a drag past the pane's edge scrolls faster farther
// out; and a file dropped on the window puts its name at the caret of the command line.
#include "window_fixture.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>

#include "frontend/window/drop.h"
#include "frontend/window/find.h"
#include "frontend/window/prompt_line.h"
#include "frontend/window/selection.h"
#include "frontend/window/console_window.h"
#include "frontend/host/state.h"
#include "frontend/window/pane.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/user/menu_internal.h"

using namespace wintest;

namespace {

class MouseComfortsTest : public WindowTest {
public:
    void Click(int col, int row, int button = 0) {
        const int x = col * CharWidth() + 1, y = row * LineHeight() + 1;
        headless::MouseDown(hostRun().sPaneWnd, x, y, button);
        headless::MouseUp(hostRun().sPaneWnd, x, y, button);
        Pump();
    }
    std::string EditText() const {
        char text[512] = "";
        GetWindowText(consoleWindow().sEditWnd, text, sizeof text);
        return text;
    }
    void Copy() { SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_COPY, 0); }
};

// Ctrl+drag as well, for the desktops whose window manager takes Alt+drag to move the window.
TEST_F(MouseComfortsTest, AltDragMakesABlockWhateverBlockModeSays) {
    Open("lines 12");
    const struct {
        const char* name;
        unsigned vk;
        int modifier;
    } held[] = {{"Alt", VK_MENU, headless::MOD_ALT}, {"Ctrl", VK_CONTROL, headless::MOD_CTRL}};
    for (const auto& h : held) {
        headless::KeyDown(h.vk, h.modifier);
        Drag(2, 3, 6, 5);
        headless::KeyUp(h.vk, 0);
        Pump();
        EXPECT_EQ(toggles().blockMode, 0) << h.name;
        EXPECT_EQ(selection().markBlockMode, 1) << h.name;
        // The key's release after the drag is not a menu key.
        EXPECT_FALSE(plat::menu::Tracking()) << h.name;
        Copy();
        EXPECT_EQ(ClipboardText(), "ne 0\r\nne 0\r\nne 0\r\n") << h.name;
    }
    // Without Alt the next drag is a stream again.
    Drag(2, 3, 6, 5);
    EXPECT_EQ(selection().markBlockMode, 0);
    Copy();
    EXPECT_EQ(ClipboardText(), LineText(3).substr(2) + "\r\n" + LineText(4) + "\r\n" + LineText(5).substr(0, 6) + "\r\n");
    // A plain Alt press and release still opens the menu bar.
    Key(VK_MENU, headless::MOD_ALT);
    EXPECT_TRUE(plat::menu::Tracking());
    Key(VK_ESCAPE);
}

TEST_F(MouseComfortsTest, DoubleAndTripleClicksSelectAWordAndALine) {
    Open("ragged");
    struct Case {
        const char* name;
        int clicks, col, row;
        const char* copied;  // null: nothing is selected
    };
    const Case cases[] = {
        {"double on a word", 2, 5, 2, "considerably\r\n"},
        {"double on its first letter", 2, 2, 2, "considerably\r\n"},
        {"double after a TAB", 2, 9, 3, "length\r\n"},
        {"double on a blank", 2, 1, 2, nullptr},
        {"double past the line's end", 2, 20, 0, nullptr},
        {"triple", 3, 5, 2, "a considerably longer line\r\n"},
        {"triple on a TAB line", 3, 0, 3, "mid\tlength\r\n"},
        {"triple on an empty line", 3, 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.clicks; ++i) Click(c.col, c.row);
        if (!c.copied) {
            EXPECT_FALSE(CopyEnabled()) << c.name;
        } else {
            ASSERT_TRUE(CopyEnabled()) << c.name;
            Copy();
            EXPECT_EQ(ClipboardText(), c.copied) << c.name;
        }
        ForgetClicks();
    }
    // A click and at once a drag from the same cell is the drag it always was.
    Click(5, 2);
    headless::MouseDown(hostRun().sPaneWnd, 5 * CharWidth() + 1, 2 * LineHeight() + 1);
    headless::MouseMove(hostRun().sPaneWnd, 2 * CharWidth() + 1, 4 * LineHeight() + 1);
    headless::MouseUp(hostRun().sPaneWnd, 2 * CharWidth() + 1, 4 * LineHeight() + 1);
    Pump();
    Copy();
    EXPECT_EQ(ClipboardText(), "siderably longer line\r\nmid\tlength\r\nxy\r\n");
    // The pointer leaving the cell and coming back before the release is a drag too.
    ForgetClicks();
    Click(5, 2);
    headless::MouseDown(hostRun().sPaneWnd, 5 * CharWidth() + 1, 2 * LineHeight() + 1);
    headless::MouseMove(hostRun().sPaneWnd, 9 * CharWidth() + 1, 2 * LineHeight() + 1);
    Pump();
    headless::MouseMove(hostRun().sPaneWnd, 5 * CharWidth() + 1, 2 * LineHeight() + 1);
    headless::MouseUp(hostRun().sPaneWnd, 5 * CharWidth() + 1, 2 * LineHeight() + 1);
    Pump();
    EXPECT_FALSE(CopyEnabled());
}

// A double click takes a name out of the punctuation round it: commas, semicolons, bars, quotes
// and brackets end a word, a dot does not.
TEST_F(MouseComfortsTest, ADoubleClickedWordEndsAtPunctuation) {
    Open("lines 1");
    sOutput.Clear();
    const char* line = "m.bin,c.bin;x|\"q\"(r)[s]{t}<u>'v'";
    --sOutput.busy;  // captured as a command's output is
    CaptureOutput(line, static_cast<WORD>(std::strlen(line)), PIECE_TEXT);
    CaptureOutput("", 0, PIECE_NEWLINE);
    ++sOutput.busy;
    RepaintPane();
    const struct {
        int col;
        const char* word;
    } cases[] = {{2, "m.bin"}, {8, "c.bin"}, {12, "x"}, {15, "q"}, {18, "r"}, {21, "s"}, {24, "t"}, {27, "u"}, {30, "v"}};
    for (const auto& c : cases) {
        Click(c.col, 0);
        Click(c.col, 0);
        ASSERT_TRUE(CopyEnabled()) << c.word;
        Copy();
        EXPECT_EQ(ClipboardText(), std::string(c.word) + "\r\n");
        ForgetClicks();
    }
}

TEST_F(MouseComfortsTest, ARightClickOnASelectionCopiesIt) {
    Open("lines 12");
    const std::string before = ClipboardText();
    Click(3, 3, 1);  // nothing marked: nothing happens
    EXPECT_EQ(ClipboardText(), before);
    Drag(5, 2, 12, 2);
    Click(20, 8, 1);
    EXPECT_EQ(ClipboardText(), "0000002\r\n");
    EXPECT_FALSE(CopyEnabled());
    EXPECT_TRUE(InvertedCells(VisibleLines(), 40).empty());
}

TEST_F(MouseComfortsTest, DraggingPastTheEdgeScrollsFasterFartherOut) {
    Open("lines 400");
    UseFakeClock(5000);
    SetTopLine(200);
    RepaintPane();
    const int v = VisibleLines();
    struct Case {
        int beyond;  // pixels past the pane's usable bottom (or above its top when negative)
        int lines;   // lines one step scrolls
    };
    const Case cases[] = {
        {1, 1}, {LineHeight(), 1}, {LineHeight() + 1, 2}, {3 * LineHeight(), 3}, {30000, v},
        {-1, 1}, {-LineHeight() - 1, 2}, {-30000, v},
    };
    for (const Case& c : cases) {
        Press(3, 4);
        const uint32_t top = TopLine();
        sFakeNow += 20;
        const int y = c.beyond > 0 ? static_cast<int>(consoleWindow().sPaneUsableHeight) + c.beyond - 1 : c.beyond;
        headless::MouseMove(hostRun().sPaneWnd, 3 * CharWidth() + 1, y);
        Pump();
        const int moved = static_cast<int>(TopLine()) - static_cast<int>(top);
        EXPECT_EQ(c.beyond > 0 ? moved : -moved, c.lines) << c.beyond;
        // The timer's repeat goes on at the same speed.
        sFakeNow += 20;
        SendMessage(hostRun().sPaneWnd, WM_COMMAND, ID_SCROLLDOWN, 0);
        const int again = static_cast<int>(TopLine()) - static_cast<int>(top);
        EXPECT_EQ(c.beyond > 0 ? again : -again, 2 * c.lines) << c.beyond;
        Release(3, 4);
        SetTopLine(200);
        RepaintPane();
    }
}

TEST_F(MouseComfortsTest, ADroppedFilePutsItsNameAtTheCaret) {
    // Drive D: is a folder of its own; C: is the root.
    char pattern[] = "/tmp/vork-drop-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    std::ofstream(folder + "/win.ini") << "[drives]\nD=" << folder << "/data\n";
    std::filesystem::create_directory(folder + "/data");
    plat::kernel::SetProfilePath((folder + "/win.ini").c_str());
    Open("");
    struct Case {
        const char* name;
        std::string before;  // the command line, the caret at its end
        std::string path;
        std::string after;
    };
    const Case cases[] = {
        {"a host path", "", "/usr/share/doc/x.txt", "/usr/share/doc/x.txt"},
        {"after a word a blank comes first", "type", "/etc/hostname", "type /etc/hostname"},
        {"after a blank none", "type ", "/etc/hostname", "type /etc/hostname"},
        {"with a blank: quoted", "", "/tmp/a b/c.txt", "\"/tmp/a b/c.txt\""},
        {"under a mapped drive: its DOS form", "", folder + "/data/sub/f.txt", "D:\\sub\\f.txt"},
        {"a drive's own folder", "", folder + "/data", "D:\\"},
        {"a Latin-1 letter", "", "/tmp/caf\xC3\xA9", "/tmp/caf\xE9"},
    };
    for (const Case& c : cases) {
        SetWindowText(consoleWindow().sEditWnd, c.before.c_str());
        SendMessage(consoleWindow().sEditWnd, EM_SETSEL, 0, MAKELONG(c.before.size(), c.before.size()));
        headless::DropFile(hostRun().sMainWnd, c.path);
        Pump();
        EXPECT_EQ(EditText(), c.after) << c.name;
        EXPECT_EQ(LOWORD(static_cast<DWORD>(SendMessage(consoleWindow().sEditWnd, EM_GETSEL, 0, 0))), c.after.size()) << c.name;
    }
    // Into the middle of the line, and over a selection.
    SetWindowText(consoleWindow().sEditWnd, "type  more");
    SendMessage(consoleWindow().sEditWnd, EM_SETSEL, 0, MAKELONG(5, 5));
    headless::DropFile(hostRun().sMainWnd, "/x");
    Pump();
    EXPECT_EQ(EditText(), "type /x more");
    SetWindowText(consoleWindow().sEditWnd, "type old.txt more");
    SendMessage(consoleWindow().sEditWnd, EM_SETSEL, 0, MAKELONG(5, 12));
    headless::DropFile(hostRun().sMainWnd, "/x");
    Pump();
    EXPECT_EQ(EditText(), "type /x more");
    EXPECT_EQ(LOWORD(static_cast<DWORD>(SendMessage(consoleWindow().sEditWnd, EM_GETSEL, 0, 0))), 7u);
    // A name the line cannot show is not put there, and the user is told in the pane (a box
    // would take the window's keys until answered).
    SetWindowText(consoleWindow().sEditWnd, "type ");
    headless::ClearMessageBoxes();
    headless::DropFile(hostRun().sMainWnd, "/tmp/\xE4\xB8\xAD.txt");
    Pump();
    EXPECT_EQ(EditText(), "type ");
    EXPECT_TRUE(headless::MessageBoxes().empty());
    ASSERT_GT(sOutput.count, 0u);
    const std::string said(sOutput.lines[sOutput.count - 1], sOutput.LineLength(sOutput.count - 1));
    EXPECT_NE(said.find("cannot show"), std::string::npos) << said;
    // While the line asking for a save name is open, the name goes there.
    Key('S', headless::MOD_CTRL);
    headless::DropFile(hostRun().sMainWnd, "/tmp/out.txt");
    Pump();
    char name[64] = "";
    GetWindowText(GetDlgItem(hostRun().sMainWnd, ID_FINDEDIT), name, sizeof name);
    EXPECT_STREQ(name, "/tmp/out.txt") << "the name given before was selected, and is replaced";
    ClosePromptLine();
    // A window that does not take files gets nothing.
    DragAcceptFiles(hostRun().sMainWnd, FALSE);
    SetWindowText(consoleWindow().sEditWnd, "");
    headless::DropFile(hostRun().sMainWnd, "/tmp/x");
    Pump();
    EXPECT_EQ(EditText(), "");
    plat::kernel::SetProfilePath(nullptr);
    std::filesystem::remove_all(folder);
}

}  // namespace

// Marking offers the text Copy would give (line ends as LF) as the host's primary selection,
// by every way of marking; the clipboard is not touched, and a click that clears the mark
// leaves the primary selection as it was.
TEST_F(MouseComfortsTest, MarkingSetsThePrimarySelectionAndLeavesTheClipboard) {
    Open("ragged");
    headless::SetHostClipboard("kept on the clipboard");
    headless::SetPrimarySelection("");
    struct Case {
        const char* name;
        std::function<void()> mark;
        const char* primary;
    };
    const Case cases[] = {
        {"a drag", [&] { Drag(2, 2, 14, 2); }, "considerably\n"},
        {"a double click", [&] { Click(20, 2); Click(20, 2); }, "longer\n"},
        {"a triple click", [&] { Click(0, 3); Click(0, 3); Click(0, 3); }, "mid\tlength\n"},
        {"an Alt+drag block", [&] {
             headless::KeyDown(VK_MENU, headless::MOD_ALT);
             Drag(2, 2, 5, 3);
             headless::KeyUp(VK_MENU, 0);
             Pump();
         }, "con\nd\t\n"},
        {"a click that clears the mark", [&] { Click(1, 0); }, "con\nd\t\n"},
        {"a Find match", [&] {
             Key('F', headless::MOD_CTRL);
             headless::TypeText("length");
             Key(VK_RETURN, headless::MOD_NONE, '\r');
             Key(VK_ESCAPE);
         }, "length\n"},
        {"the edit line's Shift+Home", [&] {
             SetWindowText(consoleWindow().sEditWnd, "typed line");
             SendMessage(consoleWindow().sEditWnd, EM_SETSEL, 0, MAKELONG(10, 10));
             Key(VK_HOME, headless::MOD_SHIFT);
         }, "typed line"},
    };
    for (const Case& c : cases) {
        c.mark();
        EXPECT_EQ(headless::PrimarySelection(), c.primary) << c.name;
        EXPECT_EQ(headless::HostClipboard(), "kept on the clipboard") << c.name;
    }
}
