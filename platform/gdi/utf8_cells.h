// Private to gdi/: UTF-8 text split into the characters a UTF8_CHARSET font shows (grapheme
// clusters, and each byte that is not part of valid UTF-8 on its own) and the cells each takes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::gdi {

// One character of UTF-8 text as shown.
struct Utf8Cluster {
    uint32_t bytes = 0;      // its length in the text (0 only for an empty text)
    int cells = 0;           // cells it takes: 0, 1 or 2, or up to 8 for a TAB
    uint32_t first = 0;      // its first code point; for an invalid byte, the byte's ANSI character
    bool invalid = false;    // a byte that is not part of valid UTF-8
    bool single = false;     // one code point (or one invalid byte) alone
};

// Decodes one code point of strict UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF): its length, or 0 when the bytes at `p` do not start one.
int DecodeUtf8(const uint8_t* p, size_t n, uint32_t* cp);

// The character at the start of `p` (n bytes), standing at cell `column` (for a TAB's width).
Utf8Cluster NextCluster(const uint8_t* p, size_t n, long column);

// The cells of a whole UTF-8 text starting at column 0.
int64_t Utf8Cells(const uint8_t* p, size_t n);

// Whether a code point joins the character before it without a cell of its own when drawn
// over it (combining marks); zero-width characters that are not marks are not drawn at all.
bool DrawnOverBase(uint32_t cp);
bool DrawnNever(uint32_t cp);

}  // namespace plat::gdi
