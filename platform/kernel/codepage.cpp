// Conversions between code page 437 (the OEM set), Windows-1252 (the ANSI set), Unicode and
// UTF-8. A character that the target set lacks becomes one stand-in byte, so conversions in
// place keep their length.
#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/internal/bridge.h"
#include "platform/kernel/codepage_tables.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/win16/kernel.h"

namespace plat::kernel {
namespace {

// Control codes have the same value in both sets and in Unicode, so the conversions pass them
// through without a table.
bool IsControl(uint32_t cp) { return cp < 0x20 || cp == 0x7F; }

// Binary search: the table must be sorted by ascending code point. A miss is -1 because 0 is a
// valid byte.
int Lookup(const CodePair* table, size_t count, uint32_t cp) {
    const CodePair* end = table + count;
    const CodePair* it = std::lower_bound(table, end, cp, [](const CodePair& p, uint32_t v) {
        return p.codePoint < v;
    });
    if (it == end || it->codePoint != cp) return -1;
    return it->byte;
}

// Base letters of U+00C0-U+00FF and U+0100-U+017F, for letters a set has no accented form of.
constexpr char kLatin1Letters[] =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy";
// Indexed by cp - 0x100. Most letters come in upper and lower case pairs; "Kkk", "NnNnNnnNn" and
// "YyY" are odd because U+0138, U+0149 and U+0178 have no partner beside them.
constexpr char kLatinExtA[] =
    "AaAaAa" "CcCcCcCc" "DdDd" "EeEeEeEeEe" "GgGgGgGg" "HhHh" "IiIiIiIiIi" "Ii" "Jj" "Kkk"
    "LlLlLlLlLl" "NnNnNnnNn" "OoOoOo" "Oo" "RrRrRr" "SsSsSsSs" "TtTtTt" "UuUuUuUuUuUu" "Ww"
    "YyY" "ZzZzZz" "s";
// 64 and 128 letters plus the terminator. A letter added or lost in the middle would shift every
// one after it.
static_assert(sizeof(kLatin1Letters) == 65 && sizeof(kLatinExtA) == 129);

// A substitute code point for `cp` that is more likely to exist in the small sets, or 0.
uint32_t StandIn(uint32_t cp) {
    // The range includes two signs among the letters: U+00D7 gives x and U+00F7 gives a slash.
    if (cp >= 0xC0 && cp <= 0xFF) return static_cast<unsigned char>(kLatin1Letters[cp - 0xC0]);
    // U+0142 has index 66, which is the last l of the L group.
    if (cp >= 0x100 && cp <= 0x17F) return static_cast<unsigned char>(kLatinExtA[cp - 0x100]);
    if (cp >= 0x2500 && cp <= 0x257F) {
        // Box drawing: lines become - and |, everything that joins lines becomes +.
        switch (cp) {
            case 0x2500: case 0x2501: case 0x2504: case 0x2505: case 0x2508: case 0x2509:
            case 0x254C: case 0x254D: case 0x2550: case 0x2574: case 0x2576: case 0x2578:
            case 0x257A: case 0x257C: case 0x257E:
                return '-';
            case 0x2502: case 0x2503: case 0x2506: case 0x2507: case 0x250A: case 0x250B:
            case 0x254E: case 0x254F: case 0x2551: case 0x2575: case 0x2577: case 0x2579:
            case 0x257B: case 0x257D: case 0x257F:
                return '|';
            // The diagonals U+2571 to U+2573 end up here too.
            default:
                return '+';
        }
    }
    if (cp >= 0x2580 && cp <= 0x259F) return '#';
    switch (cp) {
        case 0x00A0: return ' ';
        case 0x00A6: return '|';
        case 0x00A8: return '"';
        case 0x00A9: return 'c';
        case 0x00AE: return 'r';
        case 0x00AF: return '-';
        case 0x00B3: return '3';
        case 0x00B4: return '\'';
        case 0x00B8: return ',';
        case 0x00B9: return '1';
        case 0x02C6: return '^';
        case 0x02DC: return '~';
        case 0x0393: return 'G';
        case 0x0398: return 'O';
        case 0x03A3: return 'S';
        case 0x03A6: return 'F';
        case 0x03A9: return 'O';
        case 0x03B1: return 'a';
        case 0x03B4: return 'd';
        case 0x03B5: return 'e';
        case 0x03C0: return 'p';
        case 0x03C3: return 's';
        case 0x03C4: return 't';
        case 0x03C6: return 'f';
        case 0x2013: case 0x2014: case 0x2015: case 0x2212: return '-';
        case 0x2018: case 0x2019: case 0x201A: case 0x2032: return '\'';
        case 0x201C: case 0x201D: case 0x201E: case 0x2033: return '"';
        case 0x2020: case 0x2021: return '+';
        case 0x2022: case 0x2219: return 0x00B7;
        case 0x2026: return '.';
        case 0x2030: return '%';
        case 0x2039: return '<';
        case 0x203A: return '>';
        case 0x203C: return '!';
        case 0x207F: return 'n';
        case 0x20A7: return 'P';
        case 0x20AC: return 'E';
        case 0x2122: return 'T';
        case 0x2190: case 0x25C4: return '<';
        case 0x2192: case 0x25BA: return '>';
        case 0x2191: case 0x25B2: return '^';
        case 0x2193: case 0x25BC: return 'v';
        case 0x2194: return '-';
        case 0x2195: case 0x21A8: return '|';
        case 0x221A: return 'v';
        case 0x221E: return '8';
        case 0x2229: return 'n';
        case 0x2248: return '~';
        case 0x2261: return '=';
        case 0x2264: return '<';
        case 0x2265: return '>';
        case 0x2310: return 0x00AC;
        case 0x2320: case 0x2321: return '|';
        case 0x25A0: return '#';
        default: return 0;
    }
}

// The byte for `cp` in the set, never a control byte for a printable character.
int PrintableByte(uint32_t cp, bool oem) {
    if (IsControl(cp)) return static_cast<int>(cp);
    int b = oem ? Lookup(kUnicodeToCp437, kUnicodeToCp437Count, cp)
                : Lookup(kUnicodeToCp1252, kUnicodeToCp1252Count, cp);
    if (b >= 0 && !IsControl(static_cast<uint32_t>(b))) return b;
    return -1;
}

uint8_t ConvertByte(uint32_t cp, bool oem) {
    int b = PrintableByte(cp, oem);
    if (b >= 0) return static_cast<uint8_t>(b);
    if (uint32_t sub = StandIn(cp)) {
        b = PrintableByte(sub, oem);
        if (b >= 0) return static_cast<uint8_t>(b);
        if (uint32_t sub2 = StandIn(sub)) {
            b = PrintableByte(sub2, oem);
            if (b >= 0) return static_cast<uint8_t>(b);
        }
    }
    return '?';
}

// Both arrays are indexed by the source byte and hold the byte of the other set.
struct ByteTables {
    std::array<uint8_t, 256> ansiToOem;
    std::array<uint8_t, 256> oemToAnsi;
};

const ByteTables& Tables() {
    // Built on the first call and constant afterwards; the language makes the initialisation of a
    // local static run once even when threads race for it.
    static const ByteTables tables = [] {
        ByteTables t;
        for (int b = 0; b < 256; ++b) {
            // Control bytes stay as they are in both directions, so line ends and the terminating
            // NUL survive a conversion.
            if (IsControl(static_cast<uint32_t>(b))) {
                t.ansiToOem[b] = t.oemToAnsi[b] = static_cast<uint8_t>(b);
                continue;
            }
            uint32_t ansi = kCp1252ToUnicode[b];
            // A 0 in the table marks a byte without a character. Passing it to ConvertByte would
            // yield NUL and end a converted string early, hence the question mark.
            t.ansiToOem[b] = ansi ? ConvertByte(ansi, true) : '?';
            t.oemToAnsi[b] = ConvertByte(kCp437ToUnicode[b], false);
        }
        return t;
    }();
    return tables;
}

}  // namespace

uint8_t UnicodeToByte(uint32_t codePoint, bool oem) {
    if (oem) {
        // The graphic glyphs of the control bytes come back as those bytes.
        int b = Lookup(kUnicodeToCp437, kUnicodeToCp437Count, codePoint);
        if (b >= 0) return static_cast<uint8_t>(b);
    }
    return ConvertByte(codePoint, oem);
}

// Decodes one code point at *pos and moves *pos past what it used. The caller must ensure *pos <
// text.size(). Each call consumes at least one byte, even on malformed input, so a loop over the
// text ends.
uint32_t NextUtf8(const std::string& text, size_t* pos) {
    const size_t n = text.size();
    size_t i = *pos;
    const uint8_t c = static_cast<uint8_t>(text[i]);
    ++i;
    uint32_t cp;
    int extra;
    if (c < 0x80) {
        *pos = i;
        return c;
    } else if (c >= 0xC2 && c <= 0xDF) {
        // Lead bytes 0xC0 and 0xC1 could only start overlong forms and are not accepted, so
        // two-byte results need no range check later.
        cp = c & 0x1F;
        extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        cp = c & 0x0F;
        extra = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
        cp = c & 0x07;
        extra = 3;
    } else {
        *pos = i;
        // A stray continuation byte or invalid lead byte is consumed alone and gives one U+FFFD.
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        // On a cut-off sequence *pos stays at the byte that did not fit, so that byte is decoded
        // next: E2 41 gives U+FFFD and then A.
        if (i >= n || (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) {
            *pos = i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
        cp = (cp << 6) | (static_cast<uint8_t>(text[i]) & 0x3F);
        ++i;
    }
    *pos = i;
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFD;
    return cp;
}

}  // namespace plat::kernel

namespace plat {

uint32_t Cp437ToUnicode(uint8_t byte) { return plat::kernel::kCp437ToUnicode[byte]; }
uint32_t Cp1252ToUnicode(uint8_t byte) { return plat::kernel::kCp1252ToUnicode[byte]; }

int UnicodeToCp437(uint32_t codePoint) {
    if (plat::kernel::IsControl(codePoint)) return static_cast<int>(codePoint);
    return plat::kernel::Lookup(plat::kernel::kUnicodeToCp437, plat::kernel::kUnicodeToCp437Count, codePoint);
}

int UnicodeToCp1252(uint32_t codePoint) {
    if (plat::kernel::IsControl(codePoint)) return static_cast<int>(codePoint);
    return plat::kernel::Lookup(plat::kernel::kUnicodeToCp1252, plat::kernel::kUnicodeToCp1252Count, codePoint);
}

std::string ToUtf8(uint32_t cp) {
    // Surrogates and values past U+10FFFF have no valid encoding and are replaced, so the output
    // is well-formed UTF-8 of one to four bytes.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC is split into 0x2, 0x02 and 0x2C, giving E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

}  // namespace plat

// ---- The public conversions --------------------------------------------------------------------

void AnsiToOemBuff(LPCSTR ansi, LPSTR oem, UINT length) {
    // Converts exactly `length` bytes; a NUL among them does not stop it. Both pointers may be the
    // same buffer, since each byte is read before its place is written.
    if (!ansi || !oem) return;
    const auto& table = plat::kernel::Tables().ansiToOem;
    for (UINT i = 0; i < length; ++i) oem[i] = static_cast<char>(table[static_cast<uint8_t>(ansi[i])]);
}

void OemToAnsiBuff(LPCSTR oem, LPSTR ansi, UINT length) {
    if (!oem || !ansi) return;
    // The mapping loses detail: a horizontal box line, 0xC4 in code page 437, becomes a hyphen and
    // does not convert back.
    const auto& table = plat::kernel::Tables().oemToAnsi;
    for (UINT i = 0; i < length; ++i) ansi[i] = static_cast<char>(table[static_cast<uint8_t>(oem[i])]);
}

BOOL AnsiToOem(LPCSTR ansi, LPSTR oem) {
    if (!ansi || !oem) return FALSE;
    const auto& table = plat::kernel::Tables().ansiToOem;
    size_t i = 0;
    // No nonzero byte converts to NUL, so the result is as long as the source, and `oem` needs
    // room for that length plus the terminator.
    for (; ansi[i]; ++i) oem[i] = static_cast<char>(table[static_cast<uint8_t>(ansi[i])]);
    oem[i] = '\0';
    return TRUE;
}

BOOL OemToAnsi(LPCSTR oem, LPSTR ansi) {
    if (!oem || !ansi) return FALSE;
    const auto& table = plat::kernel::Tables().oemToAnsi;
    size_t i = 0;
    // The source byte is tested before it is overwritten, so converting in place still finds the
    // terminator.
    for (; oem[i]; ++i) ansi[i] = static_cast<char>(table[static_cast<uint8_t>(oem[i])]);
    ansi[i] = '\0';
    return TRUE;
}
