// The selection in the output pane: its state in document pixels, the inverted highlight and
// the Edit menu's Block Mode and Copy commands.
#pragma once

#include <cstdint>

#include "platform/win16.h"

// Document positions: x = column x charWidth, y = line x lineHeight (32-bit, so outputs past
// 32767 pixels keep their order). markLastX == -1: nothing is marked.
extern int16_t markFirstX;
extern int32_t markFirstY;
extern int16_t markLastX;
extern int32_t markLastY;
// The mouse event being handled (after clamping and snapping, in document pixels) and the one
// before it; written by the mouse handler.
extern WORD mouseButtons;
extern int16_t mouseX;
extern int32_t mouseY;
extern WORD prevButtons;
extern int16_t prevX;
extern int32_t prevY;
// Edit > Block Mode, and the mode the current selection is drawn in.
extern WORD blockMode;
extern WORD markBlockMode;

// Highlight rectangles in pane coordinates: 0 first line, 1 middle or block, 2 last line.
extern RECT shownRects[3];
extern RECT newRects[3];
extern BOOL rectChanged[3];

// Makes the pointer (mouseX, mouseY) the end point and inverts only the rectangles that
// changed; with eraseFirst the shown ones are inverted back first.
void UpdateSelection(BOOL eraseFirst);
// Inverts the shown rectangles back (they keep their values).
void EraseSelection();
// Forgets what is shown without drawing.
void ForgetShownRects();
// Draws a marked selection anew over freshly drawn text; nothing when none is marked.
void RedrawSelection();
// Forgets a marked selection without drawing (its pixels are gone with the pane's text) and
// grays Copy: the output it was made on is gone.
void ForgetSelection();
// Starts a selection state with nothing shown: the six rectangles empty.
void EmptySelectionRects();

// WM_COMMAND IDM_BLOCKMODE and IDM_COPY.
LRESULT BlockModeCommand();
LRESULT CopyCommand();
