// Display > UTF-8 Text, the fourth display mode beside the system's three: the pane shows the
// stored bytes as UTF-8 (the text windows get fonts of the UTF-8 set), the edit line holds UTF-8,
// file names go to the DOS services in UTF-8 and the clipboard gets UTF-8. Choosing it is kept
// in win.ini ([vork] UTF8Text=1) and the next start opens in it; choosing one of the system's
// modes removes the setting. Here also the mapping between the pane's columns and the stored
// text by character, which asks the pane's font and so holds in every mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win16.h"

// Whether the pane shows UTF-8 now.
BOOL PaneShowsUtf8();
// The win.ini setting: whether the next start opens in the UTF-8 mode.
BOOL Utf8TextRemembered();
void RememberUtf8Text(BOOL on);

// Gives the edit line (and the DOS services' names) the character set of the mode, converting
// the text the edit line holds: UTF-8 in the UTF-8 mode, Windows-1252 otherwise.
void SetEditLineCharSet(BOOL utf8);
// The font an edit control is given for the mode's set: the UTF-8 one, or 0 (SYSTEM_FONT).
HFONT EditFontForMode();

// A hand-off child: whether the parent's pane shows UTF-8 (asked over the window server once),
// and the font the child then draws with (OEM_FIXED_FONT's description in the UTF-8 set).
BOOL HandOffParentShowsUtf8();
HFONT HandOffUtf8Font();

// Windows-1252 text as UTF-8, and UTF-8 as Windows-1252 ("?" for a character it lacks; a byte
// that is not valid UTF-8 stands for its Windows-1252 character).
std::string AnsiToUtf8(const std::string& ansi);
std::string Utf8ToAnsi(const std::string& utf8);
// Whether text is valid UTF-8 throughout.
bool IsUtf8(const std::string& text);

// The character of a stored line at byte `at` when it stands at cell `column`: its length in
// bytes (0 at the end), and through `cells` the cells it takes (a TAB up to the next tab stop,
// as the text windows draw it). In the system's modes every byte is a character of one cell.
std::size_t PaneCharacter(const char* text, std::size_t length, std::size_t at, uint64_t column, uint64_t* cells);
// The cells of the first `length` bytes of a stored line.
uint64_t PaneColumns(const char* text, std::size_t length);
// The column of the character edge nearest `column` in a stored line: a column inside a
// character of more than one cell (not a TAB) goes to its start or its end; others stay.
uint64_t SnapToCharacter(const char* text, std::size_t length, uint64_t column);

// Stored text as Copy puts it on the clipboard in the UTF-8 mode: valid UTF-8 as stored, each
// other byte as the UTF-8 of the ANSI character shown for it, a zero byte as a blank. Writes to
// `out` unless it is null; the bytes it takes either way.
uint64_t CopyShownUtf8(const char* text, uint64_t length, char* out);
