// Text output: extents against the cell width, glyph ink inside cells, every code page 437
// glyph inking, opaque and transparent drawing, clipping at the surface edges.
#include <algorithm>
#include <climits>

#include "gdi_fixture.h"
#include "platform/gdi/gdi_internal.h"

namespace gditest {
namespace {

std::string AllBytes() {
    std::string s;
    for (int b = 1; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

struct FixedFont {
    const char* name;
    HFONT font;
};

// The stock fixed fonts, the created Courier fonts (ANSI and OEM), and fixed-pitch requests
// for a face that is not installed and for a proportional face: those realise a fixed-pitch
// face all the same.
std::vector<FixedFont> FixedFonts() {
    static HFONT courier = CreateLike(SYSTEM_FIXED_FONT, "Courier", ANSI_CHARSET);
    static HFONT courierOem = CreateLike(SYSTEM_FIXED_FONT, "Courier", OEM_CHARSET);
    static HFONT missing = CreateLike(SYSTEM_FIXED_FONT, "No Such Face", ANSI_CHARSET);
    static HFONT missingOem = CreateLike(SYSTEM_FIXED_FONT, "No Such Face", OEM_CHARSET);
    static HFONT proportionalOem = CreateLike(SYSTEM_FIXED_FONT, "Nimbus Sans", OEM_CHARSET);
    return {{"SYSTEM_FIXED_FONT", static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT))},
            {"OEM_FIXED_FONT", static_cast<HFONT>(GetStockObject(OEM_FIXED_FONT))},
            {"ANSI_FIXED_FONT", static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT))},
            {"Courier", courier},
            {"Courier OEM", courierOem},
            {"missing face", missing},
            {"missing face OEM", missingOem},
            {"proportional face OEM", proportionalOem}};
}

std::string FaceOf(HDC dc) {
    char face[LF_FACESIZE] = {};
    int n = GetTextFace(dc, sizeof face, face);
    EXPECT_EQ(n, static_cast<int>(std::strlen(face)));
    return face;
}

bool FixedPitch(HDC dc) { return (Metrics(dc).tmPitchAndFamily & 0x01) == 0; }

TEST(GdiText, FixedFontsAgreeWithTheirCellWidth) {
    const std::string all = AllBytes();
    for (const FixedFont& f : FixedFonts()) {
        SCOPED_TRACE(f.name);
        int n = static_cast<int>(all.size());
        Canvas c(n * 10 + 20, 40, kRed);
        SelectObject(c.dc, f.font);
        TEXTMETRIC tm = Metrics(c.dc);
        int w = tm.tmAveCharWidth;
        EXPECT_TRUE(FixedPitch(c.dc)) << FaceOf(c.dc);
        for (int b = 1; b < 256; ++b) {
            char ch = static_cast<char>(b);
            EXPECT_EQ(LOWORD(GetTextExtent(c.dc, &ch, 1)), w) << std::hex << b;
        }
        for (int len : {1, 8, 80, n}) {
            DWORD ext = GetTextExtent(c.dc, all.data(), len);
            EXPECT_EQ(LOWORD(ext), len * w) << len;
            EXPECT_EQ(HIWORD(ext), tm.tmHeight);
        }
        // Drawn at (3, 5), the text covers exactly its extent's box: inside nothing of the old
        // pixels is left (opaque), outside nothing changed.
        ASSERT_TRUE(TextOut(c.dc, 3, 5, all.data(), n));
        EXPECT_EQ(c.CountNot(0, 0, c.surface.width, 5, kRed), 0);
        EXPECT_EQ(c.CountNot(0, 5 + tm.tmHeight, c.surface.width, 40, kRed), 0);
        EXPECT_EQ(c.CountNot(0, 5, 3, 5 + tm.tmHeight, kRed), 0);
        EXPECT_EQ(c.CountNot(3 + n * w, 5, c.surface.width, 5 + tm.tmHeight, kRed), 0);
        int red = 0;
        for (int y = 5; y < 5 + tm.tmHeight; ++y)
            for (int x = 3; x < 3 + n * w; ++x) red += c.at(x, y) == kRed;
        EXPECT_EQ(red, 0);
    }
}

// Each byte drawn alone into a fresh cell: its ink stays in the cell, and every byte that code
// page 437 shows as a glyph inks something (0x00, space and the no-break space 0xFF do not).
// Noto Mono, where installed, lacks the box-drawing glyphs: they come from another face,
// scaled into its cells. Whether it is installed shows in the face realised, not in the
// description read back.
TEST(GdiText, EveryOemGlyphInksInsideItsCell) {
    std::vector<FixedFont> fonts = FixedFonts();
    HFONT noto = CreateLike(SYSTEM_FIXED_FONT, "Noto Mono", OEM_CHARSET);
    {
        Canvas probe(4, 4);
        SelectObject(probe.dc, noto);
        if (FaceOf(probe.dc) == "Noto Mono") fonts.push_back({"Noto Mono OEM", noto});
        EXPECT_TRUE(FixedPitch(probe.dc)) << FaceOf(probe.dc);
        SelectObject(probe.dc, GetStockObject(SYSTEM_FONT));
    }
    for (const FixedFont& f : fonts) {
        Canvas probe(4, 4);
        SelectObject(probe.dc, f.font);
        if (Metrics(probe.dc).tmCharSet != OEM_CHARSET) continue;
        SCOPED_TRACE(f.name);
        TEXTMETRIC tm = Metrics(probe.dc);
        const int w = tm.tmAveCharWidth, h = tm.tmHeight;
        for (int b = 1; b < 256; ++b) {
            if (b == 0x20 || b == 0xFF) continue;
            Canvas c(3 * w, 3 * h, kRed);
            SelectObject(c.dc, f.font);
            char ch = static_cast<char>(b);
            TextOut(c.dc, w, h, &ch, 1);
            int ink = c.CountNot(w, h, 2 * w, 2 * h, kWhite);
            EXPECT_GT(ink, 0) << std::hex << b;
            int outside = c.CountNot(0, 0, 3 * w, 3 * h, kRed) - (w * h);
            EXPECT_EQ(outside, 0) << std::hex << b;
        }
    }
    DeleteObject(noto);
}

// A proportional face without the graphic and box-drawing glyphs (a symbol face): they come from
// faces that have them, at the same size, and every one inks something within the text box.
TEST(GdiText, MissingGlyphsOfAProportionalFaceComeFromOthers) {
    HFONT symbols = CreateLike(SYSTEM_FONT, "Standard Symbols PS", OEM_CHARSET);
    Canvas probe(4, 4);
    SelectObject(probe.dc, symbols);
    const int h = Metrics(probe.dc).tmHeight;
    for (int b = 1; b < 0xE0; ++b) {
        if (b == 0x20) b = 0xB0;
        char ch = static_cast<char>(b);
        Canvas c(60, 3 * h, kRed);
        SelectObject(c.dc, symbols);
        int w = LOWORD(GetTextExtent(c.dc, &ch, 1));
        EXPECT_GT(w, 0) << std::hex << b;
        TextOut(c.dc, 20, h, &ch, 1);
        int ink = 0;
        for (int y = h; y < 2 * h; ++y)
            for (int x = 0; x < 60; ++x) ink += c.at(x, y) != kRed && c.at(x, y) != kWhite;
        EXPECT_GT(ink, 0) << std::hex << b;
        EXPECT_EQ(c.CountNot(0, 0, 60, h, kRed) + c.CountNot(0, 2 * h, 60, 3 * h, kRed), 0) << std::hex << b;
    }
    SelectObject(probe.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(symbols);
}

// Windows-1252 has no graphic for the control bytes: in ANSI fonts, fixed or proportional,
// they draw as the font's blank cell, as wide as a space in a proportional font.
TEST(GdiText, AnsiControlBytesDrawAsBlankCells) {
    std::vector<FixedFont> fonts = FixedFonts();
    fonts.push_back({"SYSTEM_FONT", static_cast<HFONT>(GetStockObject(SYSTEM_FONT))});
    for (const FixedFont& f : fonts) {
        Canvas c(100, 40);
        SelectObject(c.dc, f.font);
        if (Metrics(c.dc).tmCharSet != ANSI_CHARSET) continue;
        SCOPED_TRACE(f.name);
        const DWORD space = GetTextExtent(c.dc, " ", 1);
        for (int b = 1; b < 0x20; ++b) {
            char ch = static_cast<char>(b);
            EXPECT_EQ(GetTextExtent(c.dc, &ch, 1), space) << std::hex << b;
            TextOut(c.dc, 10, 10, &ch, 1);
            EXPECT_EQ(c.CountNot(0, 0, 100, 40, kWhite), 0) << std::hex << b;
        }
    }
}

TEST(GdiText, TerminusCellsAreCrispTwoColourPixels) {
    Canvas c(300, 20);
    SelectObject(c.dc, GetStockObject(OEM_FIXED_FONT));
    if (FaceOf(c.dc) != "Terminus") GTEST_SKIP() << "Terminus is not installed";
    SetTextColor(c.dc, RGB(0, 255, 0));
    SetBkColor(c.dc, RGB(0, 0, 255));
    const std::string all = AllBytes();
    TextOut(c.dc, 0, 0, all.data(), 32);
    TEXTMETRIC tm = Metrics(c.dc);
    int fg = 0, other = 0;
    for (int y = 0; y < tm.tmHeight; ++y)
        for (int x = 0; x < 32 * tm.tmAveCharWidth; ++x) {
            uint32_t p = c.at(x, y);
            fg += p == 0x00FF00;
            other += p != 0x00FF00 && p != 0x0000FF;
        }
    EXPECT_GT(fg, 32);
    EXPECT_EQ(other, 0);
}

TEST(GdiText, TransparentTextKeepsTheBackground) {
    Canvas c(100, 20, kRed);
    SetBkMode(c.dc, TRANSPARENT);
    SelectObject(c.dc, GetStockObject(SYSTEM_FIXED_FONT));
    TextOut(c.dc, 0, 0, "Hello", 5);
    TEXTMETRIC tm = Metrics(c.dc);
    int box = 5 * tm.tmAveCharWidth * tm.tmHeight;
    int ink = c.CountNot(0, 0, 100, 20, kRed);
    EXPECT_GT(ink, 10);
    EXPECT_LT(ink, box / 2);
    // A bitmap face: ink is pure text colour, everything else the old red.
    if (FaceOf(c.dc) == "Terminus") {
        int black = 100 * 20 - c.CountNot(0, 0, 100, 20, kBlack);
        EXPECT_EQ(black, ink);
    }
}

TEST(GdiText, ProportionalExtentIsTheSumOfAdvances) {
    Canvas c(400, 30, kRed);
    const char* text = "Wide iiii MMMM jf.";
    int n = static_cast<int>(std::strlen(text));
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += LOWORD(GetTextExtent(c.dc, text + i, 1));
    EXPECT_EQ(LOWORD(GetTextExtent(c.dc, text, n)), sum);
    EXPECT_NE(LOWORD(GetTextExtent(c.dc, "iiii", 4)), LOWORD(GetTextExtent(c.dc, "MMMM", 4)));
    // Opaque over the whole extent, and the ink of "j" and "f" may reach past their cells but
    // never changes pixels above or below the text box.
    TextOut(c.dc, 10, 5, text, n);
    TEXTMETRIC tm = Metrics(c.dc);
    int red = 0;
    for (int y = 5; y < 5 + tm.tmHeight; ++y)
        for (int x = 10; x < 10 + sum; ++x) red += c.at(x, y) == kRed;
    EXPECT_EQ(red, 0);
    EXPECT_EQ(c.CountNot(0, 0, 400, 5, kRed), 0);
    EXPECT_EQ(c.CountNot(0, 5 + tm.tmHeight, 400, 30, kRed), 0);
    EXPECT_EQ(GetTextExtent(c.dc, text, 0) & 0xFFFF, 0u);
}

TEST(GdiText, AdvancesMeasuredWithoutDrawingAreTheDrawnOnes) {
    // The text metrics measure every byte of a proportional font without rendering it; what
    // each glyph then advances when drawn must be the same. Sizes of their own, so that no
    // other test has drawn with these fonts yet; the OEM set's control bytes are graphics, the
    // ANSI set's blanks as wide as a space.
    const struct {
        const char* face;
        int height;
        BYTE charSet;
    } cases[] = {{"DejaVu Sans", 17, ANSI_CHARSET}, {"DejaVu Sans", 23, OEM_CHARSET},
                 {"Nimbus Sans", 19, ANSI_CHARSET}, {"", 29, ANSI_CHARSET}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.face) + " " + std::to_string(k.height));
        LOGFONT lf{};
        lf.lfHeight = static_cast<int16_t>(k.height);
        lf.lfCharSet = k.charSet;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        std::strncpy(lf.lfFaceName, k.face, sizeof lf.lfFaceName - 1);
        const auto font = plat::gdi::Realize(lf);
        ASSERT_FALSE(font->fixed) << "not a proportional font";
        int measured[256], widest = 1;
        for (int b = 0; b < 256; ++b) widest = std::max(widest, measured[b] = font->Advance(static_cast<uint8_t>(b)));
        EXPECT_EQ(font->MaxCharWidth(), widest);
        for (int b = 0; b < 256; ++b) EXPECT_EQ(measured[b], font->glyph(static_cast<uint8_t>(b)).advance) << "byte " << b;
    }
}

// Text that starts left of or above the surface, or runs past its right or bottom edge, draws
// the visible part exactly as on a larger surface.
TEST(GdiText, ClippedAtTheSurfaceEdges) {
    struct Case {
        int font;
        int x, y;
    } cases[] = {{SYSTEM_FIXED_FONT, -13, 0},  {SYSTEM_FIXED_FONT, 47, -5}, {SYSTEM_FIXED_FONT, 90, 30},
                 {SYSTEM_FONT, -13, 0},        {SYSTEM_FONT, 70, -7},       {SYSTEM_FONT, 95, 28},
                 {ANSI_FIXED_FONT, -1000, 0},  {SYSTEM_FIXED_FONT, 200, 10}, {SYSTEM_FIXED_FONT, 10, 40}};
    const char* text = "Clip|jyg_ABC";
    const int n = static_cast<int>(std::strlen(text));
    const int pad = 200;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.font << " at " << k.x << "," << k.y);
        Canvas small(120, 40, kRed), big(120 + 2 * pad, 40 + 2 * pad, kRed);
        SelectObject(small.dc, GetStockObject(k.font));
        SelectObject(big.dc, GetStockObject(k.font));
        EXPECT_TRUE(TextOut(small.dc, k.x, k.y, text, n));
        TextOut(big.dc, k.x + pad, k.y + pad, text, n);
        int diff = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x) diff += small.at(x, y) != big.at(x + pad, y + pad);
        EXPECT_EQ(diff, 0);
    }
}

// Text larger than the composed cells is drawn in place, opaque all the same; sizes beyond what
// the platform draws (the largest text size times the largest scale) are brought into range.
TEST(GdiText, LargeAndOversizedFonts) {
    struct Case {
        int height;
        int maxHeight;
    } cases[] = {{-100, 200}, {30000, 192}, {-32768, 192}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.height);
        LOGFONT lf = FontOf(GetStockObject(SYSTEM_FONT));
        lf.lfHeight = static_cast<int16_t>(k.height);
        HFONT big = CreateFontIndirect(&lf);
        ASSERT_NE(big, 0);
        Canvas c(400, 300, kRed);
        SelectObject(c.dc, big);
        TEXTMETRIC tm = Metrics(c.dc);
        EXPECT_GT(tm.tmHeight, 64);
        EXPECT_LE(tm.tmHeight, k.maxHeight);
        int w = LOWORD(GetTextExtent(c.dc, "Ag", 2));
        EXPECT_TRUE(TextOut(c.dc, 10, 10, "Ag", 2));
        int boxRight = std::min(400, 10 + w), boxBottom = std::min(300, 10 + tm.tmHeight);
        int red = 0, ink = 0;
        for (int y = 10; y < boxBottom; ++y)
            for (int x = 10; x < boxRight; ++x) {
                red += c.at(x, y) == kRed;
                ink += c.at(x, y) != kWhite && c.at(x, y) != kRed;
            }
        EXPECT_EQ(red, 0);
        EXPECT_GT(ink, 100);
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(big);
    }
}

// Coordinates are 16-bit values: whatever wider value a caller passes is read as its low 16
// bits, as the drawing calls take them, and draws exactly what that position draws.
TEST(GdiText, CoordinatesAreReadAsSixteenBitValues) {
    LOGFONT lf = FontOf(GetStockObject(SYSTEM_FIXED_FONT));
    lf.lfUnderline = 1;
    lf.lfStrikeOut = 1;
    HFONT ruled = CreateFontIndirect(&lf);
    struct Case {
        int x, y;
    } cases[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN + 3, 5}, {3 + 0x10000, 5 - 0x20000},
                 {-32768, -32768},   {32767, 32767},     {-20 - 0x70000, 0x7FFF0004}};
    const char* text = "Wrap|jyg_";
    const int n = static_cast<int>(std::strlen(text));
    for (HFONT font : {static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT)),
                       static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), ruled})
        for (int mode : {OPAQUE, TRANSPARENT})
            for (const Case& k : cases) {
                SCOPED_TRACE(testing::Message() << font << " mode " << mode << " at " << k.x << "," << k.y);
                Canvas wide(100, 40, kRed), narrow(100, 40, kRed);
                for (Canvas* c : {&wide, &narrow}) {
                    SelectObject(c->dc, font);
                    SetBkMode(c->dc, mode);
                }
                EXPECT_TRUE(TextOut(wide.dc, k.x, k.y, text, n));
                TextOut(narrow.dc, static_cast<int16_t>(k.x), static_cast<int16_t>(k.y), text, n);
                EXPECT_EQ(wide.Image(), narrow.Image());
            }
    DeleteObject(ruled);
}

TEST(GdiText, BadArguments) {
    Canvas c(20, 20);
    EXPECT_TRUE(TextOut(c.dc, 0, 0, "x", 0));
    EXPECT_FALSE(TextOut(c.dc, 0, 0, "x", -1));
    EXPECT_FALSE(TextOut(c.dc, 0, 0, nullptr, 3));
    EXPECT_EQ(c.CountNot(0, 0, 20, 20, kWhite), 0);
    EXPECT_EQ(GetTextExtent(0, "x", 1), 0u);
    EXPECT_FALSE(GetTextMetrics(0, nullptr));
}

// A fixed face at any cell height and width: the underscore's rule is drawn inside its cell,
// whole, where rounding a scalable face's ascent up would put it below the cell and clip it
// away (DejaVu Sans Mono, where installed). The faces asked for are any there are.
TEST(GdiText, UnderscoreOfAFixedFaceIsInsideItsCell) {
    struct Case {
        const char* face;
        int widthDivisor;  // 0: the face's own width
    } cases[] = {{"Courier", 0}, {"Courier", 2}, {"DejaVu Sans Mono", 0}, {"DejaVu Sans Mono", 2}};
    for (const Case& k : cases)
    for (int height = 8; height <= 40; ++height) {
        SCOPED_TRACE(testing::Message() << k.face << " " << k.widthDivisor << " " << height);
        LOGFONT lf = FontOf(GetStockObject(SYSTEM_FIXED_FONT));
        std::strcpy(lf.lfFaceName, k.face);
        lf.lfHeight = static_cast<int16_t>(height);
        lf.lfWidth = static_cast<int16_t>(k.widthDivisor ? height / k.widthDivisor : 0);
        HFONT courier = CreateFontIndirect(&lf);
        Canvas c(60, 3 * height, kRed);
        SelectObject(c.dc, courier);
        TEXTMETRIC tm = Metrics(c.dc);
        ASSERT_EQ(tm.tmHeight, height);
        TextOut(c.dc, 0, height, "_", 1);
        int ink = 0, rows = 0;
        for (int y = height; y < 2 * height; ++y) {
            int row = c.CountNot(0, y, tm.tmAveCharWidth, y + 1, kWhite);
            ink += row;
            rows += row > 0;
        }
        EXPECT_GE(ink, tm.tmAveCharWidth / 2);
        EXPECT_GE(rows, 1);
        EXPECT_LE(rows, std::max(2, height / 8));
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(courier);
    }
}

TEST(GdiText, UnderlinedFontDrawsARuleUnderTheText) {
    LOGFONT lf = FontOf(GetStockObject(SYSTEM_FIXED_FONT));
    lf.lfUnderline = 1;
    HFONT underlined = CreateFontIndirect(&lf);
    Canvas c(60, 20);
    SelectObject(c.dc, underlined);
    TextOut(c.dc, 0, 0, "    ", 4);  // spaces: only the rule inks
    TEXTMETRIC tm = Metrics(c.dc);
    EXPECT_TRUE(tm.tmUnderlined);
    EXPECT_EQ(c.CountNot(0, 0, 60, 20, kWhite), 4 * tm.tmAveCharWidth);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(underlined);
}

}  // namespace
}  // namespace gditest
