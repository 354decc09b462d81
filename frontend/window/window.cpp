// The main window "VORK 3.0B" and its three children: the output pane, the "Enter Command:"
// label and the command edit line. Enter or Tab in the edit line runs its text; the start-up
// command line runs once when the message loop starts.
#include "frontend/window/window.h"
#include "frontend/window/console_window.h"
#include "frontend/window/window_geometry.h"

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "frontend/window/drop.h"
#include "frontend/window/edit_keys.h"
#include "frontend/window/edit_undo.h"
#include "frontend/window/find.h"
#include "frontend/host/global_block.h"
#include "frontend/window/history.h"
#include "frontend/window/byte_view.h"
#include "frontend/window/menus.h"
#include "frontend/window/pause_reports.h"
#include "frontend/window/wrap_rows.h"
#include "frontend/window/vork_icon.h"
#include "frontend/window/pane.h"
#include "frontend/window/prompt_line.h"
#include "frontend/host/runner.h"
#include "frontend/host/linestore.h"
#include "frontend/window/save.h"
#include "frontend/window/selection.h"
#include "frontend/window/selection_places.h"
#include "frontend/window/text_size.h"
#include "frontend/window/window_keys.h"
#include "frontend/window/pane_text_height.h"
#include "frontend/host/state.h"
#include "frontend/host/fatal.h"
#include "frontend/host/assert.h"
#include "frontend/host/output_view.h"
#include "frontend/window/charset.h"
#include "frontend/window/mouse_select.h"

namespace {

// The host's calls on the pane (see InstallConsoleWindow).

void ShowEnd(BOOL whenMoved) {
    UpdateMaxTopLine();
    if (!whenMoved || pane().topLine != pane().maxTopLine || pane().topRow != pane().maxTopRow)
        SetTopLine(pane().maxTopLine);
}

void StoreCleared() {
    ForgetKeptRows();
    pane().topLine = 0;
    pane().topRow = 0;
}

void FrontLineDropped() {
    ForgetKeptRows();
    if (pane().topLine > 0) --pane().topLine;
    SelectionFrontLineDropped();
}

}  // namespace

// Connects the console window to the host: the calls by which start-up and the runner reach
// the main window and the pane.
void InstallConsoleWindow() {
    InstallByteView();
    OutputView& view = outputView();
    view.registerClasses = RegisterWindowClasses;
    view.createMainWindow = CreateMainWindow;
    view.setUpPane = SetUpPane;
    view.clearPane = ClearPane;
    view.repaintPane = RepaintPane;
    view.redrawSelection = RedrawSelection;
    view.linesChanged = UpdateMaxTopLine;
    view.showEnd = ShowEnd;
    view.storeCleared = StoreCleared;
    view.frontLineDropped = FrontLineDropped;
    view.clipboardFormat = PaneClipboardFormat;
    view.mouseHandler = SelectionMouseHandler;
    view.mouseEvents = SELECTION_EVENT_MASK;
    view.freeFonts = FreeCharacterSetFonts;
}


namespace {

constexpr const char* MAIN_CLASS = "VorkMainClass";
constexpr const char* INSET_CLASS = "WinInsetClass";
constexpr const char* MAIN_TITLE = "VORK 3.0B";
constexpr const char* LABEL_TEXT = "Enter Command:";

constexpr DWORD MAIN_STYLE = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD PANE_STYLE = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL;
constexpr DWORD LABEL_STYLE = WS_CHILD | WS_VISIBLE | WS_BORDER | SS_CENTER;
constexpr DWORD EDIT_STYLE = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;

// The smallest client area the layout works with.
constexpr int16_t LAYOUT_FLOOR = 200;
// The label's width, and the edit line's offset from the pane's left edge.
constexpr int16_t LABEL_WIDTH = 138;
constexpr int16_t EDIT_OFFSET = 140;

// The first layout after the children were made puts the start-up line into the edit line;
// every later one keeps what the user has typed there, and the caret.
bool sStartupLineLaidOut = false;
// A start-up line cut to what the edit line holds has been said for this window.
bool sStartupCutSaid = false;

struct PaneRect {
    int16_t x, y, width, height;
};

// The pane's origin and size for a client area of `width` x `height`. The products are taken
// in int, so a client area wider than 3276 pixels (a maximized window on a large screen) does
// not wrap the origin negative.
PaneRect PanePlacement(int width, int height) {
    PaneRect p;
    p.x = static_cast<int16_t>((width * 10) / 300);
    p.y = static_cast<int16_t>((height * 10 - 400) / 300);
    p.width = static_cast<int16_t>(width - 2 * p.x);
    p.height = static_cast<int16_t>(height - (2 * p.y + 40));
    return p;
}

void StorePanePlacement(const PaneRect& p) {
    consoleWindow().sPaneX = p.x;
    consoleWindow().sPaneY = p.y;
    consoleWindow().sPaneWidth = p.width;
    consoleWindow().sPaneHeight = p.height;
}

// Runs a private copy of a line of `length` bytes that `fill` writes, with its NUL, into the
// space it is given, after it has gone into the history: the runner may change the line it is
// given (trailing blanks go, a built-in shows its typed names in the pane's set), while the
// edit line and the start-up line stay as they were. The copy is global memory, so that a line
// of any length is run whole.
template <typename Fill>
void RunCopyOf(std::size_t length, Fill fill) {
    HGLOBAL block = 0;
    char* line = static_cast<char*>(NewLockedGlobal(GMEM_MOVEABLE | GMEM_ZEROINIT, length + 2, &block));
    if (!line) {
        MessageFatalError("Out of memory.");
        return;
    }
    fill(line);
    HistoryAdd(line);
    RunCommandLine(line);
    FreeLockedGlobal(&block);
    SayUnsaidSaveFailure();
}

void RunEditLine() {
    const std::size_t length = static_cast<std::size_t>(GetWindowTextLength(consoleWindow().sEditWnd));
    RunCopyOf(length, [&](char* to) { GetWindowText(consoleWindow().sEditWnd, to, static_cast<int>(length + 1)); });
}

void RunStartupLine() {
    const char* startup = hostRun().slpCmdLine ? hostRun().slpCmdLine : "";
    const std::size_t length = std::strlen(startup);
    RunCopyOf(length, [&](char* to) { std::memcpy(to, startup, length + 1); });
}

// Puts the start-up line into the edit line. A line longer than the edit line holds is cut
// to what it holds there (it still runs whole); that is said once on standard error.
void ShowStartupLine() {
    const char* startup = hostRun().slpCmdLine ? hostRun().slpCmdLine : "";
    SetWindowText(consoleWindow().sEditWnd, startup);
    const std::size_t length = std::strlen(startup);
    const std::size_t shown = static_cast<std::size_t>(GetWindowTextLength(consoleWindow().sEditWnd));
    if (shown >= length || sStartupCutSaid) return;
    sStartupCutSaid = true;
    // The process's own standard error: handles 1 and 2 are the pane's.
    char message[160];
    const int n = std::snprintf(message, sizeof message,
                                "The start-up line (%zu characters) is cut to the %zu the command line holds; "
                                "it runs whole.\n",
                                length, shown);
    if (n > 0) rtl::dosCall(rtl::DOS_WRITE, 2, message, static_cast<unsigned>(n));
}

using CommandHandler = LRESULT (*)(HWND wnd, LPARAM lParam);

LRESULT EditLineCommand(HWND, LPARAM lParam) {
    if (HIWORD(static_cast<DWORD>(lParam)) == NOTIFY_RUN_LINE) RunEditLine();
    return 0;
}
LRESULT IgnoredCommand(HWND, LPARAM) { return 0; }
LRESULT CopyItem(HWND, LPARAM) { return CopyCommand(); }
LRESULT BlockModeItem(HWND, LPARAM) { return BlockModeCommand(); }
LRESULT AboutItem(HWND, LPARAM) { return AboutCommand(); }
LRESULT RedirectItem(HWND, LPARAM) { return RedirectCommand(); }
LRESULT AnsiItem(HWND, LPARAM) { return CharacterSetCommand(IDM_ANSI); }
LRESULT OemItem(HWND, LPARAM) { return CharacterSetCommand(IDM_OEM); }
LRESULT CourierItem(HWND, LPARAM) { return CharacterSetCommand(IDM_COURIER); }

// WM_COMMAND 101 to 110, in id order.
constexpr CommandHandler kCommandTable[] = {
    EditLineCommand,  // 101 ID_EDIT
    IgnoredCommand,   // 102 ID_PANE
    IgnoredCommand,   // 103 ID_LABEL
    CopyItem,         // 104 IDM_COPY
    BlockModeItem,    // 105 IDM_BLOCKMODE
    AboutItem,        // 106 IDM_ABOUT
    RedirectItem,     // 107 IDM_REDIRECT
    AnsiItem,         // 108 IDM_ANSI
    OemItem,          // 109 IDM_OEM
    CourierItem,      // 110 IDM_COURIER
};
static_assert(sizeof kCommandTable / sizeof kCommandTable[0] == IDM_COURIER - ID_EDIT + 1);

// The window cannot be made smaller than the layout's floor plus its frame and menu bar, so
// that the command line always lies inside it.
void SetMinimumSize(HWND wnd, LPARAM lParam) {
    auto* info = static_cast<MINMAXINFO*>(plat::ParamToPointer(lParam));
    if (!info) return;
    RECT outer, client;
    GetWindowRect(wnd, &outer);
    GetClientRect(wnd, &client);
    const int frameWidth = (outer.right - outer.left) - (client.right - client.left);
    const int frameHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
    info->ptMinTrackSize.x = static_cast<int16_t>(LAYOUT_FLOOR + frameWidth);
    info->ptMinTrackSize.y = static_cast<int16_t>(LAYOUT_FLOOR + frameHeight);
}

LRESULT OnCommand(HWND wnd, WPARAM wParam, LPARAM lParam) {
    // While the byte view is shown, Copy takes its rows.
    if (wParam == IDM_COPY && ByteViewShown()) {
        CopyByteView();
        return 0;
    }
    if (wParam == IDM_VIEWBYTES) return ViewBytesCommand();
    if (wParam >= ID_EDIT && wParam <= IDM_COURIER) return kCommandTable[wParam - ID_EDIT](wnd, lParam);
    if (wParam == IDM_FIND) return FindCommand();
    if (wParam == IDM_SAVE) return SaveCommand();
    if (wParam == IDM_KEEPOUTPUT) return KeepOutputCommand();
    if (wParam == IDM_PAUSEREPORTS) return PauseReportsCommand();
    if (wParam == IDM_WRAPLINES) return WrapLinesCommand();
    if (wParam == IDM_UTF8) return CharacterSetCommand(IDM_UTF8);
    if (wParam == IDM_TEXTLARGER || wParam == IDM_TEXTSMALLER || wParam == IDM_TEXTNORMAL)
        return TextSizeCommand(static_cast<WORD>(wParam));
    // The start-up run, posted to itself from WM_CREATE.
    if (wParam == wnd && HIWORD(static_cast<DWORD>(lParam)) == NOTIFY_RUN_STARTUP) RunStartupLine();
    return 0;
}

}  // namespace

BOOL RegisterWindowClasses(HINSTANCE instance) {
    if (hostRun().VORKFrontEndVersion != 0) return TRUE;
    RegisterAboutBox();
    RegisterVorkIcon();

    WNDCLASS wc{};
    wc.style = CS_BYTEALIGNCLIENT;
    wc.lpfnWndProc = MAINWNDPROC;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, "VorkIcon");
    if (!wc.hIcon) wc.hIcon = LoadIcon(0, IDI_APPLICATION);
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = MAIN_CLASS;
    if (!RegisterClass(&wc)) return FALSE;

    wc = WNDCLASS{};
    wc.style = CS_BYTEALIGNCLIENT;
    wc.lpfnWndProc = INSETWNDPROC;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = INSET_CLASS;
    return RegisterClass(&wc) ? TRUE : FALSE;
}

BOOL CreateMainWindow(HINSTANCE instance, int showCommand) {
    InstallConsoleWindow();  // the host's output goes to this window from now on
    consoleWindow().sInstance = instance;
    if (hostRun().VORKFrontEndVersion != 0) return TRUE;
    SetPromptKeys(PromptWindowKey);
    // While a command waits for a key ("-- more --") the window's keys and the mouse do their job.
    plat::SetWaitingWindowKeys(IsWindowKeyWhileRunning);
    // The text size kept in win.ini is read anew for each main window.
    ForgetTextSize();
    BuildMenus();
    hostRun().sMainWnd = CreateWindow(MAIN_CLASS, MAIN_TITLE, MAIN_STYLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, 0, consoleWindow().sMenuBar, instance, nullptr);
    if (!hostRun().sMainWnd) return FALSE;
    RestoreMainWindowGeometry(hostRun().sMainWnd, MAIN_CLASS);
    RestorePauseLongReports();
    RestoreWrapLongLines();
    DragAcceptFiles(hostRun().sMainWnd, TRUE);
    ShowWindow(hostRun().sMainWnd, showCommand);
    UpdateWindow(hostRun().sMainWnd);
    return TRUE;
}

BOOL CreateChildWindows(HWND mainWnd) {
    assertAtLine(hostRun().VORKFrontEndVersion == 0, 1414);
    ForgetEdits();
    const HINSTANCE instance = GetWindowWord(mainWnd, GWW_HINSTANCE);
    RECT client;
    GetClientRect(mainWnd, &client);
    const int16_t bottom = client.bottom;
    const PaneRect p = PanePlacement(client.right, client.bottom);
    StorePanePlacement(p);

    hostRun().sPaneWnd = CreateWindow(INSET_CLASS, nullptr, PANE_STYLE, p.x, p.y, p.width, p.height, mainWnd,
                            static_cast<HMENU>(ID_PANE), instance, nullptr);
    consoleWindow().sLabelWnd = CreateWindow("static", nullptr, LABEL_STYLE, p.x, bottom - 36, LABEL_WIDTH, 25, mainWnd,
                             static_cast<HMENU>(ID_LABEL), instance, nullptr);
    consoleWindow().sEditX = static_cast<int16_t>(p.x + EDIT_OFFSET);
    consoleWindow().sEditY = static_cast<int16_t>(bottom - 37);
    consoleWindow().sEditWnd = CreateWindow("edit", nullptr, EDIT_STYLE, consoleWindow().sEditX, consoleWindow().sEditY, p.width - EDIT_OFFSET, 27, mainWnd,
                            static_cast<HMENU>(ID_EDIT), instance, nullptr);
    if (!hostRun().sPaneWnd || !consoleWindow().sLabelWnd || !consoleWindow().sEditWnd) return FALSE;

    const HDC dc = GetDC(consoleWindow().sEditWnd);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    consoleWindow().sEditFontHeight = static_cast<WORD>(tm.tmHeight);
    ReleaseDC(consoleWindow().sEditWnd, dc);

    SetWindowText(consoleWindow().sLabelWnd, LABEL_TEXT);
    sStartupLineLaidOut = false;
    sStartupCutSaid = false;
    ShowStartupLine();

    // The procedure instance stays installed for the edit line's life and is never freed.
    consoleWindow().sOrigEditProc = GetWindowLong(consoleWindow().sEditWnd, GWL_WNDPROC);
    const FARPROC editProc = MakeProcInstance(reinterpret_cast<FARPROC>(EDITPROC), instance);
    SetWindowLong(consoleWindow().sEditWnd, GWL_WNDPROC, editProc);

    SetUpPane(FALSE);
    return TRUE;
}

void LayoutChildWindows() {
    assertAtLine(hostRun().VORKFrontEndVersion == 0, 1449);
    TextWindowRelease(&sStdoutWindow);
    TextWindowRelease(&sStderrWindow);

    RECT client;
    GetClientRect(hostRun().sMainWnd, &client);
    if (client.bottom - client.top < LAYOUT_FLOOR) client.bottom = static_cast<int16_t>(client.top + LAYOUT_FLOOR);
    if (client.right - client.left < LAYOUT_FLOOR) client.right = static_cast<int16_t>(client.left + LAYOUT_FLOOR);
    const int16_t bottom = client.bottom;

    const PaneRect p = PanePlacement(client.right, client.bottom);
    StorePanePlacement(p);
    MoveWindow(hostRun().sPaneWnd, p.x, p.y, p.width, p.height, TRUE);

    const unsigned editHeight = (3u * consoleWindow().sEditFontHeight) / 2u;
    MoveWindow(consoleWindow().sLabelWnd, p.x, bottom - 38, LABEL_WIDTH, static_cast<int>(editHeight - 4u), TRUE);
    MoveWindow(consoleWindow().sEditWnd, p.x + EDIT_OFFSET, bottom - 40, p.width - EDIT_OFFSET, static_cast<int>(editHeight), TRUE);

    SetWindowText(consoleWindow().sLabelWnd, LABEL_TEXT);
    if (!sStartupLineLaidOut) {
        ShowStartupLine();
        sStartupLineLaidOut = true;
    }
    LayoutPromptLine();
    SetUpPane(TRUE);
}

namespace {

// What a close keeps for the next start: the window's size and place, the pause setting.
void KeepWindowSettings(HWND wnd) {
    SaveMainWindowGeometry(wnd);
    SavePauseLongReports();
}

// The display went away under the program: it keeps what a close keeps before it ends.
void KeepWindowSettingsAtDisplayLoss() {
    if (IsWindow(hostRun().sMainWnd)) KeepWindowSettings(hostRun().sMainWnd);
}

}  // namespace

LRESULT MAINWNDPROC(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    assertAtLine(hostRun().VORKFrontEndVersion == 0, 2043);
    if (ConsolePreFilter(wnd, message, wParam, lParam, static_cast<int16_t>(-consoleWindow().sPaneX), static_cast<int16_t>(-consoleWindow().sPaneY)))
        return 0;

    switch (message) {
        case WM_CREATE:
            plat::SetDisplayLostHook(KeepWindowSettingsAtDisplayLoss);
            if (CreateChildWindows(wnd)) PostMessage(wnd, WM_COMMAND, wnd, MAKELONG(wnd, NOTIFY_RUN_STARTUP));
            return 0;
        case WM_COMMAND:
            return OnCommand(wnd, wParam, lParam);
        case WM_SETFOCUS:
            SetFocus(CommandFocusWindow());
            return 0;
        case WM_DROPFILES:
            DropFiles(static_cast<HDROP>(wParam));
            return 0;
        case WM_DESTROY:
            KeepWindowSettings(wnd);
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            NoteMainWindowSizeType(wParam);
            if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) LayoutChildWindows();
            return 0;
        case WM_PAINT:
            PaintWindow(wnd);
            return 0;
        case WM_GETMINMAXINFO:
            SetMinimumSize(wnd, lParam);
            return 0;
        case WM_VORK_DISPLAYMODE:
            return toggles().sCharSetMode;
        case WM_INITMENUPOPUP:
            UpdateViewBytesItem();
            return DefWindowProc(wnd, message, wParam, lParam);
        default:
            return DefWindowProc(wnd, message, wParam, lParam);
    }
}

// The window's keys in the prompt line: the text size, find and save, and Ctrl+C, which copies
// the pane's mark (a match) as Edit > Copy does; with nothing marked, the line copies its own
// selected text.
BOOL PromptWindowKey(UINT message, WPARAM wParam) {
    if (TextSizeKey(message, wParam)) return TRUE;
    if (message == WM_KEYDOWN) return FindSaveKey(wParam);
    if (message == WM_CHAR && wParam == 3 && selection().markLastX != -1 &&
        (selection().markFirstX != selection().markLastX || selection().markFirstY != selection().markLastY)) {
        CopyCommand();
        return TRUE;
    }
    return FALSE;
}

BOOL FindSaveKey(WPARAM virtualKey) {
    const int modifiers = (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
                          (GetKeyState(VK_MENU) < 0 ? 4 : 0);
    const FindSaveAction action = FindSaveKeyAction(static_cast<unsigned>(virtualKey), modifiers);
    if (action == VIEW_BYTES_KEY) {
        ViewBytesCommand();
        return TRUE;
    }
    if (action == FIND_SAVE_NONE || ByteViewShown()) return FALSE;  // the byte view has its own keys
    if (action == FIND_NEXT_KEY || action == FIND_PREVIOUS_KEY) FindNext(action == FIND_NEXT_KEY ? TRUE : FALSE);
    else if (action == FIND_KEY) FindCommand();
    else SaveCommand();
    return TRUE;
}

namespace {

// The edit control's own procedure; what may change the line is noted for undo around it.
LRESULT CallEdit(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CHAR:
        case WM_UNICHAR:
        case WM_KEYDOWN:
        case WM_SETTEXT:
        case WM_PASTE:
        case WM_CUT:
        case WM_CLEAR:
        case WM_LBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case EM_PASTEPRIMARY: {
            NoteEditBefore(wnd, message, wParam);
            const LRESULT result = CallWindowProc(consoleWindow().sOrigEditProc, wnd, message, wParam, lParam);
            NoteEditAfter(wnd);
            return result;
        }
        default:
            return CallWindowProc(consoleWindow().sOrigEditProc, wnd, message, wParam, lParam);
    }
}

}  // namespace

LRESULT EDITPROC(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    assertAtLine(hostRun().VORKFrontEndVersion == 0, 2531);
    // Unlike the other windows, the edit control still sees what the pre-filter used.
    if (ConsolePreFilter(wnd, message, wParam, lParam, consoleWindow().sEditX, consoleWindow().sEditY))
        return CallEdit(wnd, message, wParam, lParam);
    // While the byte view is shown it has the keyboard.
    if (ByteViewKey(message, wParam)) return 0;
    // The text size (Ctrl+plus, Ctrl+minus, Ctrl+0), find and save from the keyboard (Ctrl+F,
    // F3, Shift+F3, Ctrl+S), the byte view (F4).
    if (TextSizeKey(message, wParam)) return 0;
    if (message == WM_KEYDOWN && FindSaveKey(wParam)) return 0;
    // History, clearing, the pane from the keyboard and Ctrl+C, with the focus kept here.
    if ((message == WM_KEYDOWN || message == WM_CHAR) && EditLineKey(wnd, message, wParam)) return 0;
    if (message == WM_CHAR && (wParam == '\r' || wParam == '\t')) {
        SendMessage(GetParent(wnd), WM_COMMAND, ID_EDIT, MAKELONG(wnd, NOTIFY_RUN_LINE));
        return 0;
    }
    return CallEdit(wnd, message, wParam, lParam);
}
