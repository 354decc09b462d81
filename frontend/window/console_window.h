// The console window's own state: its child windows, their placement, the menus and the edit
// line's font, in one record reached through consoleWindow().
#pragma once

#include <cstdint>

#include "platform/win16.h"

struct ConsoleWindow {
    // The child windows of the main window (the pane's handle is the host's, hostRun().sPaneWnd),
    // and the instance the main window was created for.
    HWND sEditWnd = 0;
    HWND sLabelWnd = 0;
    HINSTANCE sInstance = 0;
    // The pane's placement in the main window's client area, written at creation and by every
    // relayout; the edit line's origin as placed at creation (the mouse offsets of its procedure).
    int16_t sPaneX = 0;
    int16_t sPaneY = 0;
    int16_t sPaneWidth = 0;
    int16_t sPaneHeight = 0;
    int16_t sEditX = 0;
    int16_t sEditY = 0;
    // The pane's outer size rounded down to whole characters and whole lines.
    WORD sPaneUsableWidth = 0;
    WORD sPaneUsableHeight = 0;
    // The menus, built once by CreateMainWindow and destroyed with the main window.
    HMENU sFileMenu = 0;
    HMENU sEditMenu = 0;
    HMENU sDisplayMenu = 0;
    HMENU sMenuBar = 0;
    // The edit line's font height and the edit control's own procedure, which the subclass
    // procedure calls on.
    WORD sEditFontHeight = 0;
    LONG sOrigEditProc = 0;
    // The face names to return to when Courier is left: slot 0 for sStderrWindow, slot 1 for
    // sStdoutWindow; "System" at start.
    char sSavedFaceNames[2][LF_FACESIZE] = {"System", "System"};
};
ConsoleWindow& consoleWindow();
