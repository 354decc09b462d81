// Display > Text Larger, Text Smaller and Normal Size (Ctrl+plus or Ctrl+equal, Ctrl+minus,
// Ctrl+0): the pane's text size at run time. In the Terminus modes (ANSI, OEM, UTF-8) the steps
// are the sizes the face has, 12 to 32 px; in Courier about 10 % a step from 8 to 64 px. Only
// the pane's text changes: the window keeps its size, the pane's rows and columns follow at
// once, and the selection, the scroll position and the typed line stay. The size is kept in
// win.ini ([vork] TextSize, the cell height in pixels); Normal Size removes it.
#pragma once

#include "platform/win16.h"

// The command ids of the three items.
constexpr WORD IDM_TEXTLARGER = 141;
constexpr WORD IDM_TEXTSMALLER = 142;
constexpr WORD IDM_TEXTNORMAL = 143;

// WM_COMMAND IDM_TEXTLARGER, IDM_TEXTSMALLER and IDM_TEXTNORMAL.
LRESULT TextSizeCommand(WORD id);

// The keys in the command line and the prompt line: a key-down of Ctrl+plus, Ctrl+equal,
// Ctrl+minus or Ctrl+0 (the keypad's too) acts and is used, and so is the character it types.
BOOL TextSizeKey(UINT message, WPARAM wParam);
// The item a key-down with `modifiers` (1 Shift, 2 Ctrl, 4 Alt) stands for; 0 for none.
WORD TextSizeKeyItem(unsigned virtualKey, int modifiers);
