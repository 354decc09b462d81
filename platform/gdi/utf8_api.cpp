// The UTF-8 text calls of platform/win16/utf8.h: characters and cells as fonts show them, and
// code points with their case, from utf8proc.
#include <utf8proc.h>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/utf8_cells.h"
#include "platform/internal/bridge.h"
#include "platform/win16/utf8.h"

using namespace plat::gdi;

// Returns the bytes to step over and puts the cells they take in `cells`, which may be null.
// Non-empty text gives at least 1, so a caller's loop moves on.
LONG GetCharCells(HFONT font, LPCSTR text, LONG length, LONG column, int* cells) {
    if (!text || length <= 0) {
        if (cells) *cells = 0;
        return 0;
    }
    Object* object = Lookup(font, Kind::FONT);
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    // A handle that Lookup does not find as a font takes the one-byte, one-cell path below, as
    // other character sets do.
    if (object && object->logFont.lfCharSet == UTF8_CHARSET) {
        // `column` matters only for a TAB: at column 5 it takes 3 cells.
        const Utf8Cluster c = NextCluster(p, static_cast<size_t>(length), column);
        if (cells) *cells = c.cells;
        return static_cast<LONG>(c.bytes);
    }
    if (cells) *cells = 1;
    return 1;
}

LONG NextCodePoint(LPCSTR text, LONG length, DWORD* codePoint, BOOL* invalid) {
    if (!text || length <= 0) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    uint32_t cp = 0;
    int len = DecodeUtf8(p, static_cast<size_t>(length), &cp);
    if (invalid) *invalid = len == 0;
    // A byte that starts no valid sequence is consumed alone: 0x80 gives U+20AC, length 1.
    if (len == 0) {
        cp = p[0] < 0x80 ? p[0] : plat::Cp1252ToUnicode(p[0]);
        len = 1;
    }
    if (codePoint) *codePoint = cp;
    return len;
}

// `out` needs room for 4 bytes, and no terminating zero is written.
int EncodeCodePoint(DWORD codePoint, char* out) {
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return static_cast<int>(utf8proc_encode_char(static_cast<utf8proc_int32_t>(codePoint),
                                                 reinterpret_cast<utf8proc_uint8_t*>(out)));
}

DWORD LowerCodePoint(DWORD codePoint) {
    // Tested before the cast, since a large DWORD would turn negative as utf8proc_int32_t.
    if (codePoint > 0x10FFFF) return codePoint;
    return static_cast<DWORD>(utf8proc_tolower(static_cast<utf8proc_int32_t>(codePoint)));
}

BOOL IsUpperCodePoint(DWORD codePoint) {
    if (codePoint > 0x10FFFF) return FALSE;
    const auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(codePoint));
    // Titlecase letters such as U+01C5 count as upper case too.
    return cat == UTF8PROC_CATEGORY_LU || cat == UTF8PROC_CATEGORY_LT;
}
