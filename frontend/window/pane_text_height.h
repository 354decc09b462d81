// The pane's chosen text size: the cell height kept in win.ini ([vork] TextSize, in pixels;
// none for the normal size), and the pane fonts' descriptions made at it. The text size
// commands (text_size.*) choose it; the display modes' fonts (charset.*) are built at it.
#pragma once

#include "platform/win16.h"

// The cell height chosen (read from win.ini on first use); 0: the normal size.
int ChosenTextHeight();
// Chooses `height` (0: the normal size) and keeps it in win.ini.
void ChooseTextHeight(int height);
// Forgets what was read from win.ini, which the next use reads again (a new main window).
void ForgetTextSize();

// Puts the chosen size into a pane font's description (built from SYSTEM_FIXED_FONT's): the
// cell height and a width in the same proportion. The description stays as it is at the
// normal size.
void ApplyTextSize(LOGFONT* font);
