// Display > Wrap Long Lines: a stored line longer than the pane shows on as many rows as it
// needs, broken at the pane's width by cells (a character of two cells is never split). The
// stored lines do not change; the pane's position is a stored line and a row within it, and
// only the lines drawn are ever wrapped (no pass over the store). Off at start; the choice is
// kept in win.ini ([vork] WrapLongLines=1).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win16.h"
#include "frontend/window/line_rows.h"

constexpr WORD IDM_WRAPLINES = 144;

// Whether long lines are wrapped now.
BOOL WrapLongLines();
// Sets the switch without touching the menu or the pane (tests, the start).
void SetWrapLongLines(BOOL on);
// Before the main window is first shown: the kept choice, with its check mark.
void RestoreWrapLongLines();
// WM_COMMAND IDM_WRAPLINES: switches wrapping, its check mark and its setting, and redraws.
// Chooses wrapping on or off, kept in win.ini ([vork] WrapLongLines) with the menu's check.
void ChooseWrapLongLines(BOOL on);

// The rows stored line `line` takes in the pane now.
uint32_t LineRows(uint32_t line);

// A place in the wrapped pane: a stored line and a row within it.
struct RowPos {
    uint32_t line = 0;
    uint32_t row = 0;
};
// Moves `pos` by `rows` rows (down when positive), stopping at the first row and at the last
// stored row; returns how many rows it moved (never negative).
int64_t MoveRows(RowPos* pos, int64_t rows);
// The rows from `from` down to `to` (negative when `to` lies above), walking at most `most`
// stored lines; past that each further line counts one row.
int64_t RowsBetween(RowPos from, RowPos to, uint32_t most = 65536);
// The top position whose page of `visible` rows ends at the last stored row (or the first row
// when every row fits).
RowPos LastPageTop(uint32_t visible);
// The text of row `row` of stored line `line` as the wrapped pane shows it (empty past the
// line's rows), and through `rowStart` (when given) the byte that row starts at.
const char* RowText(uint32_t line, uint32_t row, std::size_t* length, std::size_t* rowStart = nullptr);
// The row of stored line `line` that holds byte `at`, and through `rowStart` the byte that row
// starts at (a byte past the text counts in the last row).
uint32_t RowOfByte(uint32_t line, std::size_t at, std::size_t* rowStart);
