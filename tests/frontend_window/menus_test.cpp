// The menus of the real window, chosen by mouse and keyboard: the tables and initial states,
// the toggles' label swaps, the character-set commands and the About box.
#include "window_fixture.h"

#include <cstdlib>

#include "platform/user/menu_internal.h"
#include "frontend/window/console_window.h"
#include "frontend/host/state.h"

using namespace wintest;

namespace {

class MenusTest : public WindowTest {
public:
    // Tries 16 fixed positions, more than the 13 entries of the longest menu checked here. A
    // separator has no label but a valid state, so it is listed as ""; a position past the end has
    // neither and is left out.
    std::vector<std::string> Labels(HMENU menu) {
        std::vector<std::string> out;
        for (int i = 0; i < 16; ++i)
            if (!MenuLabel(menu, i).empty() || GetMenuState(menu, i, MF_BYPOSITION) != 0xFFFF)
                out.push_back(MenuLabel(menu, i));
        return out;
    }
    // The three check marks of the Display menu, ANSI first.
    std::vector<bool> Checks() {
        std::vector<bool> out;
        // The order of the ids is the order of the result: {false, true, false} means that OEM is
        // checked.
        for (UINT id : {IDM_ANSI, IDM_OEM, IDM_COURIER}) out.push_back((MenuState(consoleWindow().sDisplayMenu, id) & MF_CHECKED) != 0);
        return out;
    }
};

TEST_F(MenusTest, TheTablesAndTheInitialStates) {
    Open();
    EXPECT_EQ(Labels(consoleWindow().sMenuBar), (std::vector<std::string>{"&File", "&Edit", "&Display", "&About!"}));
    // The system's items first, where they always were; Save Output As and Find after them.
    EXPECT_EQ(Labels(consoleWindow().sFileMenu),
              (std::vector<std::string>{"&Redirect to Clipboard  On ", "", "&Save Output As...\tCtrl+S"}));
    EXPECT_EQ(Labels(consoleWindow().sEditMenu),
              (std::vector<std::string>{"&Copy", "", "&Block Mode  On ", "", "&Find...\tCtrl+F", "&View Bytes\tF4"}));
    EXPECT_EQ(Labels(consoleWindow().sDisplayMenu),
              (std::vector<std::string>{"&ANSI Character Set", "&OEM Character Set", "&Courier (ANSI Set)",
                                        "&UTF-8 Text", "", "&Keep Earlier Output", "&Pause Long Reports", "",
                                        "Text &Larger\tCtrl++", "Text &Smaller\tCtrl+-", "&Normal Size\tCtrl+0", "",
                                        "&Wrap Long Lines"}));
    EXPECT_EQ(GetMenuState(consoleWindow().sEditMenu, 1, MF_BYPOSITION), MF_SEPARATOR);
    // About! is a command on the bar, not a popup.
    EXPECT_EQ(GetMenuState(consoleWindow().sMenuBar, 3, MF_BYPOSITION) & MF_POPUP, 0u);
    // Compared for equality, so both bits must be set and no other, a check mark included.
    EXPECT_EQ(MenuState(consoleWindow().sEditMenu, IDM_COPY), static_cast<UINT>(MF_GRAYED | MF_DISABLED));
    EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(toggles().sRedirectToClipboard, 0);
    EXPECT_EQ(MenuState(consoleWindow().sDisplayMenu, IDM_KEEPOUTPUT) & MF_CHECKED, 0u);
    EXPECT_EQ(toggles().sKeepEarlierOutput, 0);
    EXPECT_EQ(toggles().blockMode, 0);
}

TEST_F(MenusTest, BuildMenuStopsAtTheEndRowNotAtASeparator) {
    static HMENU popup = 0;
    popup = CreateMenu();
    // A separator row also has id 0 and no label; only its flags tell it from the end row, whose
    // flags are 0 too. The popup row holds the address of a handle, which must therefore be filled
    // in before BuildMenu reads the table.
    const MenuItemRow rows[] = {
        {MF_SEPARATOR, 0, nullptr, nullptr},
        {0, 7, "&Seven", nullptr},
        {MF_POPUP, 0, "&Sub", &popup},
        {0, 0, nullptr, nullptr},
        {0, 8, "&Never", nullptr},
    };
    const HMENU m = BuildMenu(rows);
    ASSERT_NE(m, 0);
    EXPECT_EQ(GetMenuState(m, 0, MF_BYPOSITION), MF_SEPARATOR);
    EXPECT_EQ(MenuLabel(m, 1), "&Seven");
    EXPECT_EQ(GetMenuState(m, 2, MF_BYPOSITION) & MF_POPUP, static_cast<UINT>(MF_POPUP));
    // A popup item keeps the handle of its submenu in the field that holds the command id of other
    // items.
    EXPECT_EQ(plat::menu::Find(m)->items[2].id, popup);
    // 0xFFFF means there is no such position: the row after the end row was not added.
    EXPECT_EQ(GetMenuState(m, 3, MF_BYPOSITION), 0xFFFF);
    DestroyMenu(m);
}

TEST_F(MenusTest, TogglesSwapTheirLabelsByMouseAndKeyboard) {
    Open();
    struct Case {
        const char* name;
        void (*choose)(MenusTest&);
        // Pointers to the live fields, here and in `flag`, so the checks read the values as they
        // are after each choice and not as they were when the table was built.
        HMENU* menu;
        int position;
        WORD* flag;
        // The label names what the next choice will do, so it says "Off" while the setting is on.
        // The blank after "On" is part of the label and is compared too.
        const char* on;   // the label while the setting is on
        const char* off;  // and while it is off
    };
    const Case cases[] = {
        {"Redirect by mouse", [](MenusTest& t) { t.Choose(0, 0); }, &consoleWindow().sFileMenu, 0, &toggles().sRedirectToClipboard,
         "&Redirect to Clipboard  Off", "&Redirect to Clipboard  On "},
        {"Redirect by Alt+F, R", [](MenusTest& t) { t.Key('F', headless::MOD_ALT, 'f'), t.Key('R', 0, 'r'); }, &consoleWindow().sFileMenu, 0,
         &toggles().sRedirectToClipboard, "&Redirect to Clipboard  Off", "&Redirect to Clipboard  On "},
        {"Block Mode by mouse", [](MenusTest& t) { t.Choose(1, 2); }, &consoleWindow().sEditMenu, 2, &toggles().blockMode, "&Block Mode  Off",
         "&Block Mode  On "},
        {"Block Mode by F10, Right, Down (opens Edit), Down (past the separator), Enter",
         [](MenusTest& t) {
             // F10 enters the menu bar at File and Right moves to Edit. The first Down opens that
             // menu at Copy, the second skips the separator at position 1 and lands on Block Mode
             // at position 2.
             t.Key(VK_F10);
             t.Key(VK_RIGHT);
             t.Key(VK_DOWN);
             t.Key(VK_DOWN);
             t.Key(VK_RETURN);
         },
         &consoleWindow().sEditMenu, 2, &toggles().blockMode, "&Block Mode  Off", "&Block Mode  On "},
    };
    for (const Case& c : cases) {
        c.choose(*this);
        EXPECT_EQ(*c.flag, 1) << c.name;
        EXPECT_EQ(MenuLabel(*c.menu, c.position), c.on) << c.name;
        // The second choice switches the setting off again. The next case relies on that, since
        // two cases share each flag and both expect the first choice to give 1.
        c.choose(*this);
        EXPECT_EQ(*c.flag, 0) << c.name;
        EXPECT_EQ(MenuLabel(*c.menu, c.position), c.off) << c.name;
        // If menu mode were still on, the keys of the next case would go to the open menu.
        EXPECT_FALSE(plat::menu::Tracking()) << c.name;
    }
    // The toggled items come back enabled and unchecked, and Copy stays gray.
    EXPECT_EQ(MenuState(consoleWindow().sFileMenu, IDM_REDIRECT), 0u);
    EXPECT_EQ(MenuState(consoleWindow().sEditMenu, IDM_BLOCKMODE), 0u);
    EXPECT_EQ(MenuState(consoleWindow().sEditMenu, IDM_COPY), static_cast<UINT>(MF_GRAYED | MF_DISABLED));
}

TEST_F(MenusTest, CharacterSetsMoveTheCheckAndRedrawThePaneAtOnce) {
    Open("high");
    const HFONT oemFont = sStdoutWindow.font;
    // A copy of the surface, because the live one is redrawn with each change of character set.
    const plat::Surface shown = *headless::ClientSurface(hostRun().sPaneWnd);
    struct Case {
        const char* name;
        int item;
        WORD mode;
        std::vector<bool> checks;
    };
    // OEM is checked at the start, so it comes last: each choice is then a real change, and the
    // table ends in the state it began with.
    const Case cases[] = {
        {"ANSI", 0, IDM_ANSI, {true, false, false}},
        {"Courier", 2, IDM_COURIER, {false, false, true}},
        {"OEM", 1, IDM_OEM, {false, true, false}},
    };
    for (const Case& c : cases) {
        Choose(2, c.item);
        EXPECT_EQ(toggles().sCharSetMode, c.mode) << c.name;
        EXPECT_EQ(Checks(), c.checks) << c.name;
    }
    // Choosing ANSI: the pane shows the lines in the ANSI glyphs at once, and OEM again in the
    // OEM glyphs it showed first.
    Choose(2, 0);
    EXPECT_NE(sStdoutWindow.font, oemFont);
    EXPECT_TRUE(RowShows(0, kHighBytes));
    // The text matches in both sets, so only the differing pixels prove that the pane was redrawn
    // in the other glyphs.
    EXPECT_FALSE(headless::ClientSurface(hostRun().sPaneWnd)->pixels == shown.pixels);
    Choose(2, 1);
    EXPECT_TRUE(headless::ClientSurface(hostRun().sPaneWnd)->pixels == shown.pixels);
}

TEST_F(MenusTest, ChoosingTheCheckedCharacterSetDoesNothing) {
    Open("high");
    const HFONT font = sStdoutWindow.font;
    const WORD mode = toggles().sCharSetMode;
    Choose(2, 1);  // OEM, already checked
    // The same handle as before, so the font was not replaced.
    EXPECT_EQ(sStdoutWindow.font, font);
    EXPECT_EQ(toggles().sCharSetMode, mode);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
}

// Runs inside the About box's modal loop: looks at the box, takes a picture, presses OK.
struct AboutSeen {
    std::string title;
    bool hasOk = false;
};
// A timer callback gets no pointer of the caller's, so the findings travel through this one. It
// must point to a live AboutSeen before the timer can fire.
AboutSeen* sSeen = nullptr;

void CloseAbout(HWND, UINT, UINT id, DWORD) {
    // Stopped first, or it would fire again every 20 milliseconds, even after the box is gone.
    KillTimer(0, id);
    const HWND dialog = GetActiveWindow();
    char text[128] = {};
    GetWindowText(dialog, text, sizeof text);
    sSeen->title = text;
    const HWND ok = GetDlgItem(dialog, IDOK);
    sSeen->hasOk = ok != 0;
    // The picture is written only when VORK_SHOTS names a folder.
    if (const char* dir = std::getenv("VORK_SHOTS")) headless::WritePng(dialog, (std::string(dir) + "/about.png").c_str());
    if (ok) {
        headless::MouseDown(ok, 10, 10);
        headless::MouseUp(ok, 10, 10);
    } else {
        // Without an OK button, Escape is the way out of the modal loop, so that the test can go
        // on and report the missing button.
        headless::KeyPress(VK_ESCAPE);
    }
}

TEST_F(MenusTest, AboutOnTheBarShowsTheBoxAndOkClosesIt) {
    Open();
    AboutSeen seen;
    sSeen = &seen;
    for (int way = 0; way < 2; ++way) {
        seen = AboutSeen{};
        // Has to be set before the box opens, because the click or key below returns only after
        // the modal loop has ended. Without a window the system picks the timer's id and hands it
        // to the callback, which needs it to stop the timer.
        SetTimer(0, 0, 20, CloseAbout);
        if (way == 0) {
            RECT r;
            ASSERT_TRUE(plat::menu::BarItemBounds(hostRun().sMainWnd, 3, &r));
            ClickAt(r);
        } else {
            Key('A', headless::MOD_ALT, 'a');
        }
        EXPECT_EQ(seen.title, "About VORK") << way;
        EXPECT_TRUE(seen.hasOk) << way;
        // The box disables its owner while it is open, so the main window must be enabled and
        // active again afterwards.
        EXPECT_TRUE(IsWindowEnabled(hostRun().sMainWnd)) << way;
        EXPECT_EQ(GetActiveWindow(), hostRun().sMainWnd) << way;
    }
    sSeen = nullptr;
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

}  // namespace
