// Beyond the 16-bit platform: UTF-8 text. A fixed-pitch font created with lfCharSet
// UTF8_CHARSET draws its text as UTF-8 in cells of its average width: a character (a
// grapheme cluster) takes two cells when its first character is wide (East Asian width W or F,
// emoji, or a cluster with the emoji variation selector), none when it is only zero-width
// characters, else one; combining marks join the character before them. A byte that is not part
// of valid UTF-8 is a character of its own in one cell, drawn as the byte's ANSI (Windows-1252)
// character, so no byte is hidden. A TAB goes to the next multiple of 8 cells from the start of
// the text. Glyphs the face lacks come from fontconfig's fallback faces (a monospace face
// first, then any face that has the character), fitted into the character's cells.
// GetTextExtent gives the cells times tmAveCharWidth; tmMaxCharWidth is two cells. A
// proportional font of the set draws each character with its glyph's own advance instead
// (a TAB to the next multiple of 8 average widths).
//
// Typing: a character of Windows-1252 arrives as WM_CHAR with its byte, as always, so that a
// program of the ANSI set sees nothing new; a character past Windows-1252 (CJK, emoji, Greek)
// arrives as WM_UNICHAR with its code point in lParam (WPARAM is 16 bits here), which
// DefWindowProc ignores. An edit control whose font (WM_SETFONT) is of the UTF-8 set holds
// UTF-8: it takes both messages, WM_CHAR's byte as the Windows-1252 character it stands for,
// moves and deletes by character, and uses CF_UTF8TEXT on the clipboard.
//
// Input methods (the text typed in several keys and chosen before it is committed): while the
// user composes, the focus window gets WM_COMPOSITION, in order with the keys and characters
// around it, each time the composed text changes; GetCompositionText gives that text as of the
// WM_COMPOSITION retrieved last. The text travels apart from the message, in UTF-8 whatever
// set the window holds (a message carries no string of any length, and a posted pointer
// would outlive its text). An empty text ends the composition: it was cancelled, or committed,
// and then the committed characters follow as typed ones do (WM_CHAR, WM_UNICHAR), with no
// key messages of their own. Keys the input method takes come as nothing at all. DefWindowProc
// ignores WM_COMPOSITION. A window that shows a caret says where with SetCompositionPlace, so
// that the input method's list of candidates opens beside it. The edit control draws the
// composed text at its caret, underlined, without making it part of its text (in the set the
// control holds: a character of Windows-1252 lacks shows as "?").
//
// Callers that map columns to text ask the font (GetCharCells) and never count bytes as cells.
// In fonts of the other sets every byte is one character of one cell (a TAB included).
#pragma once

#include "platform/win16/types.h"

// The character at the start of `text` (`length` bytes) as `font` shows it when it stands at
// cell `column` (which matters only for a TAB): its length in bytes, 0 for an empty text, and
// the cells it takes through `cells` (may be null).
LONG GetCharCells(HFONT font, LPCSTR text, LONG length, LONG column, int* cells);

// The first code point of UTF-8 text and its length in bytes (0 for an empty text). A byte that
// does not start valid UTF-8 is one byte long and gives its ANSI character (0 for the five
// bytes that set leaves unassigned); `invalid` (may be null) tells which.
LONG NextCodePoint(LPCSTR text, LONG length, DWORD* codePoint, BOOL* invalid);
// Writes the UTF-8 form of a code point (at most 4 bytes); its length, 0 for a value that has
// none (a surrogate or past U+10FFFF).
int EncodeCodePoint(DWORD codePoint, char* out);
// The lower-case form of a code point (itself when it has none), and whether it is a capital
// (upper or title case), for every script.
DWORD LowerCodePoint(DWORD codePoint);
BOOL IsUpperCodePoint(DWORD codePoint);

// The text an input method composes, as of the WM_COMPOSITION retrieved last: its UTF-8 in
// `out` (at most size - 1 bytes and a zero, cut at a whole character); its length in bytes,
// 0 when nothing is being composed. Through `caret` (may be null) the byte at which the
// composition's caret stands, and through `partStart` and `partEnd` (may be null) the bytes of
// the part the input method works on (the clause being converted; empty when it marks none).
int GetCompositionText(LPSTR out, int size, int* caret, int* partStart, int* partEnd);
// The caret of `wnd` stands in `caret` (client coordinates): the input method's candidates
// open beside it while `wnd` has the focus.
void SetCompositionPlace(HWND wnd, const RECT* caret);
