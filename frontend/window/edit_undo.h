// Undo and redo of the edit line's changes (Ctrl+Z, Ctrl+Shift+Z): the line's text and
// selection before each change are kept; a run of typed characters is one change.
#pragma once

#include "platform/win16.h"

// Around every message of the edit line that may change its text (EDITPROC calls both).
void NoteEditBefore(HWND edit, UINT message, WPARAM wParam);
void NoteEditAfter(HWND edit);
// Goes back to the text before the last change / forward again; FALSE (and a beep) when there
// is nothing that way.
BOOL UndoEdit(HWND edit);
BOOL RedoEdit(HWND edit);
// Forgets every change (a new main window).
void ForgetEdits();
