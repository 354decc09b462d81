// The edit control as a desktop text field: Ctrl+A, moving, selecting and deleting by words, and
// a middle click that pastes the primary selection at the pointer. And the scroll bar's thumb
// track at the pointer's own resolution.
#include <string>
#include <vector>

#include "controls_fixture.h"

using namespace ctltest;
using headless::MOD_CTRL;
using headless::MOD_NONE;
using headless::MOD_SHIFT;

namespace {

using TextFieldTest = EditControlTest;

struct KeyCase {
    const char* name;
    std::vector<std::pair<unsigned, int>> keys;
    std::string text;
    std::pair<int, int> sel;
};

// The text is "copy  one two" with the caret at its end.
TEST_F(TextFieldTest, SelectAllWordsAndDelete) {
    const KeyCase cases[] = {
        {"Ctrl+A selects everything", {{'A', MOD_CTRL}}, "copy  one two", {0, 13}},
        {"Ctrl+A, Delete empties the line", {{'A', MOD_CTRL}, {VK_DELETE, MOD_NONE}}, "", {0, 0}},
        {"Ctrl+A then typing replaces it all", {{'A', MOD_CTRL}, {'X', MOD_SHIFT}}, "X", {1, 1}},
        {"Ctrl+Left goes to the start of the last word", {{VK_LEFT, MOD_CTRL}}, "copy  one two", {10, 10}},
        {"Ctrl+Left twice skips the blanks before a word",
         {{VK_LEFT, MOD_CTRL}, {VK_LEFT, MOD_CTRL}, {VK_LEFT, MOD_CTRL}}, "copy  one two", {0, 0}},
        {"Ctrl+Right from the start goes past the word and its blanks",
         {{VK_HOME, MOD_NONE}, {VK_RIGHT, MOD_CTRL}}, "copy  one two", {6, 6}},
        {"Ctrl+Shift+Left selects a word", {{VK_LEFT, MOD_CTRL | MOD_SHIFT}}, "copy  one two", {10, 13}},
        {"Ctrl+Shift+Left twice selects two words",
         {{VK_LEFT, MOD_CTRL | MOD_SHIFT}, {VK_LEFT, MOD_CTRL | MOD_SHIFT}}, "copy  one two", {6, 13}},
        {"Ctrl+Shift+Right from the start, Delete",
         {{VK_HOME, MOD_NONE}, {VK_RIGHT, MOD_CTRL | MOD_SHIFT}, {VK_DELETE, MOD_NONE}}, "one two", {0, 0}},
        {"Delete removes the byte after the caret", {{VK_HOME, MOD_NONE}, {VK_DELETE, MOD_NONE}}, "opy  one two", {0, 0}},
        {"Ctrl+Backspace removes the word before the caret", {{VK_BACK, MOD_CTRL}}, "copy  one ", {10, 10}},
        {"Ctrl+Backspace after blanks takes them with the word",
         {{VK_LEFT, MOD_CTRL}, {VK_BACK, MOD_CTRL}}, "copy  two", {6, 6}},
        {"Ctrl+Delete removes the word after the caret and its blanks",
         {{VK_HOME, MOD_NONE}, {VK_DELETE, MOD_CTRL}}, "one two", {0, 0}},
        {"Ctrl+Delete at the end does nothing", {{VK_DELETE, MOD_CTRL}}, "copy  one two", {13, 13}},
    };
    for (const KeyCase& c : cases) {
        const HWND e = Edit("copy  one two");
        headless::KeyPress(VK_END);
        for (const auto& [vk, mods] : c.keys) headless::KeyPress(vk, mods, vk == 'X' ? 'X' : 0);
        headless::Pump();
        EXPECT_EQ(Text(e), c.text) << c.name;
        EXPECT_EQ(Sel(e), c.sel) << c.name;
        DestroyWindow(host_);
    }
}

TEST_F(TextFieldTest, MiddleClickPastesThePrimarySelectionsFirstLineAtThePointer) {
    const HWND e = Edit("ab");
    headless::SetPrimarySelection("caf\xC3\xA9\tx\nsecond line");
    // Far right of the text: the caret goes to the end and the selection's first line follows.
    headless::MouseDown(e, 150, 12, 2);
    headless::MouseUp(e, 150, 12, 2);
    headless::Pump();
    EXPECT_EQ(Text(e), "abcaf\xE9 x");
    EXPECT_EQ(Sel(e), (std::pair<int, int>{8, 8}));
    // At the left edge: before everything. The clipboard plays no part.
    headless::SetHostClipboard("clipboard");
    headless::SetPrimarySelection("<");
    headless::MouseDown(e, 1, 12, 2);
    headless::MouseUp(e, 1, 12, 2);
    headless::Pump();
    EXPECT_EQ(Text(e), "<abcaf\xE9 x");
    // An empty primary selection changes nothing.
    headless::SetPrimarySelection("");
    headless::MouseDown(e, 1, 12, 2);
    headless::MouseUp(e, 1, 12, 2);
    headless::Pump();
    EXPECT_EQ(Text(e), "<abcaf\xE9 x");
    headless::SetHostClipboard("");
}

TEST_F(TextFieldTest, ADraggedThumbReportsEveryRowItMovesAndItsPlaceOnTheTrack) {
    const HWND h = Host(200, 216, WS_OVERLAPPEDWINDOW | WS_VSCROLL);
    RECT r;
    GetClientRect(h, &r);
    const int barX = r.right + 8;
    int offset = -1, room = -1;
    EXPECT_FALSE(GetScrollThumbTrack(h, SB_VERT, &offset, &room));  // no drag
    std::vector<std::pair<int, int>> seen;  // (offset, LOWORD position) at each SB_THUMBTRACK
    gHook = [&](HWND wnd, UINT msg, WPARAM code, LPARAM lParam) {
        if (wnd != h || msg != WM_VSCROLL || code != SB_THUMBTRACK) return false;
        int o = -1, rm = -1;
        EXPECT_TRUE(GetScrollThumbTrack(h, SB_VERT, &o, &rm));
        seen.emplace_back(o, LOWORD(static_cast<DWORD>(lParam)));
        room = rm;
        return true;
    };
    const int thumbY = 16 + 8;
    headless::MouseDown(h, barX, thumbY);
    for (int dy = 1; dy <= 5; ++dy) headless::MouseMove(h, barX, thumbY + dy);
    headless::MouseMove(h, barX, r.bottom + 40);  // past the track's end
    headless::MouseUp(h, barX, r.bottom + 40);
    headless::Pump();
    ASSERT_EQ(seen.size(), 6u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)].first, i + 1);  // one row each
    EXPECT_GT(room, 100);
    EXPECT_EQ(seen.back().first, room);
    EXPECT_EQ(seen.back().second, 100);
    EXPECT_FALSE(GetScrollThumbTrack(h, SB_VERT, &offset, &room));  // released
}

}  // namespace
