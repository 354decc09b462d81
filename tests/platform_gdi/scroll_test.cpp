// Scrolling surface pixels: whole-row moves rotate the row table, others move pixels; the
// uncovered bands are reported.
#include <algorithm>

#include "gdi_fixture.h"
#include "platform/gdi/gdi_internal.h"

namespace gditest {
namespace {

TEST(GdiScroll, WholeWidthMovesRowEntriesNotPixels) {
    struct Case {
        int dy;
        RECT area;
        RECT band;
    } cases[] = {
        {-16, {0, 0, 50, 40}, {0, 24, 50, 40}},  // one line up, whole surface
        {16, {0, 0, 50, 40}, {0, 0, 50, 16}},    // one line down
        {16, {0, 0, 50, 32}, {0, 0, 50, 16}},    // down within a clip of whole rows
        {-3, {0, 10, 50, 20}, {0, 17, 50, 20}},  // a band of rows in the middle
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dy);
        plat::Surface s;
        Build(s, 50, 40, 0);
        Stamp(s);
        const std::vector<uint32_t> storage = s.pixels;
        std::vector<uint32_t*> rowsBefore = s.rows;
        RECT bands[2];
        int count = -1;
        plat::gdi::ScrollSurface(s, 0, k.dy, k.area, bands, &count);
        EXPECT_EQ(s.pixels, storage);  // no pixel was copied
        // Rows inside the area show the rows dy away; outside it nothing moved.
        for (int y = 0; y < 40; ++y) {
            bool inArea = y >= k.area.top && y < k.area.bottom;
            bool uncovered = y >= k.band.top && y < k.band.bottom;
            if (!inArea) {
                EXPECT_EQ(s.rows[static_cast<size_t>(y)], rowsBefore[static_cast<size_t>(y)]) << y;
            } else if (!uncovered) {
                EXPECT_EQ(s.rows[static_cast<size_t>(y)], rowsBefore[static_cast<size_t>(y - k.dy)]) << y;
                EXPECT_EQ(s.at(7, y), StampOf(7, y - k.dy));
            }
        }
        ASSERT_EQ(count, 1);
        EXPECT_TRUE(EqualRect(&bands[0], &k.band));
    }
}

TEST(GdiScroll, PartialRectanglesMovePixels) {
    struct Case {
        int dx, dy;
        RECT area;
        int bands;
    } cases[] = {{0, -4, {5, 5, 30, 30}, 1}, {0, 4, {5, 5, 30, 30}, 1}, {3, 0, {0, 0, 50, 40}, 1},
                 {-3, 2, {10, 0, 40, 40}, 2}, {0, -100, {0, 0, 50, 40}, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.dx << "," << k.dy);
        plat::Surface s;
        Build(s, 50, 40, 0);
        Stamp(s);
        RECT bands[2];
        int count = 0;
        plat::gdi::ScrollSurface(s, k.dx, k.dy, k.area, bands, &count);
        EXPECT_EQ(count, k.bands);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x) {
                POINT p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
                bool inArea = PtInRect(&k.area, p);
                bool uncovered = false;
                for (int i = 0; i < count; ++i) uncovered = uncovered || PtInRect(&bands[i], p);
                if (!inArea) {
                    ASSERT_EQ(s.at(x, y), StampOf(x, y)) << x << "," << y;
                } else if (!uncovered) {
                    ASSERT_EQ(s.at(x, y), StampOf(x - k.dx, y - k.dy)) << x << "," << y;
                }
            }
    }
}

}  // namespace
}  // namespace gditest

namespace gditest {
namespace {

TEST(SurfaceCopy, ACopyKeepsTheRowOrderInPixelsOfItsOwn) {
    // After a scroll the row table is out of order: a copy shows the same rows, and nothing
    // done to the original afterwards reaches it.
    plat::Surface original;
    original.resize(3, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) original.row(y)[x] = static_cast<uint32_t>(10 * y + x);
    std::rotate(original.rows.begin(), original.rows.begin() + 1, original.rows.end());  // up a row
    plat::Surface copy = original;
    plat::Surface assigned;
    assigned = original;
    original.resize(3, 4, 0xABCDEF);
    for (const plat::Surface* s : {&copy, &assigned})
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(s->at(x, y), static_cast<uint32_t>(10 * ((y + 1) % 4) + x)) << x << "," << y;
}

}  // namespace
}  // namespace gditest
