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
inline int DecodeUtf8(const uint8_t* p, size_t n, uint32_t* cp) {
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

// What utf8proc says of a code point, in a table of pages made on first use: the cells it takes
// as a cluster's first character, and whether it can join the character before it or the one
// after it (when neither side can, two characters are never one cluster).
constexpr uint8_t CODE_CELLS = 0x03, JOINS_PREVIOUS = 0x04, JOINS_NEXT = 0x08;
extern const uint8_t* gCodeInfoPages[0x110000 >> 8];
const uint8_t* MakeCodeInfoPage(uint32_t page);
inline uint8_t CodeInfo(uint32_t cp) {
    const uint8_t* page = gCodeInfoPages[cp >> 8];
    if (!page) page = MakeCodeInfoPage(cp >> 8);
    return page[cp & 0xFF];
}

// The rest of NextCluster, for a character that may join the next one.
Utf8Cluster NextClusterJoined(const uint8_t* p, size_t n, uint32_t cp, int length, uint8_t info);

// The character at the start of `p` (n bytes), standing at cell `column` (for a TAB's width).
inline Utf8Cluster NextCluster(const uint8_t* p, size_t n, long column) {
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
    const int len = DecodeUtf8(p, n, &cp);
    if (len == 0) return NextClusterJoined(p, n, 0, 0, 0);  // an invalid byte
    if (cp == '\t') {
        c.bytes = 1;
        c.first = cp;
        c.single = true;
        c.cells = static_cast<int>(8 - ((column % 8) + 8) % 8);
        return c;
    }
    const uint8_t info = CodeInfo(cp);
    if (static_cast<size_t>(len) < n) {
        uint32_t next = 0;
        const int l = DecodeUtf8(p + len, n - static_cast<size_t>(len), &next);
        if (l != 0 && ((info & JOINS_NEXT) || (CodeInfo(next) & JOINS_PREVIOUS)))
            return NextClusterJoined(p, n, cp, len, info);
    }
    c.bytes = static_cast<uint32_t>(len);
    c.first = cp;
    c.cells = info & CODE_CELLS;
    c.single = true;
    return c;
}

// Walks the characters of a text from its start: each character's code point is decoded once
// (the look at the next one, which tells whether they join, is kept for the next step).
struct ClusterWalker {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    bool ahead = false;  // the character at `at` is decoded already
    uint32_t cp = 0;
    int length = 0;
    uint8_t info = 0;

    ClusterWalker(const uint8_t* text, size_t size) : p(text), n(size) {}
    bool Done() const { return at >= n; }
    // The character at `at` (standing at cell `column`), and on past it.
    Utf8Cluster Next(long column) {
        Utf8Cluster c;
        if (!ahead && p[at] < 0x80 && (at + 1 == n || p[at + 1] < 0x80)) {
            c.bytes = 1;
            c.first = p[at];
            c.single = true;
            c.cells = p[at] == '\t' ? static_cast<int>(8 - ((column % 8) + 8) % 8) : 1;
            ++at;
            return c;
        }
        if (!ahead) Decode(at);
        ahead = false;
        if (length == 0 || cp == '\t') {
            c = NextCluster(p + at, n - at, column);
            at += c.bytes;
            return c;
        }
        const size_t following = at + static_cast<size_t>(length);
        if (following < n) {
            const uint32_t here = cp;
            const int hereLength = length;
            const uint8_t hereInfo = info;
            Decode(following);
            if (length != 0 && ((hereInfo & JOINS_NEXT) || (info & JOINS_PREVIOUS))) {
                c = NextClusterJoined(p + at, n - at, here, hereLength, hereInfo);
                at += c.bytes;
                return c;
            }
            ahead = length != 0 && p[following] >= 0x80;  // ASCII takes the quick way again
            c.first = here;
            c.cells = hereInfo & CODE_CELLS;
            c.bytes = static_cast<uint32_t>(hereLength);
        } else {
            c.first = cp;
            c.cells = info & CODE_CELLS;
            c.bytes = static_cast<uint32_t>(length);
        }
        c.single = true;
        at += c.bytes;
        return c;
    }

private:
    void Decode(size_t where) {
        length = DecodeUtf8(p + where, n - where, &cp);
        info = length ? CodeInfo(cp) : 0;
    }
};

// The cells of a whole UTF-8 text starting at column 0.
int64_t Utf8Cells(const uint8_t* p, size_t n);

// Whether a code point joins the character before it without a cell of its own when drawn
// over it (combining marks); zero-width characters that are not marks are not drawn at all.
bool DrawnOverBase(uint32_t cp);
bool DrawnNever(uint32_t cp);

}  // namespace plat::gdi
