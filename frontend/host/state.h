// The host's state: the run of a command line and the menu toggles it reads, each a record
// reached through one accessor. The command and menu ids the host and the window share.
#pragma once

#include "platform/win16/types.h"

// What start-up and the runner keep for the command lines they run.
struct HostRun {
    // 0 in normal mode; the hand-off version in headless mode (set once by start-up).
    WORD VORKFrontEndVersion = 0;
    // While 0, a first word equal to "VORK" (any case) is dropped from a command line's
    // arguments and the flag becomes 1. Start-up sets it to 1; the command runner clears it
    // after every line that was not a built-in command.
    WORD sNameWordSkipped = 0;
    // The front end's copy of the start-up command line, the hand-off option removed; kept for
    // the whole run of the program (the edit line shows it).
    LPSTR slpCmdLine = nullptr;
    // The windows the output is shown in: the main window (owner of the clipboard while the
    // front end puts text on it) and the output pane. In headless mode start-up points them at
    // the parent front end's windows.
    HWND sMainWnd = 0;
    HWND sPaneWnd = 0;
    // The parent front end's pane and main window, read from the hand-off option.
    HWND hwndParentPane = 0;
    HWND hwndParentMain = 0;
};
HostRun& hostRun();

// The menu toggles: set by the window's menus, read by the host while it runs a command.
struct MenuToggles {
    // File > Redirect to Clipboard: while nonzero every command's output goes to the clipboard.
    WORD sRedirectToClipboard = 0;
    // Display > Keep Earlier Output: while nonzero a run keeps the earlier runs' lines above its
    // own in the pane's scroll-back instead of clearing them. Off at start.
    WORD sKeepEarlierOutput = 0;
    // The display character set: 0 before the pane is first set up, CHARSET_MODE_INITIAL while
    // both text windows still have their first fonts, then IDM_ANSI, IDM_OEM, IDM_COURIER or
    // IDM_UTF8.
    WORD sCharSetMode = 0;
    // Edit > Block Mode: while nonzero a drag marks a rectangle of columns.
    WORD blockMode = 0;
};
MenuToggles& toggles();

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
// Display > UTF-8 Text: the fourth display mode.
constexpr WORD IDM_UTF8 = 140;
// Sent by a hand-off child to the parent's main window over the window server: the answer is
// the parent's display mode (sCharSetMode), so the child draws UTF-8 into a UTF-8 pane.
constexpr UINT WM_VORK_DISPLAYMODE = 0x0400 + 0x56;
// ID_SCROLLUP (120) and ID_SCROLLDOWN (121) come with the console layer's pre-filter.

// Notification codes in the high word of a WM_COMMAND's lParam.
constexpr WORD NOTIFY_RUN_STARTUP = 12344;
constexpr WORD NOTIFY_RUN_LINE = 12345;
constexpr WORD NOTIFY_HANDOFF_OUTPUT = 12346;
