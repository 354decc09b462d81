// The commands the front end answers itself: "cd", "dir", "cls", "type" and a bare drive
// letter with a colon.
#pragma once

#include "platform/win16/types.h"

// Results of RunBuiltin and FindBuiltin.
constexpr int16_t BUILTIN_NONE = 0;
constexpr int16_t BUILTIN_CD = 1;
constexpr int16_t BUILTIN_DIR = 2;
constexpr int16_t BUILTIN_CLS = 3;
constexpr int16_t BUILTIN_TYPE = 4;
constexpr int16_t BUILTIN_DRIVE = -1;

// Runs `line` when it is a built-in command, printing through standard output with capture on,
// and then scrolls the pane to the end. The line is changed in place: trailing white space is
// removed and, for a built-in, the line is converted to the OEM set. Returns BUILTIN_NONE when
// the line is not a built-in, else its result.
int16_t RunBuiltin(LPSTR line);

// The result of the line's command word (up to the first white space, any case), or
// BUILTIN_NONE. A line that begins with white space has no command word.
int16_t FindBuiltin(LPCSTR line);

// Converts `text` in place and returns it: with `toOem` nonzero from ANSI to OEM; with `toOem`
// 0 from OEM to ANSI, but only while the pane shows an ANSI font (the ANSI and Courier modes).
// A null text is returned as it is; a text whose working copy cannot be allocated stays as it
// was.
LPSTR ConvertCharSet(BOOL toOem, LPSTR text);

// "dd-mm-yy" in the order of win.ini's [intl] sShortDate (its first letter, read on the first
// call): D for day first, Y for year first, else month first. `year` counts from 1900; its last
// two digits are printed. The text is static and overwritten by the next call.
LPCSTR FormatFileDate(int day, int month, int year);

// Makes the next FormatFileDate read the setting again (for tests that change it).
void ForgetFileDateOrder();
