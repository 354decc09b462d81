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

int DecodeUtf8(const uint8_t* p, size_t n, uint32_t* cp) {
    if (n == 0) return 0;
    const uint8_t b = p[0];
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    int len;
    uint32_t value, least;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2, value = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, value = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, value = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (n < static_cast<size_t>(len)) return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *cp = value;
    return len;
}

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

bool DrawnOverBase(uint32_t cp) {
    // Variation selectors are marks too, but choose a presentation and have no ink.
    return cp >= 0x300 && IsMark(utf8proc_category(static_cast<utf8proc_int32_t>(cp))) &&
           !(cp >= 0xFE00 && cp <= 0xFE0F) && !(cp >= 0xE0100 && cp <= 0xE01EF);
}

bool DrawnNever(uint32_t cp) {
    return cp >= 0x80 && utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp)) == 0 && !DrawnOverBase(cp);
}

Utf8Cluster NextCluster(const uint8_t* p, size_t n, long column) {
    Utf8Cluster c;
    if (n == 0) return c;
    if (p[0] < 0x80 && (n == 1 || p[1] < 0x80)) {
        // Two ASCII characters never join (but for CR LF, which are blank cells either way).
        c.bytes = 1;
        c.first = p[0];
        c.single = true;
        c.cells = p[0] == '\t' ? static_cast<int>(8 - ((column % 8) + 8) % 8) : 1;
        return c;
    }
    uint32_t cp = 0;
    int len = DecodeUtf8(p, n, &cp);
    if (len == 0) {
        c.bytes = 1;
        c.first = Cp1252ToUnicode(p[0]);
        c.invalid = c.single = true;
        c.cells = 1;
        return c;
    }
    c.first = cp;
    c.bytes = static_cast<uint32_t>(len);
    if (cp == '\t') {
        c.single = true;
        c.cells = static_cast<int>(8 - ((column % 8) + 8) % 8);
        return c;
    }
    c.cells = BaseCells(cp);
    utf8proc_int32_t state = 0;
    uint32_t prev = cp;
    size_t at = static_cast<size_t>(len);
    int joined = 0;
    while (at < n) {
        uint32_t next = 0;
        const int l = DecodeUtf8(p + at, n - at, &next);
        if (l == 0) break;
        if (!utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(prev),
                                              static_cast<utf8proc_int32_t>(next), &state)) {
            at += static_cast<size_t>(l);
            prev = next;
            ++joined;
            if (next == 0xFE0F && c.cells == 1) c.cells = 2;  // emoji presentation
            continue;
        }
        break;
    }
    // A cluster of zero-width characters only keeps zero cells; any other keeps its base's.
    c.bytes = static_cast<uint32_t>(at);
    c.single = joined == 0;
    return c;
}

int64_t Utf8Cells(const uint8_t* p, size_t n) {
    int64_t cells = 0;
    size_t at = 0;
    while (at < n) {
        // A run of printable ASCII is one cell a byte.
        if (p[at] >= 0x20 && p[at] < 0x7F && (at + 1 == n || p[at + 1] < 0x80)) {
            ++cells;
            ++at;
            continue;
        }
        const Utf8Cluster c = NextCluster(p + at, n - at, static_cast<long>(cells % 8));
        cells += c.cells;
        at += c.bytes;
    }
    return cells;
}

}  // namespace plat::gdi
