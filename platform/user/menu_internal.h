// Private to the menu code: menu records, the label layout shared by the bar and popups, and
// the hooks that draw the bar and popups and run menu mode.
#pragma once

#include <string>
#include <vector>

#include "platform/internal/surface.h"
#include "platform/win16/types.h"

namespace plat::menu {

struct Item {
    UINT flags = 0;   // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR
    UINT id = 0;      // command id; for MF_POPUP the popup's handle
    std::string text; // as given, with & marking the mnemonic
    bool separator() const;
    bool popup() const;
    bool choosable() const;  // not a separator, not grayed or disabled
};

struct Menu {
    bool isPopup = false;
    std::vector<Item> items;
};

// The menu behind a handle, or null.
Menu* Find(HMENU menu);
// A menu changed: redraw the bars and open popups that show it.
void Changed(HMENU menu);

// A label split for drawing: the text without & markers, the index of the underlined
// mnemonic character in it (-1 for none), and the part after a tab (shown right-aligned).
struct Label {
    std::string text;
    int mnemonic = -1;
    std::string right;
};
Label ParseLabel(const std::string& text);
// The mnemonic character of a label in upper case, or 0.
int MnemonicOf(const std::string& text);

// Hooks (menu_track.cpp).
void DrawBar(HWND wnd, Surface& surface);
void BarMouse(HWND wnd, UINT message, int x, int y, WPARAM keys);
void MenuKey(HWND topLevel, UINT message, WPARAM wParam, LPARAM lParam);
bool KeyFilter(const MSG& msg);
bool OverlayMouse(HWND topLevel, UINT message, int x, int y, WPARAM keys);
void DrawOverlay(HWND topLevel, Surface& image);
// Menu mode ends when it runs for `wnd` (the window goes away or changes its bar) or when a
// menu it shows is destroyed.
void EndMenuMode(HWND wnd);
void MenuGone(HMENU menu);
// True while menu mode is on.
bool Tracking();
// While a console command reads keys: whether a key-down is the menu's (menu mode is on, or it
// is Alt, F10 or Alt with the mnemonic of one of the bar items of `topLevel`).
bool TakesKeyWhileCommandReads(HWND topLevel, unsigned virtualKey, int modifiers);
// A key-down went to the command, not to the windows: the Alt held for it is no menu key.
void KeyElsewhere();
// Where a bar item and an item of the open popup lie, in the window's coordinates (the
// composed image's, for a top-level window); false when there is no such item.
bool BarItemBounds(HWND wnd, int index, RECT* rect);
bool PopupItemBounds(int index, RECT* rect);

// Popups in native windows of their own (menu_popup_window.cpp). Places are in the owner's
// image coordinates, and may lie beyond the owner's image.
// True while the display shows popups in windows of their own (it has them and made each
// one asked for); otherwise they are drawn over their owner's image.
bool NativePopups();
// Where a popup of `width` x `height` (its shadow included) opens for bar item `anchor` of
// `owner`: on the screen that holds the item, below it or, where the screen has no room below,
// above it, and moved left to stay on that screen.
RECT PlaceOnScreen(HWND owner, const RECT& anchor, int width, int height);
// Shows `image` in the popup's native window at `place`, made or moved there as needed; false
// when the display made none (the popup is drawn in the owner from then on).
bool ShowPopupWindow(HWND owner, const RECT& place, const Surface& image);
void HidePopupWindow();
// For input that comes to the popup's native window: its owner, and the owner's image
// coordinates of the window's top-left pixel.
bool PopupWindowOwner(int nativeId, HWND* owner, int* dx, int* dy);

}  // namespace plat::menu
