// Rectangle filling and inversion, pattern blits, lines and the rectangle helpers.
#include <climits>

#include "gdi_fixture.h"

namespace gditest {
namespace {

// A surface with a different value in every pixel.
void Scribble(Canvas& c) {
    // Both factors are prime, so two pixels can share a value only if their x differ by a multiple
    // of 104729. At 40 by 30 the largest sum is 39 * 7919 + 29 * 104729 = 3345982, below the
    // 24-bit mask, so nothing wraps either.
    for (int y = 0; y < c.surface.height; ++y)
        for (int x = 0; x < c.surface.width; ++x) c.surface.row(y)[x] = static_cast<uint32_t>((x * 7919 + y * 104729) & 0xFFFFFF);
}

TEST(GdiRects, InvertRectTwiceRestoresEveryPixel) {
    Canvas c(40, 30);
    Scribble(c);
    const std::vector<uint32_t> before = c.Image();
    // In order: fully inside, cut at the top left, cut at the bottom right, zero width, and left
    // greater than right. The last two must still return true.
    RECT rects[] = {{5, 5, 20, 12}, {-10, -10, 15, 8}, {30, 20, 100, 100}, {8, 8, 8, 20}, {12, 3, 4, 9}};
    for (const RECT& r : rects) {
        ASSERT_TRUE(InvertRect(c.dc, &r));
        ASSERT_TRUE(InvertRect(c.dc, &r));
    }
    // Inverting is its own inverse, so each pair of calls cancels out and one comparison after the
    // loop covers all five rectangles.
    EXPECT_EQ(c.Image(), before);
    // Once: exactly the clipped rectangle is inverted.
    RECT r{-10, -10, 15, 8};
    InvertRect(c.dc, &r);
    int changed = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            uint32_t was = before[static_cast<size_t>(y) * 40 + x];
            // The negative left and top are clipped to 0, which leaves columns 0 to 14 and rows 0
            // to 7, 120 pixels.
            bool inside = x < 15 && y < 8;
            EXPECT_EQ(c.at(x, y), inside ? (was ^ 0xFFFFFFu) : was);
            changed += inside;
        }
    EXPECT_EQ(changed, 15 * 8);
}

TEST(GdiRects, FillRectPaintsWithTheBrush) {
    struct Case {
        HBRUSH brush;
        uint32_t pixel;  // kRed: nothing painted
    };
    HBRUSH teal = CreateSolidBrush(RGB(0, 128, 128));
    // The last two entries are not brush objects but a system colour index plus one, which
    // FillRect accepts in place of a handle.
    Case cases[] = {{static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), 0xFFFFFF},
                    {static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)), 0xC0C0C0},
                    {static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)), 0x808080},
                    {static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)), 0x404040},
                    {static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 0x000000},
                    {static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), kRed},
                    {teal, 0x008080},
                    {static_cast<HBRUSH>(COLOR_WINDOW + 1), 0xFFFFFF},
                    {static_cast<HBRUSH>(COLOR_BTNFACE + 1), 0xC0C0C0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.brush);
        Canvas c(20, 20, kRed);
        // The right edge lies past the 20-pixel surface, so 18 columns (2 to 19) by 4 rows (3 to
        // 6) remain to be painted.
        RECT r{2, 3, 30, 7};
        EXPECT_EQ(FillRect(c.dc, &r, k.brush), 1);
        EXPECT_EQ(c.CountNot(2, 3, 20, 7, k.pixel), 0);
        // Counts over the whole surface: 72 changed pixels, all of them accounted for by the check
        // above, so none lies outside the rectangle. With the null brush the count is 0, though
        // FillRect still returns 1.
        EXPECT_EQ(c.CountNot(0, 0, 20, 20, kRed), k.pixel == kRed ? 0 : 18 * 4);
    }
    DeleteObject(teal);
}

TEST(GdiRects, PatBltOperations) {
    Canvas c(10, 10, 0x123456);
    // PATCOPY takes its colour from the brush selected here; WHITENESS, BLACKNESS and DSTINVERT do
    // not depend on it.
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(PatBlt(c.dc, 0, 0, 2, 2, PATCOPY));
    EXPECT_EQ(c.at(1, 1), kBlack);
    // Covers columns and rows 2 and 3: the start point itself is excluded when the extent is
    // negative, so (4, 4) keeps its old value.
    EXPECT_TRUE(PatBlt(c.dc, 4, 4, -2, -2, WHITENESS));  // negative extents count back
    EXPECT_EQ(c.at(2, 2), kWhite);
    EXPECT_EQ(c.at(4, 4), 0x123456u);
    EXPECT_TRUE(PatBlt(c.dc, 5, 5, 1, 1, DSTINVERT));
    EXPECT_EQ(c.at(5, 5), 0x123456u ^ 0xFFFFFFu);
    EXPECT_TRUE(PatBlt(c.dc, 6, 6, 1, 1, BLACKNESS));
    EXPECT_EQ(c.at(6, 6), kBlack);
    // A raster operation code that PatBlt does not know is refused with a false result.
    EXPECT_FALSE(PatBlt(c.dc, 0, 0, 1, 1, 0x12345678));
}

// Positions and extents are 16-bit values, read as their low 16 bits like LineTo's: no sum
// of them overflows, and each draws what its 16-bit value draws.
TEST(GdiRects, PatBltTakesSixteenBitValues) {
    // Read as 16 bits, INT_MAX is -1, INT_MIN is 0 and INT_MIN + 3 is 3. So the first case is a -1
    // by -1 blit from (2, 3), which touches just pixel (1, 2), and 1 + 0x10000 by 4 + 0x30000
    // means x 1 and width 4.
    struct Case {
        int x, y, width, height;
    } cases[] = {{2, 3, INT_MAX, INT_MAX},          {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                 {INT_MIN, INT_MIN, INT_MIN, INT_MIN}, {5, 5, INT_MIN + 3, INT_MIN + 2},
                 {1 + 0x10000, 2, 4 + 0x30000, 3},   {-32768, -32768, 32767, 32767},
                 {32767, 32767, 32767, 32767},       {4, 4, -32768, -32768}};
    for (DWORD rop : {PATCOPY, PATINVERT, DSTINVERT, WHITENESS}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << rop << ": " << k.x << "," << k.y << " " << k.width << "x" << k.height);
            Canvas wide(10, 10, 0x123456), narrow(10, 10, 0x123456);
            SelectObject(wide.dc, GetStockObject(BLACK_BRUSH));
            SelectObject(narrow.dc, GetStockObject(BLACK_BRUSH));
            EXPECT_TRUE(PatBlt(wide.dc, k.x, k.y, k.width, k.height, rop));
            // The narrowed call is the reference: the test asks for equal images and does not
            // spell out what each case paints.
            PatBlt(narrow.dc, static_cast<int16_t>(k.x), static_cast<int16_t>(k.y), static_cast<int16_t>(k.width),
                   static_cast<int16_t>(k.height), rop);
            EXPECT_EQ(wide.Image(), narrow.Image());
        }
    }
    // The whole surface from a corner far outside it.
    Canvas c(10, 10, 0x123456);
    // The far edge is -30000 + 32767 = 2767, well past the surface, so all 100 pixels are covered.
    EXPECT_TRUE(PatBlt(c.dc, -30000, -30000, 32767, 32767, WHITENESS));
    EXPECT_EQ(c.CountNot(0, 0, 10, 10, kWhite), 0);
}

TEST(GdiRects, LineToDrawsUpToTheEndPoint) {
    Canvas c(10, 10);
    MoveTo(c.dc, 1, 2);
    EXPECT_TRUE(LineTo(c.dc, 6, 2));
    // The end point is left out, so the line inks x 1 to 5 and (6, 2) stays white.
    EXPECT_EQ(c.CountNot(1, 2, 6, 3, kBlack), 0);
    EXPECT_EQ(c.at(6, 2), kWhite);
    // The position is packed with x in the low word and y in the high word. LineTo moves it to the
    // end point although that pixel is not drawn.
    EXPECT_EQ(GetCurrentPosition(c.dc), static_cast<DWORD>(MAKELONG(6, 2)));
    // MoveTo returns the position it replaces, here the one LineTo left behind.
    EXPECT_EQ(MoveTo(c.dc, 0, 0), static_cast<DWORD>(MAKELONG(6, 2)));
    LineTo(c.dc, 20, 20);  // clipped, no crash
    EXPECT_EQ(c.at(9, 9), kBlack);
    POINT p[2] = {{3, 4}, {-5, 7}};
    EXPECT_TRUE(LPtoDP(c.dc, p, 2));
    EXPECT_EQ(p[0].x, 3);
    EXPECT_EQ(p[1].y, 7);
}

TEST(GdiRects, Helpers) {
    RECT a{0, 0, 10, 10}, b{5, 5, 15, 15}, out{1, 1, 1, 1};
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    // The cast binds the temporary to a const reference so that its address can be taken; it lives
    // until the end of the full expression, long enough for the call.
    EXPECT_TRUE(EqualRect(&out, &(const RECT&)RECT{5, 5, 10, 10}));
    RECT far{20, 20, 30, 30};
    // Without an overlap the output is emptied as well, so the previous intersection must not
    // survive in it.
    EXPECT_FALSE(IntersectRect(&out, &a, &far));
    EXPECT_TRUE(IsRectEmpty(&out));
    EXPECT_TRUE(UnionRect(&out, &a, &far));
    // The union is the bounding box, so it also takes in the gap between the two rectangles.
    EXPECT_TRUE(EqualRect(&out, &(const RECT&)RECT{0, 0, 30, 30}));
    RECT empty{3, 3, 3, 9};
    EXPECT_TRUE(UnionRect(&out, &empty, &b));  // an empty rectangle adds nothing
    EXPECT_TRUE(EqualRect(&out, &b));
    // Left and top edges belong to the rectangle, right and bottom edges do not: (9, 9) is in,
    // (10, 5) and (5, 10) are out.
    struct PtCase {
        POINT p;
        bool in;
    } pts[] = {{{0, 0}, true}, {{9, 9}, true}, {{10, 5}, false}, {{5, 10}, false}, {{-1, 0}, false}};
    for (const PtCase& k : pts) EXPECT_EQ(PtInRect(&a, k.p) != 0, k.in) << k.p.x << "," << k.p.y;
    RECT r;
    SetRect(&r, 1, 2, 3, 4);
    OffsetRect(&r, 10, 20);
    EXPECT_TRUE(EqualRect(&r, &(const RECT&)RECT{11, 22, 13, 24}));
    // Each edge moves outwards: left 11 - 1, top 22 - 2, right 13 + 1, bottom 24 + 2.
    InflateRect(&r, 1, 2);
    EXPECT_TRUE(EqualRect(&r, &(const RECT&)RECT{10, 20, 14, 26}));
    SetRectEmpty(&r);
    EXPECT_TRUE(IsRectEmpty(&r));
}

}  // namespace
}  // namespace gditest
