// The display character sets of the output pane: the current mode and the fonts built for the
// pane's two text windows.
#pragma once

#include "console/console.h"

// sCharSetMode: 0 before the pane is first set up, CHARSET_MODE_INITIAL while both text windows
// still use the stock OEM_FIXED_FONT, afterwards the Display command of the current mode:
// 108 ANSI, 109 OEM, 110 Courier (ANSI set), or IDM_UTF8 (UTF-8 Text, beyond the system's).
constexpr WORD CHARSET_MODE_INITIAL = 99;

// The face names to return to when Courier is left: slot 0 for sStderrWindow, slot 1 for
// sStdoutWindow; "System" at start.

// Builds the fonts of `mode` (108, 109, 110, IDM_UTF8, or 99 meaning 109, or IDM_UTF8 when win.ini
// keeps the UTF-8 mode) from each text window's current
// font, changing only the character set and, for Courier, the face, and gives them to the text
// windows. Every font an earlier call created is deleted here, whether its text window still
// holds it or an attach has since replaced it with a stock font; stock fonts are never deleted.
// The menu is not touched.
void SetCharacterSetMode(WORD mode);

// Deletes the fonts SetCharacterSetMode created (at the end of the program, after the text
// windows are released or given other fonts).
void FreeCharacterSetFonts();

// The clipboard format of text as the pane shows it: CF_TEXT in the ANSI and Courier modes,
// CF_OEMTEXT in the OEM set, CF_UTF8TEXT in the UTF-8 mode.
UINT PaneClipboardFormat();
