// Wrapped rows: the switch and its setting, the layout of one line in rows, and moving through
// the rows of the store a line at a time (only the lines passed are laid out).
#include "frontend/window/wrap_rows.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "frontend/host/linestore.h"
#include "frontend/host/state.h"
#include "frontend/window/console_window.h"
#include "frontend/window/pane.h"
#include "frontend/window/utf8_text.h"

namespace {

// Keeps the wrap switch and does the row arithmetic for positions made of a stored line and a row
// within it. Row counts come from LineRows, which answers 1 for each line while wrapping is off,
// so the moving and measuring code serves both modes. The work grows with the lines passed, not
// with the size of the store.
constexpr const char* SECTION = "vork";
constexpr const char* KEY = "WrapLongLines";

BOOL sWrap = FALSE;

void CheckItem() {
    if (consoleWindow().sDisplayMenu)
        CheckMenuItem(consoleWindow().sDisplayMenu, IDM_WRAPLINES, (sWrap ? MF_CHECKED : MF_UNCHECKED) | MF_BYCOMMAND);
}

}  // namespace

BOOL WrapLongLines() { return sWrap; }

void SetWrapLongLines(BOOL on) {
    sWrap = on ? TRUE : FALSE;
    // A row number from the former layout may not exist in the new one; row 0 does in both.
    pane().topRow = 0;
    // The text windows draw a command's output in rows as it comes.
    TextWindowSetWrap(&sStdoutWindow, sWrap);
    TextWindowSetWrap(&sStderrWindow, sWrap);
}

void ChooseWrapLongLines(BOOL on) {
    SetWrapLongLines(on);
    // A null value deletes the key, so "off" is kept as a missing entry.
    WriteProfileString(SECTION, KEY, sWrap ? "1" : nullptr);
    CheckItem();
}

void RestoreWrapLongLines() {
    char value[8];
    GetProfileString(SECTION, KEY, "", value, sizeof value);
    SetWrapLongLines(std::strcmp(value, "1") == 0);
    CheckItem();
}


uint32_t LineRows(uint32_t line) { return sWrap ? StoredLineRows(line) : 1; }

int64_t MoveRows(RowPos* pos, int64_t rows) {
    int64_t moved = 0;
    if (sOutput.count == 0) return 0;
    while (rows > 0) {
        const uint32_t here = LineRows(pos->line);
        // The rows below the position in its line. The min keeps the unsigned subtraction from
        // wrapping when the row lies past the line's end: 3 rows and row 5 give 0.
        const uint32_t left = here - 1 - std::min(pos->row, here - 1);
        if (static_cast<uint64_t>(rows) <= left) {
            pos->row += static_cast<uint32_t>(rows);
            return moved + rows;
        }
        if (pos->line + 1 >= sOutput.count) {
            pos->row = here - 1;
            return moved + left;
        }
        // The extra 1 is the step onto the next line's first row. From row 1 of a 3-row line,
        // moving 4 uses 2 here and leaves 2.
        moved += left + 1;
        rows -= left + 1;
        ++pos->line;
        pos->row = 0;
    }
    while (rows < 0) {
        if (static_cast<uint64_t>(-rows) <= pos->row) {
            pos->row -= static_cast<uint32_t>(-rows);
            return moved - rows;
        }
        if (pos->line == 0) {
            moved += pos->row;
            pos->row = 0;
            return moved;
        }
        // Going up, the extra 1 lands on the last row of the line above. From row 1, moving -3
        // uses 2 and leaves -1.
        rows += pos->row + 1;
        moved += pos->row + 1;
        --pos->line;
        pos->row = LineRows(pos->line) - 1;
    }
    return moved;
}

int64_t RowsBetween(RowPos from, RowPos to, uint32_t most) {
    if (to.line < from.line || (to.line == from.line && to.row < from.row)) return -RowsBetween(to, from, most);
    int64_t rows = -static_cast<int64_t>(from.row);
    uint32_t walked = 0;
    for (uint32_t line = from.line; line < to.line; ++line, ++walked) rows += walked < most ? LineRows(line) : 1;
    return rows + to.row;
}

RowPos LastPageTop(uint32_t visible) {
    RowPos top;
    if (sOutput.count == 0) return top;
    top.line = sOutput.count - 1;
    top.row = LineRows(top.line) - 1;
    if (visible > 1) MoveRows(&top, -static_cast<int64_t>(visible - 1));
    return top;
}

const char* RowText(uint32_t line, uint32_t row, std::size_t* length, std::size_t* rowStart) {
    std::size_t begin = 0, end = 0;
    // The result points into the stored line, which runs on past the row, so the text ends only
    // where the length says.
    StoredRowBytes(line, row, &begin, &end);
    *length = end - begin;
    if (rowStart) *rowStart = begin;
    return sOutput.lines[line] + begin;
}

uint32_t RowOfByte(uint32_t line, std::size_t at, std::size_t* rowStart) { return StoredRowOfByte(line, at, rowStart); }
