// The main window's size and position, kept in win.ini ([vork] Width, Height, X, Y) when the
// window closes and used when it is next made, fitted to the screens there are then. When
// another of the program's windows already stands at that place, the new one cascades (see
// CascadePlace) and keeps its place at the close only if the user moved it. Of the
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

// Where a window placed at `wanted` goes so as not to hide the windows `others`: while one of
// them stands at its place (its corner within half a step of the window's), it is moved down
// and right by `step`; a window whose frame would then stick out past the right or the bottom
// of its screen starts again at that screen's left or top edge, and is fitted onto the screens
// as FitOnScreens does. The frame ends a step below the rectangle: the rectangle counts from
// the frame's corner, and the frame's title bar is a step high. `wanted` itself when none stands there; the place last tried when every
// place tried is taken.
RECT CascadePlace(const RECT& wanted, const RECT* others, int otherCount, int step, const RECT* screens,
                  int screenCount, int minWidth, int minHeight);

// Before the main window (of class `className`) is first shown: gives it the saved geometry,
// fitted to the screens, and cascaded from the program's other windows of that class.
void RestoreMainWindowGeometry(HWND mainWnd, const char* className);
// Every WM_SIZE of the main window: whether it is minimized or maximized now.
void NoteMainWindowSizeType(WPARAM sizeType);
// WM_DESTROY of the main window: keeps its size and position unless it is minimized or
// maximized (then what was kept before stays). A window that cascaded and stands where it was
// placed keeps only a changed size: starting and closing windows never moves the kept place.
// A win.ini that cannot be written loses only this, silently.
void SaveMainWindowGeometry(HWND mainWnd);
