// Stock objects, handles, selection, a fresh DC's state and the font description round trip.
#include <set>

#include "gdi_fixture.h"

namespace gditest {
namespace {

// Checks the handle and font rules of the GDI layer through its public calls, mostly by reading a
// value back or comparing pixels drawn on small canvases. Stock handles have to outlive
// DeleteObject, while created ones have to stop working after it. Font tests go from a LOGFONT to
// a created font, select it into a DC, and then compare metrics, face name or a rendered line with
// those of a reference font. Since a DC refers to the font selected into it, the tests often
// select a stock font back before deleting their own.
const int kStockIds[] = {WHITE_BRUSH,  LTGRAY_BRUSH,    GRAY_BRUSH,      DKGRAY_BRUSH,
                         BLACK_BRUSH,  NULL_BRUSH,      SYSTEM_FONT,     SYSTEM_FIXED_FONT,
                         OEM_FIXED_FONT, ANSI_FIXED_FONT};

TEST(GdiObjects, StockObjectsAreDistinctAndSurviveDeleteObject) {
    std::set<HGDIOBJ> seen;
    for (int id : kStockIds) {
        HGDIOBJ o = GetStockObject(id);
        ASSERT_NE(o, 0) << id;
        // The second member of insert's result is false for a handle already in the set, so two
        // stock ids sharing one object would fail here.
        EXPECT_TRUE(seen.insert(o).second) << id;
        EXPECT_TRUE(DeleteObject(o)) << id;
        EXPECT_EQ(GetStockObject(id), o) << id;
    }
    // Still usable after the deletes: the fonts describe themselves, the brushes paint.
    LOGFONT lf = FontOf(GetStockObject(OEM_FIXED_FONT));
    EXPECT_EQ(lf.lfCharSet, OEM_CHARSET);
    Canvas c(4, 4, kRed);
    RECT r{0, 0, 4, 4};
    FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.CountNot(0, 0, 4, 4, kBlack), 0);
    EXPECT_EQ(GetStockObject(-1), 0);
    EXPECT_EQ(GetStockObject(99), 0);
}

TEST(GdiObjects, HandlesAreUniqueAndDeletedOnesAreNotReusedAtOnce) {
    std::set<HGDIOBJ> live;
    std::vector<HBRUSH> brushes;
    for (int i = 0; i < 300; ++i) {
        // The red value wraps after 256, so brushes 256 to 299 repeat the colours of 0 to 43;
        // equal colours must still give separate handles.
        HBRUSH b = CreateSolidBrush(RGB(i & 0xFF, 0, 0));
        ASSERT_NE(b, 0);
        EXPECT_TRUE(live.insert(b).second);
        brushes.push_back(b);
    }
    Canvas c(2, 2);
    // DC handles and brush handles must not overlap either.
    EXPECT_FALSE(live.count(c.dc));
    HBRUSH gone = brushes.front();
    EXPECT_TRUE(DeleteObject(gone));
    EXPECT_FALSE(DeleteObject(gone));  // already gone
    HBRUSH fresh = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_NE(fresh, gone);
    // Nothing is erased from the set, so it still holds the deleted handle and this also rules out
    // its immediate reuse.
    EXPECT_FALSE(live.count(fresh));
    // A deleted brush paints nothing.
    RECT r{0, 0, 2, 2};
    FillRect(c.dc, &r, gone);
    // The deleted brush was made with i = 0 and so was black; had it still painted, the white
    // canvas would show it.
    EXPECT_EQ(c.CountNot(0, 0, 2, 2, kWhite), 0);
    for (HBRUSH b : brushes) DeleteObject(b);
    DeleteObject(fresh);
}

TEST(GdiObjects, FreshDCState) {
    Canvas c(8, 8);
    EXPECT_EQ(GetTextColor(c.dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(c.dc), RGB(255, 255, 255));
    EXPECT_EQ(GetCurrentPosition(c.dc), static_cast<DWORD>(MAKELONG(0, 0)));
    // SetBkMode returns the mode it replaces, so the first call reveals the default and the second
    // puts it back.
    EXPECT_EQ(SetBkMode(c.dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(c.dc, OPAQUE), TRANSPARENT);
    HGDIOBJ fixed = GetStockObject(SYSTEM_FIXED_FONT);
    // The default font is read the same way: the first selection hands back what a fresh DC held.
    EXPECT_EQ(SelectObject(c.dc, fixed), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(c.dc, GetStockObject(SYSTEM_FONT)), fixed);
    // Setters give back the value they replace.
    EXPECT_EQ(SetTextColor(c.dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkColor(c.dc, RGB(4, 5, 6)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(c.dc), RGB(4, 5, 6));
    EXPECT_EQ(plat::DCSurface(c.dc), &c.surface);
    // Calls on a handle that is no DC fail without effect.
    EXPECT_EQ(SelectObject(0, fixed), 0);
    // This handle is valid but names a brush, so the kind of object has to be checked as well as
    // its existence.
    EXPECT_FALSE(TextOut(GetStockObject(WHITE_BRUSH), 0, 0, "x", 1));
    EXPECT_EQ(plat::DCSurface(0), nullptr);
}

TEST(GdiObjects, StockFontFaces) {
    struct Case {
        int id;
        BYTE charSet;
        bool fixed;
    } cases[] = {{SYSTEM_FONT, ANSI_CHARSET, false},
                 {SYSTEM_FIXED_FONT, ANSI_CHARSET, true},
                 {OEM_FIXED_FONT, OEM_CHARSET, true},
                 {ANSI_FIXED_FONT, ANSI_CHARSET, true}};
    Canvas c(8, 8);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        LOGFONT lf = FontOf(GetStockObject(k.id));
        EXPECT_EQ(lf.lfCharSet, k.charSet);
        SelectObject(c.dc, GetStockObject(k.id));
        // The description names the face realised (Terminus where installed).
        char face[LF_FACESIZE] = {};
        GetTextFace(c.dc, sizeof face, face);
        EXPECT_STREQ(lf.lfFaceName, face);
        TEXTMETRIC tm = Metrics(c.dc);
        // The low pitch bit has an inverted sense: it is set for a variable-pitch font and clear
        // for a fixed one.
        EXPECT_EQ((tm.tmPitchAndFamily & 0x01) == 0, k.fixed);
        EXPECT_EQ(tm.tmCharSet, k.charSet);
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_GE(tm.tmHeight, 12);
        EXPECT_GT(tm.tmAveCharWidth, 0);
        // In a fixed font the widest character is as wide as the average one; the proportional
        // system font must differ.
        EXPECT_EQ(tm.tmMaxCharWidth == tm.tmAveCharWidth, k.fixed);
    }
}

// Renders a line of every byte and returns the pixels.
std::vector<uint32_t> Render(HFONT font) {
    Canvas c(1100, 20);
    SelectObject(c.dc, font);
    // Holds bytes 1 to 127, without the zero byte. At 8 pixels a character they would take 1016 of
    // the canvas's 1100 pixels.
    std::string all;
    for (int b = 1; b < 128; ++b) all += static_cast<char>(b);
    TextOut(c.dc, 0, 0, all.data(), static_cast<int>(all.size()));
    return c.Image();
}

TEST(GdiObjects, LogFontReadBackGivesTheSameFace) {
    HFONT courier = CreateLike(SYSTEM_FIXED_FONT, "Courier", ANSI_CHARSET);
    HFONT courierOem = CreateLike(SYSTEM_FIXED_FONT, "Courier", OEM_CHARSET);
    HFONT system = CreateLike(SYSTEM_FONT, nullptr, ANSI_CHARSET);
    HGDIOBJ fonts[] = {GetStockObject(SYSTEM_FONT), GetStockObject(SYSTEM_FIXED_FONT),
                       GetStockObject(OEM_FIXED_FONT), GetStockObject(ANSI_FIXED_FONT), courier, courierOem,
                       system};
    Canvas a(8, 8), b(8, 8);
    for (HGDIOBJ font : fonts) {
        SCOPED_TRACE(font);
        LOGFONT lf = FontOf(font);
        HFONT copy = CreateFontIndirect(&lf);
        ASSERT_NE(copy, 0);
        LOGFONT back = FontOf(copy);
        // The comparison covers the whole record, including the bytes after the face name's
        // terminator, so those must survive the round trip too.
        EXPECT_EQ(std::memcmp(&lf, &back, sizeof lf), 0);
        SelectObject(a.dc, font);
        SelectObject(b.dc, copy);
        TEXTMETRIC ta = Metrics(a.dc), tb = Metrics(b.dc);
        EXPECT_EQ(std::memcmp(&ta, &tb, sizeof ta), 0);
        EXPECT_EQ(Render(static_cast<HFONT>(font)), Render(copy));
        // Takes the copy out of the DC first, so that it is deleted while not selected and the
        // next round starts from a live font.
        SelectObject(b.dc, GetStockObject(SYSTEM_FONT));
        EXPECT_TRUE(DeleteObject(copy));
    }
    for (HFONT f : {courier, courierOem, system}) DeleteObject(f);
}

TEST(GdiObjects, CourierIsAFixedFaceOfItsOwn) {
    HFONT courier = CreateLike(SYSTEM_FIXED_FONT, "Courier", ANSI_CHARSET);
    Canvas c(8, 8);
    SelectObject(c.dc, courier);
    TEXTMETRIC tm = Metrics(c.dc);
    TEXTMETRIC fixed{};
    SelectObject(c.dc, GetStockObject(SYSTEM_FIXED_FONT));
    GetTextMetrics(c.dc, &fixed);
    // The description asks for SYSTEM_FIXED_FONT's cell, so the grid stays the same.
    EXPECT_EQ(tm.tmHeight, fixed.tmHeight);
    EXPECT_EQ(tm.tmAveCharWidth, fixed.tmAveCharWidth);
    // Its own face, unless the stock fixed fonts' face is missing and the same one stands in.
    char face[LF_FACESIZE] = {}, courierFace[LF_FACESIZE] = {};
    GetTextFace(c.dc, sizeof face, face);
    SelectObject(c.dc, courier);
    GetTextFace(c.dc, sizeof courierFace, courierFace);
    // When both requests realise the same face the pixels may rightly match, so they are compared
    // only if the names differ.
    if (std::strcmp(face, courierFace) != 0) {
        EXPECT_NE(Render(courier), Render(static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT))));
    }
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(courier);
}

TEST(GdiObjects, DeletedFontSelectedInADCFallsBackToTheSystemFont) {
    HFONT courier = CreateLike(SYSTEM_FIXED_FONT, "Courier", ANSI_CHARSET);
    Canvas c(200, 20), ref(200, 20);
    SelectObject(c.dc, courier);
    // The font is deleted while still selected, which must succeed and leave the DC able to draw.
    EXPECT_TRUE(DeleteObject(courier));
    EXPECT_TRUE(TextOut(c.dc, 0, 0, "Hello", 5));
    // No font was ever selected into this canvas, so it shows what the default system font draws.
    TextOut(ref.dc, 0, 0, "Hello", 5);
    EXPECT_EQ(c.Image(), ref.Image());
    EXPECT_EQ(GetObject(courier, sizeof(LOGFONT), nullptr), 0);
}

TEST(GdiObjects, GetObjectCopiesAtMostTheRecord) {
    char buffer[sizeof(LOGFONT) + 8];
    // The buffer is 8 bytes longer than the record and filled with a marker, so a write past the
    // record's end shows up as a changed byte.
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(GetObject(GetStockObject(SYSTEM_FONT), sizeof buffer, buffer), static_cast<int>(sizeof(LOGFONT)));
    EXPECT_EQ(buffer[sizeof(LOGFONT)], 0x5A);
    // A size below the record's cuts the copy short, and the result is the number of bytes copied,
    // here 4.
    EXPECT_EQ(GetObject(GetStockObject(SYSTEM_FONT), 4, buffer), 4);
    EXPECT_EQ(GetObject(GetStockObject(WHITE_BRUSH), sizeof buffer, buffer), 0);
    // Pins the 16-bit layout: five 2-byte integers, eight single bytes and a 32-byte face name
    // make 10 + 8 + 32 = 50.
    EXPECT_EQ(sizeof(LOGFONT), 50u);
}

}  // namespace
}  // namespace gditest
