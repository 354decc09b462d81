// A line that asks for a text in place of the command line: a label and an edit control laid
// over the command line's own, which are hidden meanwhile. Edit > Find asks for the text to
// find, File > Save Output As for a file name, the byte view (Ctrl+G) for a location. Escape closes it and the command line comes back
// with the focus; what the command line held is kept.
#pragma once

#include "platform/win16.h"

// The ids of the line's label and edit control.
constexpr WORD ID_FINDLABEL = 131;
constexpr WORD ID_FINDEDIT = 132;

enum PromptKind : WORD { PROMPT_NONE = 0, PROMPT_FIND = 1, PROMPT_SAVE = 2, PROMPT_HISTORY = 3, PROMPT_GOTO = 4 };

// What the opener does when Enter is pressed in the line.
using PromptAnswer = void (*)();
// The window's keys in the line (the text size, Ctrl+F, F3, Ctrl+C on the pane's mark, ...),
// offered every WM_KEYDOWN and WM_CHAR first: TRUE when taken.
using PromptKeys = BOOL (*)(UINT message, WPARAM wParam);
// The opener's own handling of the line's WM_KEYDOWN and WM_CHAR, tried before everything
// but Escape and Enter: TRUE when it took the message.
using PromptMessage = BOOL (*)(UINT message, WPARAM wParam);

// Shows the line for `kind` with `label`; `text` (when not null) replaces its text. The text
// is selected and the line has the focus; Enter calls `answer`; `onMessage` (when not null)
// sees the line's keys first.
void OpenPromptLine(PromptKind kind, LPCSTR label, LPCSTR text, PromptAnswer answer,
                    PromptMessage onMessage = nullptr);
// Replaces the line's text, the bytes from `selStart` to `selEnd` selected.
void SetPromptText(LPCSTR text, WORD selStart, WORD selEnd);
// The window's keys, tried first for every key pressed in the line.
void SetPromptKeys(PromptKeys keys);
// Hides the line; the command line is shown again and gets the focus.
void ClosePromptLine();
// What the line asks for now; PROMPT_NONE while it is closed.
PromptKind PromptLineKind();
void SetPromptLabel(LPCSTR label);
// The line's text (at most size - 1 bytes); its length.
int GetPromptText(LPSTR out, int size);
// The window that should have the focus in the main window: the open line, else the command line.
HWND CommandFocusWindow();
// Places the line over the command line again (after a relayout).
void LayoutPromptLine();
LRESULT PROMPTPROC(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
