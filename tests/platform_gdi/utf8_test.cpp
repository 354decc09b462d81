// UTF-8 text: the characters and cells a UTF8_CHARSET font shows, drawing in cells with glyphs
// from the fallback faces, and the code point calls.
#include "gdi_fixture.h"

namespace gditest {
namespace {

HFONT Utf8Font() {
    static HFONT font = CreateLike(SYSTEM_FIXED_FONT, "Terminus", UTF8_CHARSET);
    return font;
}

// Each character of `text` as (bytes, cells), walked from column 0.
std::vector<std::pair<int, int>> Characters(HFONT font, const std::string& text) {
    std::vector<std::pair<int, int>> out;
    LONG column = 0;
    for (size_t at = 0; at < text.size();) {
        int cells = -1;
        const LONG bytes = GetCharCells(font, text.data() + at, static_cast<LONG>(text.size() - at), column, &cells);
        if (bytes <= 0) {
            ADD_FAILURE() << "no progress at " << at;
            break;
        }
        out.emplace_back(bytes, cells);
        at += static_cast<size_t>(bytes);
        column += cells;
    }
    return out;
}

using Chars = std::vector<std::pair<int, int>>;

TEST(GdiUtf8, CharactersAndTheirCells) {
    struct Case {
        const char* name;
        std::string text;
        Chars utf8;
    } cases[] = {
        {"ASCII", "ab~", {{1, 1}, {1, 1}, {1, 1}}},
        {"Latin", "Grüß", {{1, 1}, {1, 1}, {2, 1}, {2, 1}}},
        {"Greek and Cyrillic", "ωЖ", {{2, 1}, {2, 1}}},
        {"combining acute joins its base", "e\xCC\x81x", {{3, 1}, {1, 1}}},
        {"two marks on one base", "a\xCC\x81\xCC\xA3", {{5, 1}}},
        {"a mark with no base keeps a cell", "\xCC\x81", {{2, 1}}},
        {"wide CJK", "日本", {{3, 2}, {3, 2}}},
        {"fullwidth Latin", "\xEF\xBC\xA1", {{3, 2}}},
        {"emoji", "\xF0\x9F\x98\x80", {{4, 2}}},
        {"text symbol", "\xE2\x98\xBA", {{3, 1}}},
        {"text symbol with VS16", "\xE2\x98\xBA\xEF\xB8\x8F", {{6, 2}}},
        {"joined emoji are one character", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", {{11, 2}}},
        {"zero-width space", "a\xE2\x80\x8B" "b", {{1, 1}, {3, 0}, {1, 1}}},
        {"box drawing", "\xE2\x94\x80\xE2\x94\x90", {{3, 1}, {3, 1}}},
        {"invalid lead byte", "\xFF" "a", {{1, 1}, {1, 1}}},
        {"Latin-1 byte", "M\xFC" "n", {{1, 1}, {1, 1}, {1, 1}}},
        {"truncated sequence", "\xE6\x97" "a", {{1, 1}, {1, 1}, {1, 1}}},
        {"sequence cut by the end", "a\xE6\x97", {{1, 1}, {1, 1}, {1, 1}}},
        {"overlong slash", "\xC0\xAF", {{1, 1}, {1, 1}}},
        {"surrogate", "\xED\xA0\x80", {{1, 1}, {1, 1}, {1, 1}}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
        {"control bytes", std::string("\x01\x7F", 2), {{1, 1}, {1, 1}}},
        {"tab after ASCII", "a\tb", {{1, 1}, {1, 7}, {1, 1}}},
        {"tab after a wide character", "日\tb", {{3, 2}, {1, 6}, {1, 1}}},
        {"tab on a stop", "12345678\t", {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 8}}},
    };
    const HFONT ansi = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Characters(Utf8Font(), c.text), c.utf8);
        // In the other sets every byte is a character of one cell.
        EXPECT_EQ(Characters(ansi, c.text), Chars(c.text.size(), {1, 1}));
        // The extent is the cells times the cell width, from the start of the text.
        Canvas canvas(4, 4);
        SelectObject(canvas.dc, Utf8Font());
        int cells = 0;
        for (const auto& ch : c.utf8) cells += ch.second;
        EXPECT_EQ(LOWORD(GetTextExtent(canvas.dc, c.text.data(), static_cast<int>(c.text.size()))),
                  cells * Metrics(canvas.dc).tmAveCharWidth);
    }
    int cells = 7;
    EXPECT_EQ(GetCharCells(Utf8Font(), "", 0, 0, &cells), 0);
    EXPECT_EQ(cells, 0);
}

// The ink of one character drawn alone at (w, h) in a canvas of 5 x 3 cells filled red: pixels
// that are neither the text's background nor the canvas's, per cell column.
struct Ink {
    std::vector<int> perCell;
    std::vector<uint32_t> image;
};

Ink InkOf(HFONT font, const std::string& text) {
    Canvas probe(4, 4);
    SelectObject(probe.dc, font);
    const TEXTMETRIC tm = Metrics(probe.dc);
    const int w = tm.tmAveCharWidth, h = tm.tmHeight;
    Canvas c(5 * w, 3 * h, kRed);
    SelectObject(c.dc, font);
    EXPECT_TRUE(TextOut(c.dc, w, h, text.data(), static_cast<int>(text.size())));
    Ink ink;
    for (int cell = 0; cell < 5; ++cell) {
        int n = 0;
        for (int y = h; y < 2 * h; ++y)
            for (int x = cell * w; x < (cell + 1) * w; ++x) n += c.at(x, y) != kWhite && c.at(x, y) != kRed;
        ink.perCell.push_back(n);
    }
    // Nothing is drawn outside the text's row.
    EXPECT_EQ(c.CountNot(0, 0, 5 * w, h, kRed) + c.CountNot(0, 2 * h, 5 * w, 3 * h, kRed), 0) << text;
    ink.image = c.Image();
    return ink;
}

// German, Greek, Russian, Chinese, Japanese, emoji, arrows and box drawing are drawn
// from the installed faces: each inks its cells (a wide one both of them) and none is the
// missing-glyph shape of an unassigned code point.
TEST(GdiUtf8, EveryScriptIsDrawnInItsCells) {
    const Ink missing = InkOf(Utf8Font(), "\xCD\xB8");  // U+0378, unassigned
    struct Case {
        const char* text;
        bool wide;
    } cases[] = {{"ß", false}, {"ü", false}, {"Ω", false}, {"Ж", false}, {"→", false}, {"╬", false},
                 {"日", true},  {"語", true},  {"あ", true},  {"カ", true},  {"😀", true},
                 {"🎉", true}, {"★", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Ink ink = InkOf(Utf8Font(), c.text);
        EXPECT_EQ(ink.perCell[0], 0);
        EXPECT_GT(ink.perCell[1], 0);
        if (c.wide) EXPECT_GT(ink.perCell[2], 0);
        else EXPECT_EQ(ink.perCell[2], 0);
        EXPECT_EQ(ink.perCell[3], 0);
        EXPECT_NE(ink.image, missing.image);
    }
}

TEST(GdiUtf8, InvalidBytesShowTheirAnsiCharacters) {
    const HFONT ansi = CreateLike(SYSTEM_FIXED_FONT, "Terminus", ANSI_CHARSET);
    for (const char* text : {"\xE4", "\xFC", "\x80", "\xA9"}) {
        SCOPED_TRACE(static_cast<unsigned char>(text[0]));
        const Ink shown = InkOf(Utf8Font(), text);
        EXPECT_GT(shown.perCell[1], 0);
        EXPECT_EQ(shown.image, InkOf(ansi, text).image);
    }
    // The valid two-byte form of ä is the same picture as the Latin-1 byte.
    EXPECT_EQ(InkOf(Utf8Font(), "ä").image, InkOf(Utf8Font(), "\xE4").image);
    DeleteObject(ansi);
}

TEST(GdiUtf8, MarksAreDrawnOverTheirBaseAndTabsLeaveBlankCells) {
    const Ink e = InkOf(Utf8Font(), "e");
    const Ink accented = InkOf(Utf8Font(), "e\xCC\x81");
    EXPECT_GT(accented.perCell[1], e.perCell[1]);
    EXPECT_EQ(accented.perCell[2], 0);
    // A TAB after a wide character at cell 1 takes the cells up to 8; "b" stands in cell 8.
    Canvas probe(4, 4);
    SelectObject(probe.dc, Utf8Font());
    const int w = Metrics(probe.dc).tmAveCharWidth, h = Metrics(probe.dc).tmHeight;
    Canvas c(12 * w, h, kRed);
    SelectObject(c.dc, Utf8Font());
    const std::string text = "日\tb";
    TextOut(c.dc, 0, 0, text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(c.CountNot(2 * w, 0, 8 * w, h, kWhite), 0);
    EXPECT_GT(c.CountNot(8 * w, 0, 9 * w, h, kWhite), 0);
    EXPECT_EQ(c.CountNot(9 * w, 0, 12 * w, h, kRed), 0);
}

TEST(GdiUtf8, CodePointsAndCase) {
    struct Case {
        std::string text;
        LONG bytes;
        DWORD cp;
        BOOL invalid;
    } cases[] = {{"A", 1, 'A', FALSE},        {"ä", 2, 0xE4, FALSE},       {"日", 3, 0x65E5, FALSE},
                 {"😀", 4, 0x1F600, FALSE}, {"\xE4x", 1, 0xE4, TRUE},   {"\x80", 1, 0x20AC, TRUE},
                 {"\x81", 1, 0, TRUE},        {"\xC0\x80", 1, 0xC0, TRUE}};
    for (const Case& c : cases) {
        DWORD cp = 1;
        BOOL invalid = 2;
        EXPECT_EQ(NextCodePoint(c.text.data(), static_cast<LONG>(c.text.size()), &cp, &invalid), c.bytes) << c.text;
        EXPECT_EQ(cp, c.cp) << c.text;
        EXPECT_EQ(invalid, c.invalid) << c.text;
        if (!c.invalid) {
            char out[4];
            EXPECT_EQ(std::string(out, static_cast<size_t>(EncodeCodePoint(c.cp, out))), c.text.substr(0, c.bytes));
        }
    }
    char out[4];
    EXPECT_EQ(EncodeCodePoint(0xD800, out), 0);
    EXPECT_EQ(EncodeCodePoint(0x110000, out), 0);
    EXPECT_EQ(LowerCodePoint(0xC4), 0xE4u);    // Ä
    EXPECT_EQ(LowerCodePoint(0x3A9), 0x3C9u);  // Ω
    EXPECT_EQ(LowerCodePoint(0x416), 0x436u);  // Ж
    EXPECT_EQ(LowerCodePoint(0x65E5), 0x65E5u);
    EXPECT_TRUE(IsUpperCodePoint(0xC4));
    EXPECT_TRUE(IsUpperCodePoint(0x3A9));
    EXPECT_FALSE(IsUpperCodePoint(0xE4));
    EXPECT_FALSE(IsUpperCodePoint(0x65E5));
}

}  // namespace
}  // namespace gditest
