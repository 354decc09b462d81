// The main window "VORK 3.0B": its two window classes, the output pane, the "Enter Command:"
// label and the command edit line, their placement and relayout.
#pragma once

#include "platform/win16.h"

// Registers "VorkMainClass" and then "WinInsetClass"; TRUE when both were registered. In
// headless mode TRUE at once, registering nothing.
BOOL RegisterWindowClasses(HINSTANCE instance);
// Saves the instance, builds the menus, creates the main window into sMainWnd, shows and
// paints it. FALSE when the window could not be created. In headless mode TRUE at once.
BOOL CreateMainWindow(HINSTANCE instance, int showCommand);

// Gives the host the calls by which its start-up and runner reach this window and its pane
// (outputView()); made before WinMain, and again by CreateMainWindow.
void InstallConsoleWindow();
// The window's key-downs of find and save, in the command line and the prompt line (Ctrl+F,
// F3, Shift+F3, Ctrl+S): TRUE when the key was one of them and has been acted on.
BOOL FindSaveKey(WPARAM virtualKey);
BOOL PromptWindowKey(UINT message, WPARAM wParam);

// The main window's procedure and the subclass procedure of the edit line.
LRESULT MAINWNDPROC(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EDITPROC(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

// WM_CREATE: the three children, the edit line's subclass, the pane set up without drawing.
// FALSE when a child could not be created.
BOOL CreateChildWindows(HWND mainWnd);
// WM_SIZE: places the children again (a client area under 200 x 200 is laid out as if it were
// 200 wide and 200 high), puts the start-up line back into the edit line and repaints the pane.
void LayoutChildWindows();


