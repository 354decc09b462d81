// Front-end state shared between the parts of the front end.
#pragma once

#include "platform/win16/types.h"

// 0 in normal mode; the hand-off version in headless mode (set once by start-up).
extern WORD VORKFrontEndVersion;

// While 0, a first word equal to "VORK" (any case) is dropped from a command line's arguments
// and the flag becomes 1. Start-up sets it to 1; the command runner clears it after every line
// that was not a built-in command.
extern WORD sNameWordSkipped;

// The main window: owner of the clipboard while the front end puts text on it.
extern HWND sMainWnd;

// Window and command ids.
constexpr WORD ID_EDIT = 101;
constexpr WORD ID_PANE = 102;
constexpr WORD ID_LABEL = 103;
constexpr WORD IDM_COPY = 104;
constexpr WORD IDM_BLOCKMODE = 105;
constexpr WORD IDM_ABOUT = 106;
constexpr WORD IDM_REDIRECT = 107;
constexpr WORD IDM_ANSI = 108;
constexpr WORD IDM_OEM = 109;
constexpr WORD IDM_COURIER = 110;
// Display > Keep Earlier Output.
constexpr WORD IDM_KEEPOUTPUT = 111;
// ID_SCROLLUP (120) and ID_SCROLLDOWN (121) come with the console layer's pre-filter.

// Notification codes in the high word of a WM_COMMAND's lParam.
constexpr WORD NOTIFY_RUN_STARTUP = 12344;
constexpr WORD NOTIFY_RUN_LINE = 12345;
constexpr WORD NOTIFY_HANDOFF_OUTPUT = 12346;

// ---- The console window (main window, pane, menus) -------------------------------------------

// The child windows of the main window, and the instance the main window was created for. In
// headless mode start-up points sPaneWnd and sMainWnd at the parent front end's windows.
extern HWND sPaneWnd;
extern HWND sEditWnd;
extern HWND sLabelWnd;
extern HINSTANCE sInstance;
// The pane's placement in the main window's client area, written at creation and by every
// relayout; the edit line's origin as placed at creation (the mouse offsets of its procedure).
extern int16_t sPaneX;
extern int16_t sPaneY;
extern int16_t sPaneWidth;
extern int16_t sPaneHeight;
extern int16_t sEditX;
extern int16_t sEditY;
// The pane's outer size rounded down to whole characters and whole lines.
extern WORD sPaneUsableWidth;
extern WORD sPaneUsableHeight;

// The menus, built once by CreateMainWindow and destroyed with the main window.
extern HMENU sFileMenu;
extern HMENU sEditMenu;
extern HMENU sDisplayMenu;
extern HMENU sMenuBar;
// File > Redirect to Clipboard: while nonzero every command's output goes to the clipboard.
extern WORD sRedirectToClipboard;
// Display > Keep Earlier Output: while nonzero a run keeps the earlier runs' lines above its own
// in the pane's scroll-back instead of clearing them. Off at start.
extern WORD sKeepEarlierOutput;

// ---- Start-up ---------------------------------------------------------------------------------

// The front end's copy of the start-up command line, the hand-off option removed; kept for the
// whole run of the program (the edit line shows it).
extern LPSTR slpCmdLine;
