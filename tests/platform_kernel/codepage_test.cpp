// The code page tables and the ANSI/OEM conversions.
#include <gtest/gtest.h>

#include <string>

#include "platform/internal/bridge.h"
#include "platform/win16.h"

namespace {

// Converts a single byte in place, with the same address as source and destination. The counted
// call is used because one char has no terminator. The casts keep bytes from 0x80 up in the range
// 128 to 255 where char is signed.
uint8_t ToOem(uint8_t ansi) {
    char c = static_cast<char>(ansi);
    AnsiToOemBuff(&c, &c, 1);
    return static_cast<uint8_t>(c);
}

uint8_t ToAnsi(uint8_t oem) {
    char c = static_cast<char>(oem);
    OemToAnsiBuff(&c, &c, 1);
    return static_cast<uint8_t>(c);
}

TEST(CodePages, UnicodeTables) {
    struct Case {
        uint8_t byte;
        // Byte 0x81 has 0 in the second column because code page 1252 leaves it unassigned. Bytes
        // below 0x20 have graphic glyphs in 437 but stay controls in 1252.
        uint32_t cp437, cp1252;
    } cases[] = {
        {0x00, 0x0000, 0x0000}, {0x01, 0x263A, 0x0001}, {0x0D, 0x266A, 0x000D},
        {0x1F, 0x25BC, 0x001F}, {0x41, 0x0041, 0x0041}, {0x7F, 0x2302, 0x007F},
        {0x80, 0x00C7, 0x20AC}, {0x81, 0x00FC, 0x0000}, {0xB0, 0x2591, 0x00B0},
        {0xE1, 0x00DF, 0x00E1}, {0xFF, 0x00A0, 0x00FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(plat::Cp437ToUnicode(c.byte), c.cp437);
        EXPECT_EQ(plat::Cp1252ToUnicode(c.byte), c.cp1252);
    }
    // Every assigned byte comes back from its code point.
    for (int b = 0; b < 256; ++b) {
        // The full round trip also shows that no two bytes of 437 share a code point.
        EXPECT_EQ(plat::UnicodeToCp437(plat::Cp437ToUnicode(b)), b);
        // A code point of 0 marks an unassigned byte, except for byte 0, whose code point really
        // is 0.
        if (plat::Cp1252ToUnicode(b) || b == 0) {
            EXPECT_EQ(plat::UnicodeToCp1252(plat::Cp1252ToUnicode(b)), b);
        }
    }
    // A character the code page lacks gives -1, which cannot be confused with a byte value.
    EXPECT_EQ(plat::UnicodeToCp437(0x4E2D), -1);
    EXPECT_EQ(plat::UnicodeToCp1252(0x2500), -1);
    EXPECT_EQ(plat::UnicodeToCp437(0x0001), 0x01);  // the control character itself too
}

TEST(CodePages, ToUtf8) {
    EXPECT_EQ(plat::ToUtf8('A'), "A");
    EXPECT_EQ(plat::ToUtf8(0xE9), "\xC3\xA9");
    EXPECT_EQ(plat::ToUtf8(0x263A), "\xE2\x98\xBA");
    EXPECT_EQ(plat::ToUtf8(0x1F600), "\xF0\x9F\x98\x80");
    // A lone surrogate has no UTF-8 form and becomes the replacement character U+FFFD. The cases
    // above cover lengths of one to four bytes.
    EXPECT_EQ(plat::ToUtf8(0xD800), "\xEF\xBF\xBD");
}

TEST(CodePages, AnsiOemRoundTripWhereBothSetsHaveTheCharacter) {
    int shared = 0;
    for (int b = 1; b < 256; ++b) {
        const int oem = plat::UnicodeToCp437(plat::Cp1252ToUnicode(b));
        if (plat::Cp1252ToUnicode(b) == 0 || oem < 0) continue;
        // For example the pilcrow, 0xB6 in 1252, sits at 0x14 in 437, where it would read as a
        // control byte, so no round trip is asked of it.
        if (b >= 0x20 && b != 0x7F && (oem < 0x20 || oem == 0x7F)) continue;  // graphic glyph of a control byte
        ++shared;
        SCOPED_TRACE(b);
        EXPECT_EQ(ToOem(b), oem);
        EXPECT_EQ(ToAnsi(ToOem(b)), b);
    }
    // Keeps the test from passing merely because the conditions above skipped nearly every byte.
    EXPECT_GT(shared, 170);
}

TEST(CodePages, StandInsKeepTheLength) {
    // The second field picks the direction: true converts ANSI to OEM, false OEM to ANSI.
    struct Case {
        uint8_t from;
        bool toOem;
        uint8_t expected;
    } cases[] = {
        {0xC4, true, 0x8E},   // Ä
        {0xE9, true, 0x82},   // é
        {0xC0, true, 'A'},    // À: no such letter in 437
        {0x80, true, 'E'},    // €
        {0x93, true, '"'},    // “
        {0x95, true, 0xFA},   // • becomes a middle dot, never the control byte 07
        {0x81, true, '?'},    // unassigned
        {0x09, true, 0x09},   // controls stay
        {0xC4, false, '-'},   // ─
        {0xB3, false, '|'},   // │
        {0xC5, false, '+'},   // ┼
        {0xE0, false, 'a'},   // α
        {0x8E, false, 0xC4},  // Ä
        {0x7F, false, 0x7F},
        {0x01, false, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(c.toOem ? ToOem(c.from) : ToAnsi(c.from), c.expected);
    }
    std::string all;
    // Starts at 1 because a zero byte would end the string.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    std::string buffer = all;
    AnsiToOem(buffer.c_str(), buffer.data());  // in place
    // The length is measured up to the first zero byte, so 255 here means that no byte was
    // dropped, expanded or turned into a terminator.
    EXPECT_EQ(std::string(buffer.c_str()).size(), all.size());
    buffer = all;
    OemToAnsi(buffer.c_str(), buffer.data());
    EXPECT_EQ(std::string(buffer.c_str()).size(), all.size());
}

}  // namespace
