// The main window's size and position, kept in win.ini ([vork] Width, Height, X, Y) when the
// window closes and used when it is next made, fitted to the screens there are then. Of the
// menu toggles only Pause Long Reports is kept with it (pause_reports.h); the others and the
// display mode start fresh.
#pragma once

#include "platform/win16.h"

// The keys as read: all four present and whole numbers in range, or nothing.
struct SavedGeometry {
    bool valid = false;
    int x = 0, y = 0, width = 0, height = 0;
};
SavedGeometry ReadSavedGeometry();

// `wanted` moved and, where it is larger, shrunk onto the screen it overlaps most (the one
// nearest to it when it overlaps none), but never made smaller than minWidth x minHeight.
// With no screens, `wanted` as it is.
RECT FitOnScreens(const RECT& wanted, const RECT* screens, int count, int minWidth, int minHeight);

// Before the main window is first shown: gives it the saved geometry, fitted to the screens.
void RestoreMainWindowGeometry(HWND mainWnd);
// Every WM_SIZE of the main window: whether it is minimized or maximized now.
void NoteMainWindowSizeType(WPARAM sizeType);
// WM_DESTROY of the main window: keeps its size and position unless it is minimized or
// maximized (then what was kept before stays). A win.ini that cannot be written loses only
// this, silently.
void SaveMainWindowGeometry(HWND mainWnd);
