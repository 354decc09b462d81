// The menus: built from tables at run time, their initial states, the File and Display
// commands, About! and its dialog.
#pragma once

#include "platform/win16.h"

// One row of a menu table. A table ends with a row whose flags and label are both zero.
struct MenuItemRow {
    WORD flags;     // 0 (a string item), MF_SEPARATOR or MF_POPUP
    WORD id;        // the command id; 0 for separators and popups
    LPCSTR label;   // null for a separator
    HMENU* popup;   // the variable holding a popup's handle; null for other items
};

extern const MenuItemRow sFileMenuRows[];
extern const MenuItemRow sEditMenuRows[];
extern const MenuItemRow sDisplayMenuRows[];
extern const MenuItemRow sMenuBarRows[];
// The items beyond the system's own, appended after File's and Edit's rows.
extern const MenuItemRow sFileExtraRows[];
extern const MenuItemRow sEditExtraRows[];

// Creates a menu and appends the table's rows; 0 when CreateMenu fails.
HMENU BuildMenu(const MenuItemRow* rows);
// The three popups, their initial states (Copy grayed, OEM checked), then the bar.
void BuildMenus();
// Removes the item `id` and appends it again with `label` (the toggles are the last of the
// system's items in their menus; the extra items are appended after it again).
void SwapMenuLabel(HMENU menu, WORD id, LPCSTR label);
// Edit > Block Mode: turns block marking on or off, its label and the shown selection follow.
LRESULT BlockModeCommand();

// WM_COMMAND IDM_ABOUT, IDM_REDIRECT and IDM_ANSI / IDM_OEM / IDM_COURIER.
LRESULT AboutCommand();
LRESULT RedirectCommand();
LRESULT CharacterSetCommand(WORD id);
// WM_COMMAND IDM_KEEPOUTPUT: switches Keep Earlier Output and its check mark.
LRESULT KeepOutputCommand();
BOOL ABOUTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The About box's dialog template "AboutBox", made in code; registered before the window
// classes.
void RegisterAboutBox();

// Display > Wrap Long Lines: the selection goes (its rows change), the view keeps its first line.
LRESULT WrapLinesCommand();
