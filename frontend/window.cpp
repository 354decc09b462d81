// The main window "VORK 3.0B" and its three children: the output pane, the "Enter Command:"
// label and the command edit line. Enter or Tab in the edit line runs its text; the start-up
// command line runs once when the message loop starts.
#include "frontend/window.h"

#include <cstring>

#include "console/console.h"
#include "frontend/menus.h"
#include "frontend/pane.h"
#include "frontend/runner.h"
#include "frontend/selection.h"
#include "frontend/state.h"
#include "frontend/fatal.h"
#include "frontend/assert.h"

WORD sEditFontHeight = 0;
LONG sOrigEditProc = 0;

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
    sPaneX = p.x;
    sPaneY = p.y;
    sPaneWidth = p.width;
    sPaneHeight = p.height;
}

// Fetches the edit line's text and hands it to the runner; the edit line keeps its text.
void RunEditLine() {
    const int length = GetWindowTextLength(sEditWnd);
    const UINT size = static_cast<UINT>(length + 2);
    char* line = static_cast<char*>(LocalAlloc(LPTR, size));
    if (!line) {
        MessageFatalError("Out of memory.");
        return;
    }
    GetWindowText(sEditWnd, line, length + 1);
    RunCommandLine(line);
    LocalFree(line);
}

// The runner may change the line it is given (trailing blanks go, a built-in's line becomes OEM
// text), while the start-up line must stay as it was for every relayout to put back: the runner
// gets a copy.
void RunStartupLine() {
    const char* startup = slpCmdLine ? slpCmdLine : "";
    const std::size_t length = std::strlen(startup);
    char* line = static_cast<char*>(LocalAlloc(LPTR, static_cast<UINT>(length + 1)));
    if (!line) {
        MessageFatalError("Out of memory.");
        return;
    }
    std::memcpy(line, startup, length + 1);
    RunCommandLine(line);
    LocalFree(line);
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

LRESULT OnCommand(HWND wnd, WPARAM wParam, LPARAM lParam) {
    if (wParam >= ID_EDIT && wParam <= IDM_COURIER) return kCommandTable[wParam - ID_EDIT](wnd, lParam);
    // The start-up run, posted to itself from WM_CREATE.
    if (wParam == wnd && HIWORD(static_cast<DWORD>(lParam)) == NOTIFY_RUN_STARTUP) RunStartupLine();
    return 0;
}

}  // namespace

BOOL RegisterWindowClasses(HINSTANCE instance) {
    if (VORKFrontEndVersion != 0) return TRUE;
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
    sInstance = instance;
    if (VORKFrontEndVersion != 0) return TRUE;
    BuildMenus();
    sMainWnd = CreateWindow(MAIN_CLASS, MAIN_TITLE, MAIN_STYLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, 0, sMenuBar, instance, nullptr);
    if (!sMainWnd) return FALSE;
    ShowWindow(sMainWnd, showCommand);
    UpdateWindow(sMainWnd);
    return TRUE;
}

BOOL CreateChildWindows(HWND mainWnd) {
    assertAtLine(VORKFrontEndVersion == 0, 1414);
    const HINSTANCE instance = GetWindowWord(mainWnd, GWW_HINSTANCE);
    RECT client;
    GetClientRect(mainWnd, &client);
    const int16_t bottom = client.bottom;
    const PaneRect p = PanePlacement(client.right, client.bottom);
    StorePanePlacement(p);

    sPaneWnd = CreateWindow(INSET_CLASS, nullptr, PANE_STYLE, p.x, p.y, p.width, p.height, mainWnd,
                            static_cast<HMENU>(ID_PANE), instance, nullptr);
    sLabelWnd = CreateWindow("static", nullptr, LABEL_STYLE, p.x, bottom - 36, LABEL_WIDTH, 25, mainWnd,
                             static_cast<HMENU>(ID_LABEL), instance, nullptr);
    sEditX = static_cast<int16_t>(p.x + EDIT_OFFSET);
    sEditY = static_cast<int16_t>(bottom - 37);
    sEditWnd = CreateWindow("edit", nullptr, EDIT_STYLE, sEditX, sEditY, p.width - EDIT_OFFSET, 27, mainWnd,
                            static_cast<HMENU>(ID_EDIT), instance, nullptr);
    if (!sPaneWnd || !sLabelWnd || !sEditWnd) return FALSE;

    const HDC dc = GetDC(sEditWnd);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    sEditFontHeight = static_cast<WORD>(tm.tmHeight);
    ReleaseDC(sEditWnd, dc);

    SetWindowText(sLabelWnd, LABEL_TEXT);
    SetWindowText(sEditWnd, slpCmdLine ? slpCmdLine : "");

    // The procedure instance stays installed for the edit line's life and is never freed.
    sOrigEditProc = GetWindowLong(sEditWnd, GWL_WNDPROC);
    const FARPROC editProc = MakeProcInstance(reinterpret_cast<FARPROC>(EDITPROC), instance);
    SetWindowLong(sEditWnd, GWL_WNDPROC, editProc);

    SetUpPane(FALSE);
    return TRUE;
}

void LayoutChildWindows() {
    assertAtLine(VORKFrontEndVersion == 0, 1449);
    TextWindowRelease(&sStdoutWindow);
    TextWindowRelease(&sStderrWindow);

    RECT client;
    GetClientRect(sMainWnd, &client);
    if (client.bottom - client.top < LAYOUT_FLOOR) client.bottom = static_cast<int16_t>(client.top + LAYOUT_FLOOR);
    if (client.right - client.left < LAYOUT_FLOOR) client.right = static_cast<int16_t>(client.left + LAYOUT_FLOOR);
    const int16_t bottom = client.bottom;

    const PaneRect p = PanePlacement(client.right, client.bottom);
    StorePanePlacement(p);
    MoveWindow(sPaneWnd, p.x, p.y, p.width, p.height, TRUE);

    const unsigned editHeight = (3u * sEditFontHeight) / 2u;
    MoveWindow(sLabelWnd, p.x, bottom - 38, LABEL_WIDTH, static_cast<int>(editHeight - 4u), TRUE);
    MoveWindow(sEditWnd, p.x + EDIT_OFFSET, bottom - 40, p.width - EDIT_OFFSET, static_cast<int>(editHeight), TRUE);

    SetWindowText(sLabelWnd, LABEL_TEXT);
    // Whatever had been typed gives way to the start-up command line.
    SetWindowText(sEditWnd, slpCmdLine ? slpCmdLine : "");
    SetUpPane(TRUE);
}

LRESULT MAINWNDPROC(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    assertAtLine(VORKFrontEndVersion == 0, 2043);
    if (ConsolePreFilter(wnd, message, wParam, lParam, static_cast<int16_t>(-sPaneX), static_cast<int16_t>(-sPaneY)))
        return 0;

    switch (message) {
        case WM_CREATE:
            if (CreateChildWindows(wnd)) PostMessage(wnd, WM_COMMAND, wnd, MAKELONG(wnd, NOTIFY_RUN_STARTUP));
            return 0;
        case WM_COMMAND:
            return OnCommand(wnd, wParam, lParam);
        case WM_SETFOCUS:
            SetFocus(sEditWnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) LayoutChildWindows();
            return 0;
        case WM_GETMINMAXINFO:
            // The window cannot be made smaller than the layout's floor: below it the
            // command line would lie outside.
            if (auto* limits = static_cast<MINMAXINFO*>(plat::ParamToPointer(lParam))) {
                RECT outer, client;
                GetWindowRect(wnd, &outer);
                GetClientRect(wnd, &client);
                limits->ptMinTrackSize.x = static_cast<int16_t>(LAYOUT_FLOOR + (outer.right - outer.left) - client.right);
                limits->ptMinTrackSize.y = static_cast<int16_t>(LAYOUT_FLOOR + (outer.bottom - outer.top) - client.bottom);
            }
            return 0;
        case WM_PAINT:
            PaintWindow(wnd);
            return 0;
        default:
            return DefWindowProc(wnd, message, wParam, lParam);
    }
}

LRESULT EDITPROC(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    assertAtLine(VORKFrontEndVersion == 0, 2531);
    // Unlike the other windows, the edit control still sees what the pre-filter used.
    if (ConsolePreFilter(wnd, message, wParam, lParam, sEditX, sEditY))
        return CallWindowProc(sOrigEditProc, wnd, message, wParam, lParam);
    if (message == WM_CHAR && (wParam == '\r' || wParam == '\t')) {
        SendMessage(GetParent(wnd), WM_COMMAND, ID_EDIT, MAKELONG(wnd, NOTIFY_RUN_LINE));
        return 0;
    }
    return CallWindowProc(sOrigEditProc, wnd, message, wParam, lParam);
}
