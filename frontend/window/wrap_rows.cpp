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
#include "frontend/window/selection.h"
#include "frontend/window/utf8_text.h"

namespace {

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
    pane().topRow = 0;
    // The text windows draw a command's output in rows as it comes.
    TextWindowSetWrap(&sStdoutWindow, sWrap);
    TextWindowSetWrap(&sStderrWindow, sWrap);
}

void ChooseWrapLongLines(BOOL on) {
    SetWrapLongLines(on);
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
        const uint32_t left = here - 1 - std::min(pos->row, here - 1);
        if (static_cast<uint64_t>(rows) <= left) {
            pos->row += static_cast<uint32_t>(rows);
            return moved + rows;
        }
        if (pos->line + 1 >= sOutput.count) {
            pos->row = here - 1;
            return moved + left;
        }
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
    StoredRowBytes(line, row, &begin, &end);
    *length = end - begin;
    if (rowStart) *rowStart = begin;
    return sOutput.lines[line] + begin;
}

uint32_t RowOfByte(uint32_t line, std::size_t at, std::size_t* rowStart) { return StoredRowOfByte(line, at, rowStart); }

int32_t DocumentTop() {
    const int32_t lineHeight = sStdoutWindow.lineHeight;
    if (!WrapLongLines()) return static_cast<int32_t>(static_cast<int64_t>(lineHeight) * pane().topLine);
    Pane& p = pane();
    const bool marked = selection().markLastX != -1;
    if (!marked || p.baseLine >= sOutput.count) {
        p.baseLine = p.topLine;
        p.baseRow = 0;
    } else if (p.topLine < p.baseLine || (p.topLine == p.baseLine && p.topRow < p.baseRow)) {
        // The view went above the counting place: it moves up to the view's line, and the
        // selection's points move down by the rows that adds.
        const int64_t added = RowsBetween(RowPos{p.topLine, 0}, RowPos{p.baseLine, p.baseRow});
        const int32_t shift = static_cast<int32_t>(added * lineHeight);
        selection().markFirstY += shift;
        selection().markLastY += shift;
        selection().mouseY += shift;
        selection().prevY += shift;
        p.baseLine = p.topLine;
        p.baseRow = 0;
    }
    return static_cast<int32_t>(RowsBetween(RowPos{p.baseLine, p.baseRow}, RowPos{p.topLine, p.topRow}) * lineHeight);
}

bool DocumentRow(int32_t documentY, uint32_t* line, uint32_t* row) {
    const int32_t lineHeight = sStdoutWindow.lineHeight;
    RowPos at{pane().baseLine, pane().baseRow};
    if (lineHeight > 0 && sOutput.count > 0) {
        const int64_t rows = documentY >= 0 ? documentY / lineHeight : -((-static_cast<int64_t>(documentY) + lineHeight - 1) / lineHeight);
        const int64_t moved = MoveRows(&at, rows);
        *line = at.line;
        *row = at.row;
        return moved == (rows < 0 ? -rows : rows);
    }
    *line = at.line;
    *row = at.row;
    return false;
}
