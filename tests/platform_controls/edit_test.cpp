// The edit control: typing, caret keys, selection by keys and mouse, the clipboard keys, the
// text messages, sideways scrolling, the blinking caret and subclassing.
#include <cstring>

#include "controls_fixture.h"

using namespace ctltest;
using headless::MOD_CTRL;
using headless::MOD_NONE;
using headless::MOD_SHIFT;

namespace {

// Adds key and clipboard helpers to the shared edit fixture. Key pumps after the press, so a test
// can check the control directly afterwards.
class EditTest : public EditControlTest {
protected:
    // Sends no character code, so it suits keys that act by their virtual code; text goes through
    // TypeText or an explicit KeyPress.
    static void Key(unsigned vk, int mods = MOD_NONE) {
        headless::KeyPress(vk, mods);
        headless::Pump();
    }
    static std::string ClipboardText() {
        std::string out;
        // An empty result can mean that the clipboard would not open or that it holds no text.
        if (!OpenClipboard(0)) return out;
        if (const HANDLE h = GetClipboardData(CF_TEXT)) {
            if (const char* p = static_cast<const char*>(GlobalLock(h))) {
                // The text is copied out before the unlock, since p may not be used after it.
                out = p;
                GlobalUnlock(h);
            }
        }
        CloseClipboard();
        return out;
    }
};

TEST_F(EditTest, TypingAndTheTextMessages) {
    const HWND e = Edit("start");
    EXPECT_EQ(Text(e), "start");
    EXPECT_EQ(Sel(e), (std::pair<int, int>{0, 0}));  // new text puts the caret at the start
    // Without this the typed text would land in front of "start".
    Key(VK_END);
    headless::TypeText(" Go 42");
    headless::KeyPress(0, MOD_NONE, 0xE9);  // Windows-1252 e acute
    headless::Pump();
    EXPECT_EQ(Text(e), "start Go 42\xE9");
    // 5 bytes of "start", 6 of " Go 42" and the one accented byte.
    EXPECT_EQ(GetWindowTextLength(e), 12);
    char small[4];
    // A buffer of 4 takes 3 characters and the terminating zero, and the return value leaves the
    // zero out.
    EXPECT_EQ(GetWindowText(e, small, sizeof small), 3);
    EXPECT_STREQ(small, "sta");
    SetWindowText(e, "new");
    EXPECT_EQ(Text(e), "new");
    // Each change is reported to the parent as EN_CHANGE with the control's id.
    bool sawChange = false;
    // wParam carries the control's id; lParam packs the control's handle in the low word and the
    // notification code in the high word.
    for (const Logged& l : Of(WM_COMMAND))
        if (l.wParam == 101 && HIWORD(static_cast<DWORD>(l.lParam)) == EN_CHANGE &&
            LOWORD(static_cast<DWORD>(l.lParam)) == e)
            sawChange = true;
    EXPECT_TRUE(sawChange);
}

// Keys to press on "abcdef" with the caret at 6, then the text and selection expected. A selection
// with equal ends is a bare caret.
struct KeyCase {
    const char* name;
    std::vector<std::pair<unsigned, int>> keys;
    std::string text;
    std::pair<int, int> sel;
};

TEST_F(EditTest, CaretKeysAndSelection) {
    // Two traces: Left twice takes the caret from 6 to 4, and Backspace removes the d, leaving
    // "abcef" with the caret at 3. Shift+Left twice selects "ef", which X replaces, giving "abcdX"
    // and a caret at 5.
    const KeyCase cases[] = {
        {"Home, Delete", {{VK_HOME, MOD_NONE}, {VK_DELETE, MOD_NONE}}, "bcdef", {0, 0}},
        {"Backspace at the end", {{VK_BACK, MOD_NONE}}, "abcde", {5, 5}},
        {"Left twice, Backspace", {{VK_LEFT, MOD_NONE}, {VK_LEFT, MOD_NONE}, {VK_BACK, MOD_NONE}}, "abcef", {3, 3}},
        {"Backspace at the start does nothing", {{VK_HOME, MOD_NONE}, {VK_BACK, MOD_NONE}}, "abcdef", {0, 0}},
        {"Delete at the end does nothing", {{VK_DELETE, MOD_NONE}}, "abcdef", {6, 6}},
        {"Shift+Left twice selects", {{VK_LEFT, MOD_SHIFT}, {VK_LEFT, MOD_SHIFT}}, "abcdef", {4, 6}},
        {"Shift+Home, Delete", {{VK_LEFT, MOD_NONE}, {VK_HOME, MOD_SHIFT}, {VK_DELETE, MOD_NONE}}, "f", {0, 0}},
        {"Home, Shift+Right, Shift+End", {{VK_HOME, MOD_NONE}, {VK_RIGHT, MOD_SHIFT}, {VK_END, MOD_SHIFT}}, "abcdef", {0, 6}},
        {"Left ends a selection at its start", {{VK_HOME, MOD_SHIFT}, {VK_LEFT, MOD_NONE}}, "abcdef", {0, 0}},
        {"typing replaces the selection", {{VK_LEFT, MOD_SHIFT}, {VK_LEFT, MOD_SHIFT}, {'X', MOD_SHIFT}}, "abcdX", {5, 5}},
        {"Right stops at the end", {{VK_RIGHT, MOD_NONE}, {VK_RIGHT, MOD_NONE}}, "abcdef", {6, 6}},
    };
    for (const KeyCase& c : cases) {
        const HWND e = Edit("abcdef");
        Key(VK_END);
        for (const auto& [vk, mods] : c.keys) {
            // X is the one key in the table that types something, so it alone passes a character.
            headless::KeyPress(vk, mods, vk == 'X' ? 'X' : 0);
            headless::Pump();
        }
        EXPECT_EQ(Text(e), c.text) << c.name;
        EXPECT_EQ(Sel(e), c.sel) << c.name;
        // Each case makes its own host through Edit; TearDown skips those that are already gone.
        DestroyWindow(host_);
    }
}

TEST_F(EditTest, MouseDragSelectsAndShiftClickExtends) {
    const HWND e = Edit("hello world");
    headless::MouseDown(e, 1, 12);
    headless::MouseMove(e, 60, 12);
    headless::MouseMove(e, 400, 12);  // past the end: the selection runs to the last byte
    headless::MouseUp(e, 400, 12);
    headless::Pump();
    EXPECT_EQ(GetFocus(), e);
    // 11 is the length of "hello world", so the drag stopped at the end of the text though the
    // pointer was far beyond it.
    EXPECT_EQ(Sel(e), (std::pair<int, int>{0, 11}));
    headless::MouseDown(e, 1, 12);
    headless::MouseUp(e, 1, 12);
    headless::Pump();
    // A plain click drops the earlier selection and leaves a caret where it hit.
    EXPECT_EQ(Sel(e), (std::pair<int, int>{0, 0}));
    headless::MouseDown(e, 190, 12);  // right of the text's end
    headless::MouseUp(e, 190, 12);
    headless::KeyPress(VK_LEFT, MOD_SHIFT);
    headless::Pump();
    // The click put the caret at 11, and Shift+Left moved one end to 10 while the other stayed.
    EXPECT_EQ(Sel(e), (std::pair<int, int>{10, 11}));
    // A selection is drawn in the highlight colour.
    const plat::Surface* s = headless::ClientSurface(e);
    ASSERT_NE(s, nullptr);
    bool highlighted = false;
    // Row 12 is about the middle of the 24 pixel high control; one pixel of the highlight colour
    // in it is enough.
    for (int x = 0; x < s->width; ++x) highlighted = highlighted || s->at(x, 12) == 0x000080u;
    EXPECT_TRUE(highlighted);
}

TEST_F(EditTest, ClipboardKeys) {
    const HWND e = Edit("one two");
    Key(VK_END);
    // Three steps back from the end select "two".
    Key(VK_LEFT, MOD_SHIFT);
    Key(VK_LEFT, MOD_SHIFT);
    Key(VK_LEFT, MOD_SHIFT);
    headless::KeyPress('C', MOD_CTRL);  // copy
    headless::Pump();
    EXPECT_EQ(ClipboardText(), "two");
    EXPECT_EQ(Text(e), "one two");
    headless::KeyPress('X', MOD_CTRL);  // cut
    headless::Pump();
    EXPECT_EQ(Text(e), "one ");
    Key(VK_HOME);
    headless::KeyPress('V', MOD_CTRL);  // paste
    headless::Pump();
    // Home came first, so the cut word goes in front of what was left, "one ".
    EXPECT_EQ(Text(e), "twoone ");
    // The paste left the caret at 3, behind the inserted word, so this selects "two" again.
    Key(VK_HOME, MOD_SHIFT);
    Key(VK_INSERT, MOD_CTRL);  // copy
    EXPECT_EQ(ClipboardText(), "two");
    Key(VK_END);
    Key(VK_INSERT, MOD_SHIFT);  // paste
    EXPECT_EQ(Text(e), "twoone two");
    // The caret stands at the end after the paste, so the whole line of 10 bytes is selected and
    // cut.
    Key(VK_HOME, MOD_SHIFT);
    Key(VK_DELETE, MOD_SHIFT);  // cut
    EXPECT_EQ(Text(e), "");
    EXPECT_EQ(ClipboardText(), "twoone two");
    // With nothing selected, copy and cut leave the clipboard alone.
    headless::KeyPress('X', MOD_CTRL);
    headless::Pump();
    EXPECT_EQ(ClipboardText(), "twoone two");
}

TEST_F(EditTest, PasteReadsTheHostClipboardUpToTheFirstLineBreak) {
    const HWND e = Edit("");
    headless::SetHostClipboard("caf\xC3\xA9\tbar\nsecond line");
    headless::KeyPress('V', MOD_CTRL);
    headless::Pump();
    // The two UTF-8 bytes C3 A9 become the single byte E9, the tab becomes a blank, and the line
    // break and all after it are dropped.
    EXPECT_EQ(Text(e), "caf\xE9 bar");
}

TEST_F(EditTest, TextBeyondTheViewScrollsOnlyWithAutoHScroll) {
    const HWND fixed = Edit("", WS_BORDER, 60);
    headless::TypeText("wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww");
    headless::Pump();
    // The exact count depends on the width of a w in the font, so the test sets bounds instead of
    // a number.
    const int kept = GetWindowTextLength(fixed);
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 40);  // refused once the view was full
    DestroyWindow(host_);

    const HWND e = Edit("", WS_BORDER | ES_AUTOHSCROLL, 60);
    headless::TypeText("abcdefghijklmnopqrstuvwxyz0123456789");
    headless::Pump();
    // 26 letters and 10 digits: none was refused, though they do not fit in 60 pixels.
    EXPECT_EQ(GetWindowTextLength(e), 36);
    // Copies the surface, because the control draws into its own again on the next key and the two
    // views could not be compared.
    const plat::Surface atEnd = *headless::ClientSurface(e);
    Key(VK_HOME);
    const plat::Surface atHome = *headless::ClientSurface(e);
    EXPECT_NE(atEnd.pixels, atHome.pixels);  // the view slid back to the start
    Key(VK_END);
    // Going back to the end must show the same part of the text as typing did.
    EXPECT_EQ(atEnd.pixels, headless::ClientSurface(e)->pixels);
}

TEST_F(EditTest, TheCaretBlinksWhileFocused) {
    const HWND e = Edit("");
    const plat::Surface* s = headless::ClientSurface(e);
    ASSERT_NE(s, nullptr);
    const int x = 2, y = s->height / 2;  // the caret of an empty line, at the left margin
    std::vector<bool> seen;
    // Samples the caret's pixel over about 1.4 seconds. Both states must turn up, so the test does
    // not depend on the phase in which it starts.
    for (int i = 0; i < 14; ++i) {
        seen.push_back(IsDark(s->at(x, y)));
        Sleep(100);
        headless::Pump();
    }
    EXPECT_NE(std::count(seen.begin(), seen.end(), true), 0);
    EXPECT_NE(std::count(seen.begin(), seen.end(), false), 0);
    SetFocus(host_);
    // Leaves time for a blink that might still be due, and the pump then delivers it, so a caret
    // that kept blinking could show.
    Sleep(600);
    headless::Pump();
    EXPECT_FALSE(IsDark(s->at(x, y)));  // no caret without the focus
}

// At file scope because a window procedure is a plain function and cannot capture the test's
// locals.
WNDPROC sOriginal = nullptr;
std::vector<UINT> sSeen;
LRESULT CALLBACK Swallower(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    sSeen.push_back(msg);
    // Enter and Tab end here: returning without CallWindowProc keeps them from the edit control.
    if (msg == WM_CHAR && (wParam == 13 || wParam == 9)) return 0;
    return CallWindowProc(sOriginal, wnd, msg, wParam, lParam);
}

TEST_F(EditTest, ASubclassSeesEveryMessageFirst) {
    const HWND e = Edit("");
    sSeen.clear();
    // Must be stored before the next line installs Swallower, which forwards through it from the
    // first message on.
    sOriginal = reinterpret_cast<WNDPROC>(static_cast<intptr_t>(GetWindowLong(e, GWL_WNDPROC)));
    SetWindowLong(e, GWL_WNDPROC, Swallower);
    headless::TypeText("ab\r\tc");
    headless::Pump();
    EXPECT_EQ(Text(e), "abc");
    // All five characters reached the subclass, a, b, Enter, Tab and c, while the text above holds
    // just three.
    EXPECT_EQ(std::count(sSeen.begin(), sSeen.end(), WM_CHAR), 5);
    // WM_GETTEXT is in the list because of the Text call above, so this check has to come after
    // it.
    EXPECT_NE(std::find(sSeen.begin(), sSeen.end(), WM_GETTEXT), sSeen.end());
}

}  // namespace

// An edit control given a font of the UTF-8 set holds UTF-8: typed characters of every kind
// go in whole (Windows-1252 ones as WM_CHAR, the rest as WM_UNICHAR), and the caret keys,
// Backspace and Delete go by character. With the ANSI font the characters past Windows-1252
// are not taken.
TEST_F(EditTest, Utf8FontEditsByCharacter) {
    LOGFONT lf{};
    GetObject(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
    lf.lfCharSet = UTF8_CHARSET;
    const HFONT utf8 = CreateFontIndirect(&lf);
    {
        const HWND ansi = Edit("");
        headless::TypeUtf8("a\xE6\x97\xA5\xC3\xA9");  // a 日 é
        headless::Pump();
        EXPECT_EQ(Text(ansi), "a\xE9");
        DestroyWindow(host_);
    }
    const HWND e = Edit("");
    SendMessage(e, WM_SETFONT, utf8, 1);
    EXPECT_EQ(static_cast<HFONT>(SendMessage(e, WM_GETFONT, 0, 0)), utf8);
    headless::TypeUtf8("a\xE6\x97\xA5\xF0\x9F\x98\x80");  // a 日 😀
    headless::KeyPress(0, MOD_NONE, 0xE9);                // é typed as Windows-1252
    headless::Pump();
    EXPECT_EQ(Text(e), "a\xE6\x97\xA5\xF0\x9F\x98\x80\xC3\xA9");
    struct Step {
        unsigned vk;
        int mods;
        std::string text;
        std::pair<int, int> sel;
    } steps[] = {
        {VK_LEFT, MOD_NONE, "a\xE6\x97\xA5\xF0\x9F\x98\x80\xC3\xA9", {8, 8}},   // before é
        {VK_BACK, MOD_NONE, "a\xE6\x97\xA5\xC3\xA9", {4, 4}},                  // the emoji whole
        {VK_LEFT, MOD_SHIFT, "a\xE6\x97\xA5\xC3\xA9", {1, 4}},                 // 日 selected whole
        {VK_DELETE, MOD_NONE, "a\xC3\xA9", {1, 1}},
        {VK_DELETE, MOD_NONE, "a", {1, 1}},
        {VK_LEFT, MOD_NONE, "a", {0, 0}},
    };
    for (const Step& step : steps) {
        Key(step.vk, step.mods);
        EXPECT_EQ(Text(e), step.text) << step.vk;
        EXPECT_EQ(Sel(e), step.sel) << step.vk;
    }
    // Copy and paste keep every character.
    SetWindowText(e, "\xE6\x97\xA5\xE6\x9C\xAC");  // 日本
    Key(VK_END);
    Key(VK_HOME, MOD_SHIFT);
    headless::KeyPress('C', MOD_CTRL);
    headless::Pump();
    EXPECT_EQ(headless::HostClipboard(), "\xE6\x97\xA5\xE6\x9C\xAC");
    Key(VK_END);
    headless::SetHostClipboard("\xCE\xA9\xF0\x9F\x8E\x89\nrest");  // Ω 🎉
    headless::KeyPress('V', MOD_CTRL);
    headless::Pump();
    EXPECT_EQ(Text(e), "\xE6\x97\xA5\xE6\x9C\xAC\xCE\xA9\xF0\x9F\x8E\x89");
    // A click lands between characters, never inside one.
    for (int x = 1; x < 120; x += 3) {
        headless::MouseDown(e, x, 12);
        headless::MouseUp(e, x, 12);
        headless::Pump();
        const int caret = Sel(e).first;
        EXPECT_TRUE(caret == 0 || caret == 3 || caret == 6 || caret == 8 || caret == 12) << x << " " << caret;
    }
    DestroyWindow(host_);
    DeleteObject(utf8);
}
