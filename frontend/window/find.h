// Edit > Find: a find line in place of the command line, and the search through the stored
// lines. Enter (or F3) finds the next match downwards, Shift+F3 upwards, wrapping round the
// store once; the match is scrolled into view and marked as the selection, so Copy copies it.
// The search ignores the case of ASCII letters (of every script in the UTF-8 mode) unless the
// text holds a capital.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win16.h"

// A match: `length` bytes from byte `start` of stored line `line`.
struct FindMatch {
    uint32_t line;
    std::size_t start;
    std::size_t length;
};

// Searches the stored lines of sOutput for the `length` bytes of `text` (as stored: OEM bytes
// in the OEM set). Downwards the first match starting at byte `from` of `line` or after it;
// upwards the last match starting before byte `from` of `line` (SIZE_MAX: anywhere in it) or
// above it. Either way the search goes round the store once. FALSE when there is no match
// (an empty text, an empty store, or a `line` past the last one never match).
BOOL FindInStore(const char* text, std::size_t length, BOOL matchCase, uint32_t line, std::size_t from, BOOL down,
                 FindMatch* match);
// Whether a search for `text` heeds case: it holds a capital ASCII letter.
BOOL FindHeedsCase(const char* text, std::size_t length);

// F3, the key of the next match (Shift+F3 the previous one).
constexpr WPARAM VK_F3 = VK_F1 + 2;

// The command id of Edit > Find.
constexpr WORD IDM_FIND = 130;

// WM_COMMAND IDM_FIND (Ctrl+F): shows the find line with its text selected and gives it the focus.
LRESULT FindCommand();
// Finds the next match of the find line's text from the current position, downwards or
// upwards; the current position is the last match while it is in view, else the view's first
// line (downwards) or the end of its last line (upwards). Beeps and says "Not found" in the
// find line's label when there is none. TRUE when a match was found.
BOOL FindNext(BOOL down);
