// The menus, built at run time from four tables: File, Edit and Display, then the bar that
// holds them and the About! command. The two toggles swap their labels on every use; the three
// character-set commands move the check mark and change the pane's fonts; Keep Earlier Output
// is checked while it is on.
#include "frontend/window/menus.h"

#include "frontend/window/charset.h"
#include "frontend/window/byte_view.h"
#include "frontend/window/find.h"
#include "frontend/window/pane.h"
#include "frontend/window/pause_reports.h"
#include "frontend/window/save.h"
#include "frontend/window/selection.h"
#include "frontend/window/text_size.h"
#include "frontend/window/utf8_text.h"
#include "frontend/window/selection_places.h"
#include "frontend/window/wrap_rows.h"
#include "frontend/host/state.h"
#include "frontend/host/assert.h"
#include "frontend/window/console_window.h"

const MenuItemRow sFileMenuRows[] = {
    {0, IDM_REDIRECT, "&Redirect to Clipboard  On ", nullptr},
    {0, 0, nullptr, nullptr},
};

const MenuItemRow sEditMenuRows[] = {
    {0, IDM_COPY, "&Copy", nullptr},
    {MF_SEPARATOR, 0, nullptr, nullptr},
    {0, IDM_BLOCKMODE, "&Block Mode  On ", nullptr},
    {0, 0, nullptr, nullptr},
};

const MenuItemRow sDisplayMenuRows[] = {
    {0, IDM_ANSI, "&ANSI Character Set", nullptr},
    {0, IDM_OEM, "&OEM Character Set", nullptr},
    {0, IDM_COURIER, "&Courier (ANSI Set)", nullptr},
    {0, IDM_UTF8, "&UTF-8 Text", nullptr},
    {MF_SEPARATOR, 0, nullptr, nullptr},
    {0, IDM_KEEPOUTPUT, "&Keep Earlier Output", nullptr},
    {0, IDM_PAUSEREPORTS, "&Pause Long Reports", nullptr},
    {MF_SEPARATOR, 0, nullptr, nullptr},
    {0, IDM_TEXTLARGER, "Text &Larger\tCtrl++", nullptr},
    {0, IDM_TEXTSMALLER, "Text &Smaller\tCtrl+-", nullptr},
    {0, IDM_TEXTNORMAL, "&Normal Size\tCtrl+0", nullptr},
    {MF_SEPARATOR, 0, nullptr, nullptr},
    {0, IDM_WRAPLINES, "&Wrap Long Lines", nullptr},
    {0, 0, nullptr, nullptr},
};

const MenuItemRow sMenuBarRows[] = {
    {MF_POPUP, 0, "&File", &consoleWindow().sFileMenu},
    {MF_POPUP, 0, "&Edit", &consoleWindow().sEditMenu},
    {MF_POPUP, 0, "&Display", &consoleWindow().sDisplayMenu},
    {0, IDM_ABOUT, "&About!", nullptr},
    {0, 0, nullptr, nullptr},
};

// Items added behind the system's own in File and Edit, each table after a separator. They stay
// last: a toggle's label swap appends the toggle again, and these are appended after it anew.
const MenuItemRow sFileExtraRows[] = {
    {MF_SEPARATOR, 0, nullptr, nullptr},
    {0, IDM_SAVE, "&Save Output As...\tCtrl+S", nullptr},
    {0, 0, nullptr, nullptr},
};

const MenuItemRow sEditExtraRows[] = {
    {MF_SEPARATOR, 0, nullptr, nullptr},
    {0, IDM_FIND, "&Find...\tCtrl+F", nullptr},
    {0, IDM_VIEWBYTES, "&View Bytes\tF4", nullptr},
    {0, 0, nullptr, nullptr},
};

namespace {

bool EndRow(const MenuItemRow* row) { return row->flags == 0 && row->label == nullptr; }

void AppendRows(HMENU menu, const MenuItemRow* rows) {
    for (const MenuItemRow* row = rows; !EndRow(row); ++row) AppendMenu(menu, row->flags, row->id, row->label);
}

const MenuItemRow* ExtraRowsOf(HMENU menu) {
    if (menu && menu == consoleWindow().sFileMenu) return sFileExtraRows;
    if (menu && menu == consoleWindow().sEditMenu) return sEditExtraRows;
    return nullptr;
}

// The position of the first extra item: the number of items of the system's own table.
UINT ExtraPosition(HMENU menu) {
    const MenuItemRow* rows = menu == consoleWindow().sFileMenu ? sFileMenuRows : sEditMenuRows;
    UINT n = 0;
    while (!EndRow(rows + n)) ++n;
    return n;
}

}  // namespace

HMENU BuildMenu(const MenuItemRow* rows) {
    const HMENU menu = CreateMenu();
    if (!menu) return 0;
    for (const MenuItemRow* row = rows; row->flags != 0 || row->label != nullptr; ++row) {
        // A popup's handle is read from its variable now, so the popups are built first.
        const UINT item = row->id ? row->id : row->popup ? *row->popup : 0;
        AppendMenu(menu, row->flags, item, row->label);
    }
    return menu;
}

void BuildMenus() {
    consoleWindow().sFileMenu = BuildMenu(sFileMenuRows);
    consoleWindow().sEditMenu = BuildMenu(sEditMenuRows);
    consoleWindow().sDisplayMenu = BuildMenu(sDisplayMenuRows);
    AppendRows(consoleWindow().sFileMenu, sFileExtraRows);
    AppendRows(consoleWindow().sEditMenu, sEditExtraRows);
    EnableMenuItem(consoleWindow().sEditMenu, IDM_COPY, MF_DISABLED | MF_GRAYED | MF_BYCOMMAND);
    UpdateViewBytesItem();
    // The UTF-8 mode chosen before is the start's; else OEM, as the system starts.
    CheckMenuItem(consoleWindow().sDisplayMenu, Utf8TextRemembered() ? IDM_UTF8 : IDM_OEM, MF_CHECKED | MF_BYCOMMAND);
    CheckMenuItem(consoleWindow().sDisplayMenu, IDM_PAUSEREPORTS, MF_CHECKED | MF_BYCOMMAND);
    consoleWindow().sMenuBar = BuildMenu(sMenuBarRows);
}

void SwapMenuLabel(HMENU menu, WORD id, LPCSTR label) {
    DeleteMenu(menu, id, MF_BYCOMMAND);
    const MenuItemRow* extra = ExtraRowsOf(menu);
    if (extra) {
        // The toggle was the system's last item: the extra items follow it and go for a moment.
        const UINT at = ExtraPosition(menu) - 1;
        while (DeleteMenu(menu, at, MF_BYPOSITION)) {
        }
    }
    AppendMenu(menu, 0, id, label);
    if (extra) AppendRows(menu, extra);
}

LRESULT BlockModeCommand() {
    toggles().blockMode = toggles().blockMode ? 0 : 1;
    SwapMenuLabel(consoleWindow().sEditMenu, IDM_BLOCKMODE, toggles().blockMode ? "&Block Mode  Off" : "&Block Mode  On ");
    if (selection().markLastX != -1) {
        EraseSelection();
        ForgetShownRects();
        selection().markBlockMode = toggles().blockMode;
        selection().mouseX = selection().markLastX;
        selection().mouseY = selection().markLastY;
        UpdateSelection(TRUE);
    }
    return 0;
}

LRESULT RedirectCommand() {
    toggles().sRedirectToClipboard = toggles().sRedirectToClipboard ? 0 : 1;
    // The label names what the next use switches to.
    SwapMenuLabel(consoleWindow().sFileMenu, IDM_REDIRECT,
                  toggles().sRedirectToClipboard ? "&Redirect to Clipboard  Off" : "&Redirect to Clipboard  On ");
    return 0;
}

LRESULT KeepOutputCommand() {
    toggles().sKeepEarlierOutput = toggles().sKeepEarlierOutput ? 0 : 1;
    CheckMenuItem(consoleWindow().sDisplayMenu, IDM_KEEPOUTPUT, (toggles().sKeepEarlierOutput ? MF_CHECKED : MF_UNCHECKED) | MF_BYCOMMAND);
    return 0;
}

LRESULT CharacterSetCommand(WORD id) {
    if (toggles().sCharSetMode == id) return 0;
    struct Marks {
        WORD first, firstState, second, secondState, third, thirdState;
    };
    const Marks marks = id == IDM_ANSI    ? Marks{IDM_ANSI, MF_CHECKED, IDM_OEM, MF_UNCHECKED, IDM_COURIER, MF_UNCHECKED}
                        : id == IDM_OEM   ? Marks{IDM_OEM, MF_CHECKED, IDM_ANSI, MF_UNCHECKED, IDM_COURIER, MF_UNCHECKED}
                        : id == IDM_UTF8  ? Marks{IDM_ANSI, MF_UNCHECKED, IDM_OEM, MF_UNCHECKED, IDM_COURIER, MF_UNCHECKED}
                                          : Marks{IDM_ANSI, MF_UNCHECKED, IDM_OEM, MF_UNCHECKED, IDM_COURIER, MF_CHECKED};
    CheckMenuItem(consoleWindow().sDisplayMenu, marks.first, marks.firstState | MF_BYCOMMAND);
    CheckMenuItem(consoleWindow().sDisplayMenu, marks.second, marks.secondState | MF_BYCOMMAND);
    CheckMenuItem(consoleWindow().sDisplayMenu, marks.third, marks.thirdState | MF_BYCOMMAND);
    // The fourth mode: checked alone when chosen; a system mode chosen clears it and its setting.
    CheckMenuItem(consoleWindow().sDisplayMenu, IDM_UTF8, (id == IDM_UTF8 ? MF_CHECKED : MF_UNCHECKED) | MF_BYCOMMAND);
    RememberUtf8Text(id == IDM_UTF8);
    // The pane shows the new character set at once, as the menu's check mark does (a selection
    // made with long lines wrapped keeps its stored text).
    SettleSelectionPlaces();
    SetCharacterSetMode(id);
    UpdatePaneUsableSize();
    InvalidateRect(hostRun().sPaneWnd, nullptr, TRUE);
    UpdateWindow(hostRun().sPaneWnd);
    return 0;
}

LRESULT AboutCommand() {
    const FARPROC proc = MakeProcInstance(reinterpret_cast<FARPROC>(ABOUTDLGPROC), consoleWindow().sInstance);
    DialogBox(consoleWindow().sInstance, "AboutBox", hostRun().sMainWnd, reinterpret_cast<DLGPROC>(proc));
    FreeProcInstance(proc);
    return 0;
}

BOOL ABOUTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    assertAtLine(hostRun().VORKFrontEndVersion == 0, 2550);
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        EndDialog(dialog, TRUE);
        return TRUE;
    }
    return FALSE;
}

LRESULT WrapLinesCommand() {
    // The marked text's rows change with the layout: the selection goes, as with new output.
    if (selection().markLastX != -1) {
        EraseSelection();
        ForgetSelection();
    }
    ChooseWrapLongLines(!WrapLongLines());
    const uint32_t top = pane().topLine;
    UpdateMaxTopLine();
    SetTopLine(std::min(top, pane().maxTopLine));
    InvalidateRect(hostRun().sPaneWnd, nullptr, TRUE);
    UpdateWindow(hostRun().sPaneWnd);
    return 0;
}
