// The characters and cells of UTF-8 text. Widths, categories and cluster boundaries come from
// utf8proc (the process's locale plays no part). A cluster whose first character is wide (East
// Asian width W or F, emoji among them) or that carries the emoji variation selector takes two
// cells; combining marks and joiners join the cluster before them; zero-width characters take
// none. Control characters and every byte that is not valid UTF-8 take one cell, as in the
// ANSI set; a TAB goes to the next multiple of 8 cells.
#include "platform/gdi/utf8_cells.h"

#include <utf8proc.h>

#include "platform/internal/bridge.h"

namespace plat::gdi {

namespace {

bool IsMark(int category) {
    return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC || category == UTF8PROC_CATEGORY_ME;
}

int BaseCells(uint32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return 1;  // controls: a blank cell
    const int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
    if (w > 0) return w;
    // A mark with nothing to stand on still shows in a cell of its own.
    return IsMark(utf8proc_category(static_cast<utf8proc_int32_t>(cp))) ? 1 : 0;
}

}  // namespace

const uint8_t* gCodeInfoPages[0x110000 >> 8] = {};  // made once each, kept for the process

const uint8_t* MakeCodeInfoPage(uint32_t page) {
    auto* info = new uint8_t[256];
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t cp = page << 8 | i;
        uint8_t bits = static_cast<uint8_t>(BaseCells(cp) & CODE_CELLS);
        switch (utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->boundclass) {
            case UTF8PROC_BOUNDCLASS_EXTEND: case UTF8PROC_BOUNDCLASS_SPACINGMARK: case UTF8PROC_BOUNDCLASS_V:
            case UTF8PROC_BOUNDCLASS_T: case UTF8PROC_BOUNDCLASS_E_MODIFIER:
                bits |= JOINS_PREVIOUS;
                break;
            case UTF8PROC_BOUNDCLASS_ZWJ: case UTF8PROC_BOUNDCLASS_E_ZWG:
                bits |= JOINS_PREVIOUS | JOINS_NEXT;
                break;
            case UTF8PROC_BOUNDCLASS_CR: case UTF8PROC_BOUNDCLASS_PREPEND: case UTF8PROC_BOUNDCLASS_L:
            case UTF8PROC_BOUNDCLASS_LV: case UTF8PROC_BOUNDCLASS_LVT: case UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR:
                bits |= JOINS_NEXT;
                break;
            default:
                break;
        }
        info[i] = bits;
    }
    gCodeInfoPages[page] = info;
    return info;
}

bool DrawnOverBase(uint32_t cp) {
    // Variation selectors are marks too, but choose a presentation and have no ink.
    return cp >= 0x300 && IsMark(utf8proc_category(static_cast<utf8proc_int32_t>(cp))) &&
           !(cp >= 0xFE00 && cp <= 0xFE0F) && !(cp >= 0xE0100 && cp <= 0xE01EF);
}

bool DrawnNever(uint32_t cp) {
    return cp >= 0x80 && utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp)) == 0 && !DrawnOverBase(cp);
}

Utf8Cluster NextClusterJoined(const uint8_t* p, size_t n, uint32_t cp, int length, uint8_t info) {
    Utf8Cluster c;
    if (length == 0) {
        // A byte that is not part of valid UTF-8: its ANSI character, in one cell.
        c.bytes = 1;
        c.first = Cp1252ToUnicode(p[0]);
        c.invalid = c.single = true;
        c.cells = 1;
        return c;
    }
    c.first = cp;
    c.cells = info & CODE_CELLS;
    utf8proc_int32_t state = 0;
    uint32_t prev = cp;
    size_t at = static_cast<size_t>(length);
    int joined = 0;
    while (at < n) {
        uint32_t next = 0;
        const int l = DecodeUtf8(p + at, n - at, &next);
        if (l == 0) break;
        if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(prev), static_cast<utf8proc_int32_t>(next),
                                             &state))
            break;
        at += static_cast<size_t>(l);
        prev = next;
        ++joined;
        if (next == 0xFE0F && c.cells == 1) c.cells = 2;  // emoji presentation
    }
    // A cluster of zero-width characters only keeps zero cells; any other keeps its base's.
    c.bytes = static_cast<uint32_t>(at);
    c.single = joined == 0;
    return c;
}

int64_t Utf8Cells(const uint8_t* p, size_t n) {
    int64_t cells = 0;
    ClusterWalker walk(p, n);
    while (!walk.Done()) cells += walk.Next(static_cast<long>(cells % 8)).cells;
    return cells;
}

}  // namespace plat::gdi
