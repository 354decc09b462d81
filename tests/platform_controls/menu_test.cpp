// Menus: the item state calls, and choosing from the bar and its popups with the mouse and
// the keyboard.
#include "controls_fixture.h"
#include "platform/user/menu_internal.h"
#include "platform/user/nonclient.h"

using namespace ctltest;

namespace {

// Builds a window with a four-entry menu bar, drives it with simulated mouse and key input, and
// checks the WM_COMMAND messages that the window logs. MenuHost makes the popups and hangs them on
// the bar; ClickBar and ClickPopupItem ask the menu code for a rectangle and pass it to ClickAt,
// while Key sends keystrokes. These input helpers pump the queue before they return, so a test can
// read Commands() or plat::menu::Tracking() straight after. The log grows until Log().clear(), so
// a test that looks at several steps in turn clears it between them.
constexpr UINT ID_REDIRECT = 107, ID_COPY = 104, ID_BLOCK = 105, ID_ABOUT = 106, ID_ANSI = 108, ID_OEM = 109;

class MenuTest : public ControlsTest {
protected:
    // File (Redirect), Edit (Copy grayed, separator, Block Mode), Display (ANSI, OEM checked), About!.
    HWND MenuHost() {
        file_ = CreatePopupMenu();
        edit_ = CreatePopupMenu();
        display_ = CreatePopupMenu();
        AppendMenu(file_, MF_STRING, ID_REDIRECT, "&Redirect to Clipboard  On ");
        AppendMenu(edit_, MF_STRING, ID_COPY, "&Copy");
        AppendMenu(edit_, MF_SEPARATOR, 0, nullptr);
        AppendMenu(edit_, MF_STRING, ID_BLOCK, "&Block Mode  On ");
        AppendMenu(display_, MF_STRING, ID_ANSI, "&ANSI Character Set");
        AppendMenu(display_, MF_STRING, ID_OEM, "&OEM Character Set");
        EnableMenuItem(edit_, ID_COPY, MF_DISABLED | MF_GRAYED);
        CheckMenuItem(display_, ID_OEM, MF_CHECKED);
        bar_ = CreateMenu();
        AppendMenu(bar_, MF_POPUP, file_, "&File");
        AppendMenu(bar_, MF_POPUP, edit_, "&Edit");
        AppendMenu(bar_, MF_POPUP, display_, "&Display");
        AppendMenu(bar_, MF_STRING, ID_ABOUT, "&About!");
        return Host(400, 300, WS_OVERLAPPEDWINDOW, bar_);
    }
    // Clicks at the middle of a rectangle given in window (image) coordinates.
    void ClickAt(HWND top, const RECT& r) {
        const int band = plat::nc::MenuBarHeight();
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2 - band;
        headless::MouseDown(top, x, y);
        headless::MouseUp(top, x, y);
        headless::Pump();
    }
    void ClickBar(HWND top, int index) {
        RECT r;
        ASSERT_TRUE(plat::menu::BarItemBounds(top, index, &r));
        ClickAt(top, r);
    }
    void ClickPopupItem(HWND top, int index) {
        RECT r;
        ASSERT_TRUE(plat::menu::PopupItemBounds(index, &r));
        ClickAt(top, r);
    }
    // Where a top-level window's image lies on the desktop.
    static POINT Origin(HWND top) {
        int x = 0, y = 0;
        headless::NativePosition(top, &x, &y);
        return POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    }
    // A rectangle of the owner's image coordinates in the open popup window's own.
    static RECT Offset(RECT r, HWND top) {
        RECT place;
        if (!headless::OpenPopupWindow(&place, nullptr)) return r;
        const POINT o = Origin(top);
        OffsetRect(&r, -(place.left - o.x), -(place.top - o.y));
        return r;
    }
    static int Ink(const plat::Surface& s, const RECT& r) {
        int n = 0;
        for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, s.height); ++y)
            for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, s.width); ++x) n += IsDark(s.at(x, y));
        return n;
    }
    std::vector<WPARAM> Commands() const {
        std::vector<WPARAM> ids;
        for (const Logged& l : Of(WM_COMMAND)) {
            EXPECT_EQ(l.lParam, 0);
            ids.push_back(l.wParam);
        }
        return ids;
    }
    void Key(unsigned vk, int mods = headless::MOD_NONE, int text = 0) {
        headless::KeyPress(vk, mods, text);
        headless::Pump();
    }
    HMENU file_ = 0, edit_ = 0, display_ = 0, bar_ = 0;
};

TEST_F(MenuTest, ItemStateCalls) {
    // This menu starts with no owner. Appending it to the bar further down hands it over, and
    // destroying the bar then destroys it too.
    const HMENU m = CreatePopupMenu();
    ASSERT_NE(m, 0);
    AppendMenu(m, MF_STRING, 1, "&One");
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_STRING | MF_GRAYED, 2, "&Two");
    // Zero stands for a plain item: enabled, unchecked and a string.
    EXPECT_EQ(GetMenuState(m, 1, MF_BYCOMMAND), 0);
    EXPECT_EQ(GetMenuState(m, 2, MF_BYCOMMAND), MF_GRAYED);
    // By position the separator counts as an item, so index 1 is the line between One and Two.
    EXPECT_EQ(GetMenuState(m, 1, MF_BYPOSITION), MF_SEPARATOR);
    // The 16-bit form of -1, which no real item state here equals.
    EXPECT_EQ(GetMenuState(m, 9, MF_BYCOMMAND), 0xFFFF);
    // Enable and check return the previous state; -1 for no such item.
    EXPECT_EQ(EnableMenuItem(m, 1, MF_GRAYED | MF_DISABLED), MF_ENABLED);
    // The previous state comes back with both flags as they were set, not reduced to one of them.
    EXPECT_EQ(EnableMenuItem(m, 1, MF_ENABLED), MF_GRAYED | MF_DISABLED);
    // Item 2 is grayed, yet the result speaks only of the check mark: the two calls report
    // separate parts of the state.
    EXPECT_EQ(CheckMenuItem(m, 2, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(m, 2, MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(m, 9, MF_GRAYED), -1);
    EXPECT_EQ(CheckMenuItem(m, 9, MF_CHECKED), -1);
    // A toggle's label is swapped by deleting and appending: it comes back last.
    EXPECT_TRUE(DeleteMenu(m, 1, MF_BYCOMMAND));
    // The first call removed the only item with this command, so the second finds nothing to
    // delete.
    EXPECT_FALSE(DeleteMenu(m, 1, MF_BYCOMMAND));
    EXPECT_TRUE(AppendMenu(m, MF_STRING, 1, "&One again"));
    // The order is now separator, Two, One again, so position 2 is the appended item and its state
    // is fresh.
    EXPECT_EQ(GetMenuState(m, 2, MF_BYPOSITION), 0);
    // By command, the popups below a bar are searched; a popup's state holds its item count.
    const HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, m, "&Menu");
    // The bar itself has no command 2; the answer comes from the grayed item inside the popup.
    EXPECT_EQ(GetMenuState(bar, 2, MF_BYCOMMAND), MF_GRAYED);
    // The count sits in the high byte and the flags in the low one: three items give 3 << 8 =
    // 0x300, plus MF_POPUP.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (3 << 8)));
    // A popup with no menu behind it (a failed CreateMenu) is refused.
    EXPECT_FALSE(AppendMenu(bar, MF_POPUP, 0, "&Null"));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_EQ(GetMenuState(m, 1, MF_BYCOMMAND), 0xFFFF);  // its popups went with it
    // A destroyed handle is no longer a menu, so destroying it again fails instead of succeeding
    // quietly.
    EXPECT_FALSE(DestroyMenu(bar));
}

TEST_F(MenuTest, MenuBarGivenAtCreationAndSetMenu) {
    const HWND top = MenuHost();
    EXPECT_EQ(GetMenu(top), bar_);
    RECT client;
    GetClientRect(top, &client);
    // The 300 rows asked for include the bar, so the client loses exactly the bar's height.
    EXPECT_EQ(client.bottom, 300 - plat::nc::MenuBarHeight());
    // The bar is drawn with its labels: some ink in the band.
    const plat::Surface img = headless::Compose(top);
    int ink = 0;
    // The band's last row is left out, so a border line drawn there could not pass for label ink.
    for (int y = 0; y < plat::nc::MenuBarHeight() - 1; ++y)
        for (int x = 0; x < 200; ++x) ink += IsDark(img.at(x, y));
    EXPECT_GT(ink, 20);
    // Taking the bar off gives its rows back to the client but does not destroy the menu: the same
    // handle is attached again below.
    EXPECT_TRUE(SetMenu(top, 0));
    GetClientRect(top, &client);
    EXPECT_EQ(client.bottom, 300);
    EXPECT_TRUE(SetMenu(top, bar_));
    EXPECT_FALSE(SetMenu(top, 0x7FF0));  // no such menu
}

TEST_F(MenuTest, MouseOpensAPopupAndChoosesAnItem) {
    const HWND top = MenuHost();
    const plat::Surface before = headless::Compose(top);
    ClickBar(top, 2);  // Display
    EXPECT_TRUE(plat::menu::Tracking());
    RECT item, title;
    ASSERT_TRUE(plat::menu::PopupItemBounds(1, &item));
    ASSERT_TRUE(plat::menu::BarItemBounds(top, 2, &title));
    // The popup is a window of its own on the screen, just below its title, drawn with its
    // labels; the window's own image stays as it was.
    RECT place;
    const plat::Surface* shown = nullptr;
    ASSERT_TRUE(headless::OpenPopupWindow(&place, &shown));
    const POINT origin = Origin(top);
    EXPECT_EQ(place.left - origin.x, title.left);
    EXPECT_EQ(place.top - origin.y, title.bottom + 1);
    EXPECT_GT(Ink(*shown, Offset(item, top)), 10);
    const plat::Surface open = headless::Compose(top);
    int changed = 0;  // below the bar, whose title is lit
    for (int y = plat::nc::MenuBarHeight(); y < open.height; ++y)
        for (int x = 0; x < open.width; ++x) changed += open.at(x, y) != before.at(x, y);
    EXPECT_EQ(changed, 0);
    ClickPopupItem(top, 0);  // ANSI
    EXPECT_FALSE(plat::menu::Tracking());
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{ID_ANSI}));
    EXPECT_FALSE(headless::OpenPopupWindow(nullptr, nullptr));  // closed: the window went
}

TEST_F(MenuTest, PopupWindowsStayOnTheScreen) {
    headless::SetScreens({RECT{0, 0, 1024, 768}});
    struct Case {
        const char* name;
        int x, y;         // the window's place on the desktop
        bool above;       // the popup opens above its title
        bool movedLeft;   // and is moved left to stay on the screen
    } const cases[] = {
        {"room below", 100, 100, false, false},
        {"at the screen's bottom: above its title", 100, 768 - 40, true, false},
        {"at the right edge: moved left", 1024 - 60, 100, false, true},
        {"in the bottom right corner: both", 1024 - 60, 768 - 40, true, true},
    };
    const HWND top = MenuHost();
    for (const Case& c : cases) {
        headless::MoveNative(top, c.x, c.y);
        ClickBar(top, 2);
        RECT place, title;
        const plat::Surface* shown = nullptr;
        ASSERT_TRUE(headless::OpenPopupWindow(&place, &shown)) << c.name;
        ASSERT_TRUE(plat::menu::BarItemBounds(top, 2, &title));
        EXPECT_GE(place.left, 0) << c.name;
        EXPECT_LE(place.right, 1024) << c.name;
        EXPECT_GE(place.top, 0) << c.name;
        EXPECT_LE(place.bottom, 768) << c.name;
        EXPECT_EQ(place.bottom <= c.y + title.top, c.above) << c.name;
        EXPECT_EQ(place.left < c.x + title.left, c.movedLeft) << c.name;
        // Where it opened, its items answer the pointer: the first one chosen.
        ClickPopupItem(top, 0);
        EXPECT_EQ(Commands().back(), ID_ANSI) << c.name;
    }
}

TEST_F(MenuTest, GrayedItemsAndSeparatorsCannotBeChosen) {
    const HWND top = MenuHost();
    ClickBar(top, 1);     // Edit
    ClickPopupItem(top, 0);  // Copy, grayed
    ClickPopupItem(top, 1);  // the separator
    // Clicks on items that cannot be chosen leave the popup open, which is also why the next click
    // can still pick Block Mode.
    EXPECT_TRUE(plat::menu::Tracking());
    EXPECT_TRUE(Commands().empty());
    ClickPopupItem(top, 2);  // Block Mode
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{ID_BLOCK}));
}

TEST_F(MenuTest, ClickOutsideOrOnTheOpenTitleCloses) {
    const HWND top = MenuHost();
    ClickBar(top, 0);
    ASSERT_TRUE(plat::menu::Tracking());
    // This point is in the client area, well away from the popup below File at the left.
    headless::MouseDown(top, 350, 250);
    headless::MouseUp(top, 350, 250);
    headless::Pump();
    EXPECT_FALSE(plat::menu::Tracking());
    ClickBar(top, 0);
    // The first click opens File and the second, on the same title, closes it instead of opening
    // it again.
    ClickBar(top, 0);
    EXPECT_FALSE(plat::menu::Tracking());
    EXPECT_TRUE(Commands().empty());
    // The swallowed click never reached the client.
    EXPECT_TRUE(Of(WM_COMMAND).empty());
}

TEST_F(MenuTest, ACommandOnTheBarIsSentDirectly) {
    const HWND top = MenuHost();
    ClickBar(top, 3);
    EXPECT_FALSE(plat::menu::Tracking());
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{ID_ABOUT}));
    // Without this the command from the click would still be in the log, and the key's result
    // could not be told from it.
    Log().clear();
    Key('A', headless::MOD_ALT);
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{ID_ABOUT}));
}

// One row of the keyboard table: the keys pressed in order, the commands they must send, and
// whether the menu is left open. An empty command list means that nothing may be sent.
struct KeyCase {
    const char* name;
    std::vector<std::pair<unsigned, int>> keys;  // virtual key, modifiers
    std::vector<WPARAM> commands;
    bool tracking;  // menu mode still on afterwards
};

TEST_F(MenuTest, Keyboard) {
    using headless::MOD_ALT;
    using headless::MOD_NONE;
    // A popup opened by key starts on its first item, even a grayed one. With Alt+E that is Copy,
    // so Enter does nothing, and one Down passes the separator to Block Mode. After F10 and two
    // Rights on the bar, the first Down opens Display on ANSI and the second moves to OEM.
    const KeyCase cases[] = {
        {"Alt, Enter opens File, Enter chooses", {{VK_MENU, MOD_NONE}, {VK_RETURN, MOD_NONE}, {VK_RETURN, MOD_NONE}}, {ID_REDIRECT}, false},
        {"Alt, then the letter D opens Display, A chooses", {{VK_MENU, MOD_NONE}, {'D', MOD_NONE}, {'A', MOD_NONE}}, {ID_ANSI}, false},
        {"F10, Right, Right, Down, Down, Enter", {{VK_F10, MOD_NONE}, {VK_RIGHT, MOD_NONE}, {VK_RIGHT, MOD_NONE}, {VK_DOWN, MOD_NONE}, {VK_DOWN, MOD_NONE}, {VK_RETURN, MOD_NONE}}, {ID_OEM}, false},
        {"Alt+D then the letter A", {{'D', MOD_ALT}, {'A', MOD_NONE}}, {ID_ANSI}, false},
        {"Alt+E, Down skips the separator", {{'E', MOD_ALT}, {VK_DOWN, MOD_NONE}, {VK_RETURN, MOD_NONE}}, {ID_BLOCK}, false},
        {"a grayed item does nothing on Enter", {{'E', MOD_ALT}, {VK_RETURN, MOD_NONE}}, {}, true},
        {"a grayed item does nothing by its letter", {{'E', MOD_ALT}, {'C', MOD_NONE}}, {}, true},
        {"Esc closes the popup, then menu mode", {{'F', MOD_ALT}, {VK_ESCAPE, MOD_NONE}, {VK_ESCAPE, MOD_NONE}}, {}, false},
        {"Left from File wraps to About!, Enter sends it", {{VK_F10, MOD_NONE}, {VK_LEFT, MOD_NONE}, {VK_RETURN, MOD_NONE}}, {ID_ABOUT}, false},
        {"an unknown Alt+letter opens nothing", {{'Q', MOD_ALT}}, {}, false},
    };
    // One window serves the whole table, so every case has to start outside menu mode and with an
    // empty log.
    const HWND top = MenuHost();
    for (const KeyCase& c : cases) {
        Log().clear();
        // With Alt the lowercase character goes along as text: 'D' is 68 and 68 + 32 = 100 is 'd'.
        // Other keys carry no text.
        for (const auto& [vk, mods] : c.keys) Key(vk, mods, mods == MOD_ALT ? static_cast<int>(vk + 32) : 0);
        EXPECT_EQ(Commands(), c.commands) << c.name;
        EXPECT_EQ(plat::menu::Tracking(), c.tracking) << c.name;
        if (plat::menu::Tracking()) {
            // The first Esc closes the popup and the second leaves the bar. A case that ends with
            // a popup open needs both.
            Key(VK_ESCAPE);
            Key(VK_ESCAPE);
        }
        // Stops the test here, since a menu left open would swallow the next case's keys and make
        // its failure misleading.
        ASSERT_FALSE(plat::menu::Tracking()) << c.name;
    }
    (void)top;
}

// An Alt the window did not see pressed and released as a whole (the display's own release when
// a window manager's Alt+Tab takes the keyboard, its press of an Alt found held when the focus
// comes back) does not open the menu bar: the letters typed after it choose nothing.
TEST_F(MenuTest, AnAltNotSeenWholeLeavesTheMenuBarAlone) {
    using headless::MOD_ALT;
    using headless::MOD_NONE;
    struct Step {
        unsigned vk;
        int mods;
        enum { PRESS, DOWN, UP, UNSEEN_DOWN, UNSEEN_UP } kind;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool tracking;
    } cases[] = {
        {"pressed here, released while another client had the keyboard",
         {{VK_MENU, MOD_ALT, Step::DOWN}, {VK_MENU, MOD_NONE, Step::UNSEEN_UP}}, false},
        {"found held when the focus came back, released here",
         {{VK_MENU, MOD_ALT, Step::UNSEEN_DOWN}, {VK_MENU, MOD_NONE, Step::UP}}, false},
        {"both: Alt+Tab away and back",
         {{VK_MENU, MOD_ALT, Step::DOWN}, {VK_MENU, MOD_NONE, Step::UNSEEN_UP}, {VK_MENU, MOD_ALT, Step::UNSEEN_DOWN},
          {VK_MENU, MOD_NONE, Step::UP}},
         false},
        {"a lone Alt afterwards still opens it", {{VK_MENU, MOD_NONE, Step::PRESS}}, true},
    };
    const HWND top = MenuHost();
    for (const Case& c : cases) {
        for (const Step& k : c.steps) {
            switch (k.kind) {
                case Step::PRESS: headless::KeyPress(k.vk, k.mods); break;
                case Step::DOWN: headless::KeyDown(k.vk, k.mods); break;
                case Step::UP: headless::KeyUp(k.vk, k.mods); break;
                case Step::UNSEEN_DOWN: headless::UnseenKey(k.vk, k.mods, true); break;
                case Step::UNSEEN_UP: headless::UnseenKey(k.vk, k.mods, false); break;
            }
            headless::Pump();
        }
        EXPECT_EQ(plat::menu::Tracking(), c.tracking) << c.name;
        if (c.tracking) {
            Key(VK_ESCAPE);
            continue;
        }
        // D and A are keys for the window, not the mnemonics of Display and its ANSI item.
        Log().clear();
        Key('D', MOD_NONE, 'd');
        Key('A', MOD_NONE, 'a');
        EXPECT_FALSE(plat::menu::Tracking()) << c.name;
        EXPECT_EQ(Commands(), std::vector<WPARAM>{}) << c.name;
    }
    (void)top;
    ASSERT_FALSE(plat::menu::Tracking());
}

TEST_F(MenuTest, ChangesShowAtOnceInAnOpenPopup) {
    const HWND top = MenuHost();
    ClickBar(top, 2);
    RECT oem;
    ASSERT_TRUE(plat::menu::PopupItemBounds(1, &oem));
    auto ink = [&]() {
        const plat::Surface* shown = nullptr;
        if (!headless::OpenPopupWindow(nullptr, &shown)) return -1;
        RECT mark = Offset(oem, top);
        mark.right = static_cast<int16_t>(mark.left + 14);
        return Ink(*shown, mark);
    };
    EXPECT_GT(ink(), 0);  // the check mark
    CheckMenuItem(display_, ID_OEM, MF_UNCHECKED);
    headless::Pump();
    EXPECT_EQ(ink(), 0);
}

TEST_F(MenuTest, LosingTheFocusClosesTheMenu) {
    // The popup stands on the screen above every window: it goes when the user turns to
    // another program's window.
    const HWND top = MenuHost();
    ClickBar(top, 2);
    ASSERT_TRUE(headless::OpenPopupWindow(nullptr, nullptr));
    headless::Activate(top, false);
    headless::Pump();
    EXPECT_FALSE(plat::menu::Tracking());
    EXPECT_FALSE(headless::OpenPopupWindow(nullptr, nullptr));
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuTest, DestroyingTheWindowDestroysItsMenuAndEndsMenuMode) {
    const HWND top = MenuHost();
    ClickBar(top, 0);
    ASSERT_TRUE(plat::menu::Tracking());
    // The popup is still open here, so menu mode has to end although no choice or Esc ended it.
    DestroyWindow(top);
    EXPECT_FALSE(plat::menu::Tracking());
    // The window owned the bar, and the bar its popups, so both handles are dead and the fixture
    // has no menus to free.
    EXPECT_EQ(GetMenuState(bar_, 0, MF_BYPOSITION), 0xFFFF);
    EXPECT_EQ(GetMenuState(file_, ID_REDIRECT, MF_BYCOMMAND), 0xFFFF);
}

}  // namespace
