// Rows of stored lines: the layout by cells, and kept layouts of long lines.
#include "frontend/window/line_rows.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "console/console.h"
#include "frontend/host/linestore.h"
#include "frontend/host/state.h"
#include "frontend/window/utf8_text.h"

namespace {

// The bytes from `at` (at most `room`) that are characters of one byte and one cell each:
// every byte but a TAB in the system's modes, ASCII followed by ASCII in UTF-8 (a non-ASCII
// byte after it may join it as a combining mark).
std::size_t OneCellRun(const char* text, std::size_t length, std::size_t at, std::size_t room, bool utf8) {
    if (!utf8) {
        const void* tab = std::memchr(text + at, '\t', room);
        return tab ? static_cast<std::size_t>(static_cast<const char*>(tab) - (text + at)) : room;
    }
    // ASCII bytes eight at a time; the last one before a non-ASCII byte may start a cluster.
    const std::size_t scan = std::min(length - at, room + 1);
    std::size_t ascii = 0;
    for (uint64_t word = 0; ascii + 8 <= scan; ascii += 8) {
        std::memcpy(&word, text + at + ascii, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (ascii < scan && static_cast<unsigned char>(text[at + ascii]) < 0x80) ++ascii;
    const std::size_t single = at + ascii == length ? ascii : ascii > 0 ? ascii - 1 : 0;
    const std::size_t n = std::min(single, room);
    const void* tab = std::memchr(text + at, '\t', n);
    return tab ? static_cast<std::size_t>(static_cast<const char*>(tab) - (text + at)) : n;
}

}  // namespace

uint32_t WrapWidth() {
    const WORD charWidth = sStdoutWindow.charWidth;
    // The pane's client area: the scroll bar's columns are not the text's.
    const int16_t client = sStdoutWindow.clientRect.right;
    const uint32_t width = charWidth && client > 0 ? static_cast<uint32_t>(client) / charWidth : 1;
    return width ? width : 1;
}

std::size_t WrapRowEnd(const char* text, std::size_t length, std::size_t at, uint32_t width) {
    const bool utf8 = PaneShowsUtf8() != FALSE;
    uint64_t column = 0;
    std::size_t end = at;
    while (end < length) {
        if (column < width) {
            const std::size_t n = OneCellRun(text, length, end, std::min<uint64_t>(width - column, length - end), utf8);
            column += n;
            end += n;
            if (end >= length) break;
        }
        uint64_t cells = 0;
        const std::size_t bytes = PaneCharacter(text, length, end, column, &cells);
        if (text[end] == '\t') {
            if (column >= width) break;
            cells = std::min<uint64_t>(cells, width - column);
        } else if (cells > 0 && column + cells > width && end > at) {
            break;
        }
        column += cells;
        end += bytes;
    }
    return end > at ? end : at + 1;
}

uint32_t WrapRowCount(const char* text, std::size_t length, uint32_t width) {
    uint32_t rows = 1;
    for (std::size_t at = 0; (at = WrapRowEnd(text, length, at, width)) < length;) ++rows;
    return rows;
}

std::size_t WrapRowStart(const char* text, std::size_t length, uint32_t row, uint32_t width) {
    std::size_t at = 0;
    for (uint32_t r = 0; r < row && at < length; ++r) at = WrapRowEnd(text, length, at, width);
    return std::min(at, length);
}

const char* WrappedLineText(uint32_t line, std::size_t* length) {
    const char* text = sOutput.lines[line];
    std::size_t n = sOutput.LineLength(line);
    if (n > 0 && text[n - 1] == '\n') --n;
    *length = n;
    return text;
}

namespace {

// Lines up to this length are laid out from their start whenever asked; longer ones keep a
// layout.
constexpr std::size_t kKeptFromBytes = 64 * 1024;
// A kept layout holds the start of every kRowsPerMark-th row.
constexpr uint32_t kRowsPerMark = 256;
// The last line may still grow while a command writes: of its kept layout, the rows that start
// this far before its old end stay (a row's end looks a few bytes past it, at a joining mark).
constexpr std::size_t kGrowthMargin = 4096;

struct KeptRows {
    bool used = false;
    uint32_t line = 0;
    uint32_t width = 0;
    bool utf8 = false;
    std::size_t length = 0;          // of the text when last laid out
    std::vector<std::size_t> marks;  // marks[k]: the start of row k x kRowsPerMark
    uint32_t nextRow = 0;            // the last row whose start is known
    std::size_t nextStart = 0;       // its start
    bool complete = false;           // nextRow is the line's last row
    uint64_t lastUse = 0;
};

constexpr int kKeptLayouts = 4;
// Made once and never destroyed: the store, which outlives this file's statics at exit, forgets
// the kept layouts when it is cleared.
KeptRows* const sKept = new KeptRows[kKeptLayouts];
uint64_t sUses = 0;

void Restart(KeptRows* k) {
    k->marks.assign(1, 0);
    k->nextRow = 0;
    k->nextStart = 0;
    k->complete = false;
}

// The kept layout of `line` at the width and the set shown now, made or carried over.
KeptRows* Layout(uint32_t line, std::size_t length) {
    const uint32_t width = WrapWidth();
    const bool utf8 = PaneShowsUtf8() != FALSE;
    KeptRows* k = nullptr;
    for (KeptRows& kept : std::span(sKept, kKeptLayouts))
        if (kept.used && kept.line == line && kept.width == width && kept.utf8 == utf8) k = &kept;
    if (!k) {
        k = &sKept[0];
        for (KeptRows& kept : std::span(sKept, kKeptLayouts))
            if (!kept.used || kept.lastUse < k->lastUse) k = &kept;
        k->used = true;
        k->line = line;
        k->width = width;
        k->utf8 = utf8;
        k->length = length;
        Restart(k);
    } else if (length < k->length) {
        k->length = length;
        Restart(k);
    } else if (length > k->length) {
        // The line grew: the rows laid out well before its old end hold.
        std::size_t keep = 0;
        while (keep + 1 < k->marks.size() && k->marks[keep + 1] + kGrowthMargin <= k->length) ++keep;
        k->marks.resize(keep + 1);
        k->nextRow = static_cast<uint32_t>(keep * kRowsPerMark);
        k->nextStart = k->marks[keep];
        k->complete = false;
        k->length = length;
    }
    k->lastUse = ++sUses;
    return k;
}

// Lays out rows until row `row` or byte `at` is reached, or the line's end.
void LayOut(KeptRows* k, const char* text, std::size_t length, uint32_t row, std::size_t at) {
    while (!k->complete && (k->nextRow < row || k->nextStart <= at)) {
        const std::size_t end = WrapRowEnd(text, length, k->nextStart, k->width);
        if (end >= length || k->nextRow == UINT32_MAX) {
            k->complete = true;
            break;
        }
        k->nextStart = end;
        ++k->nextRow;
        if (k->nextRow % kRowsPerMark == 0) k->marks.push_back(end);
    }
}

}  // namespace

uint32_t StoredLineRows(uint32_t line) {
    std::size_t length = 0;
    const char* text = WrappedLineText(line, &length);
    if (length <= kKeptFromBytes) return WrapRowCount(text, length, WrapWidth());
    KeptRows* k = Layout(line, length);
    LayOut(k, text, length, UINT32_MAX, SIZE_MAX);
    return k->nextRow + 1;
}

void StoredRowBytes(uint32_t line, uint32_t row, std::size_t* begin, std::size_t* end) {
    std::size_t length = 0;
    const char* text = WrappedLineText(line, &length);
    const uint32_t width = WrapWidth();
    std::size_t at = 0;
    if (length <= kKeptFromBytes) {
        at = WrapRowStart(text, length, row, width);
    } else {
        KeptRows* k = Layout(line, length);
        LayOut(k, text, length, row, 0);
        if (row > k->nextRow) {
            at = length;
        } else {
            const uint32_t mark = row / kRowsPerMark;
            at = k->marks[mark];
            for (uint32_t r = mark * kRowsPerMark; r < row && at < length; ++r) at = WrapRowEnd(text, length, at, width);
            at = std::min(at, length);
        }
    }
    *begin = at;
    *end = at < length ? WrapRowEnd(text, length, at, width) : length;
}

uint32_t StoredRowOfByte(uint32_t line, std::size_t at, std::size_t* rowStart) {
    std::size_t length = 0;
    const char* text = WrappedLineText(line, &length);
    const uint32_t width = WrapWidth();
    uint32_t row = 0;
    std::size_t begin = 0;
    if (length > kKeptFromBytes) {
        KeptRows* k = Layout(line, length);
        LayOut(k, text, length, 0, at);
        // The last mark at or before the byte.
        const auto after = std::upper_bound(k->marks.begin(), k->marks.end(), at);
        const std::size_t mark = static_cast<std::size_t>(after - k->marks.begin()) - 1;
        row = static_cast<uint32_t>(mark * kRowsPerMark);
        begin = k->marks[mark];
    }
    for (;;) {
        const std::size_t end = WrapRowEnd(text, length, begin, width);
        if (end >= length || end > at) break;
        begin = end;
        ++row;
    }
    *rowStart = begin;
    return row;
}

void ForgetKeptRows() {
    for (KeptRows& kept : std::span(sKept, kKeptLayouts)) {
        kept.used = false;
        kept.marks.clear();
        kept.marks.shrink_to_fit();
    }
}
