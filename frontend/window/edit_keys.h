// The keys of the edit line beyond typing: history, clearing, paging the pane, and Ctrl+C.
#pragma once

#include "platform/win16.h"

// Offered each WM_KEYDOWN and WM_CHAR of the edit line; TRUE when the key was used here and
// must not reach the edit control. While a command line runs only the pane's keys (below) act.
//   Up / Down              earlier and later run lines (history)
//   Escape                 clears the line
//   Shift+PgUp / PgDn      a page of the pane up or down (PgUp / PgDn alone on an empty line)
//   Shift+Up / Down        a line of the pane
//   Ctrl+Home / End        the first and the last page
//   Ctrl+C                 copies the pane's selection when there is one, else (not used here)
//                          the edit control copies its own selected text
//   Ctrl+Shift+C           copies the pane's selection
//   Ctrl+U / K / W         delete to the line's start, to its end, the word before the caret
//   Ctrl+L                 clears the pane (as cls, the kept output of earlier runs too)
//   Ctrl+R                 searches the history backwards as the text is typed
//   Ctrl+Z / Ctrl+Shift+Z  undo and redo the line's changes
// The keyboard focus stays in the edit line.
BOOL EditLineKey(HWND edit, UINT message, WPARAM wParam);

// True while a command line runs (its output is being captured).
bool RunInProgress();
// The pane's keys of the edit line (Shift+PgUp / PgDn / Up / Down, Ctrl+Home / End,
// Ctrl+Shift+C), with the modifiers counted 1 Shift, 2 Ctrl, 4 Alt: the edit line's only keys
// that stay the window's while a command runs (window_keys.h).
bool IsPaneKey(unsigned virtualKey, int modifiers);
