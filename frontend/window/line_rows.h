// The rows one stored line breaks into at the pane's width: the layout of a text by cells, and
// for a long line a kept layout (the start of every 256th row), laid out only as far as it is
// asked for and carried on from there, so that a line of any length is wrapped whole without a
// pass over it at each page.
#pragma once

#include <cstddef>
#include <cstdint>

// The whole cells across the pane's client area, at least 1.
uint32_t WrapWidth();

// The layout of one line's text (its line feed left out) at `width` cells: each row starts at
// cell 0, and a TAB goes to the row's next tab stop (cut at the row's end). A character that
// does not fit in what is left of a row starts the next one, unless the row is empty.
// The end of the row that starts at byte `at` (< length): always past `at`.
std::size_t WrapRowEnd(const char* text, std::size_t length, std::size_t at, uint32_t width);
// The rows the line takes (1 for an empty line).
uint32_t WrapRowCount(const char* text, std::size_t length, uint32_t width);
// The byte where row `row` starts (length when the line has fewer rows).
std::size_t WrapRowStart(const char* text, std::size_t length, uint32_t row, uint32_t width);

// A stored line's text without its line feed.
const char* WrappedLineText(uint32_t line, std::size_t* length);

// Stored line `line` at the pane's width now: the rows it takes, the bytes [*begin, *end) of
// row `row` (both the line's length past its rows), and the row that holds byte `at` with the
// byte that row starts at (a byte past the text counts in the last row).
uint32_t StoredLineRows(uint32_t line);
void StoredRowBytes(uint32_t line, uint32_t row, std::size_t* begin, std::size_t* end);
uint32_t StoredRowOfByte(uint32_t line, std::size_t at, std::size_t* rowStart);

// The kept layouts no longer name the store's lines (cleared, or its first line let go).
void ForgetKeptRows();
