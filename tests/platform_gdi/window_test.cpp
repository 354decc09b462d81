// Device contexts of windows and ScrollWindow on a window's client surface.
#include <climits>

#include "gdi_fixture.h"

namespace gditest {
namespace {

// Gives each test its own 120 by 100 window. If the window cannot be made, the fatal assertion in
// SetUp keeps the test body from running. The surface is looked up anew on each call and belongs
// to the window, so a reference to it must not be used after the window is destroyed.
struct WindowFixture : testing::Test {
    HWND wnd = 0;
    void SetUp() override {
        wnd = MakeWindow(120, 100);
        ASSERT_NE(wnd, 0);
    }
    void TearDown() override { DestroyWindow(wnd); }
    plat::Surface& surface() { return *plat::WindowSurface(wnd); }
};

TEST_F(WindowFixture, GetDCGivesAFreshContextOnTheClientSurface) {
    HDC dc = GetDC(wnd);
    ASSERT_NE(dc, 0);
    EXPECT_EQ(plat::DCSurface(dc), &surface());
    EXPECT_EQ(GetCurrentPosition(dc), static_cast<DWORD>(MAKELONG(0, 0)));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    SetBkColor(dc, RGB(1, 2, 3));
    MoveTo(dc, 5, 6);
    HGDIOBJ old = SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
    // SelectObject returns the object it replaces, which shows that a fresh context starts with
    // the system font.
    EXPECT_EQ(old, GetStockObject(SYSTEM_FONT));
    ReleaseDC(wnd, dc);
    // The next one starts afresh.
    dc = GetDC(wnd);
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetCurrentPosition(dc), static_cast<DWORD>(MAKELONG(0, 0)));
    // Getting the system font back here proves that the OEM font selected into the first context
    // did not carry over.
    EXPECT_EQ(SelectObject(dc, GetStockObject(SYSTEM_FONT)), GetStockObject(SYSTEM_FONT));
    ReleaseDC(wnd, dc);
    EXPECT_EQ(plat::CreateWindowDC(0), 0);
}

TEST_F(WindowFixture, ADCKeptPastItsWindowDrawsNothing) {
    // A second window is used because TearDown still destroys the fixture's own.
    HWND other = MakeWindow(40, 30);
    HDC dc = GetDC(other);
    DestroyWindow(other);
    RECT r{0, 0, 40, 30};
    EXPECT_EQ(plat::DCSurface(dc), nullptr);
    EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_FALSE(TextOut(dc, 0, 0, "gone", 4));
    EXPECT_FALSE(InvertRect(dc, &r));
    // The window is gone, so the context is destroyed directly and not through ReleaseDC, which
    // takes a window.
    plat::DestroyDC(dc);
}

TEST_F(WindowFixture, ScrollWindowOverTheWholeClientRotatesRowsAndInvalidatesTheBand) {
    plat::Surface& s = surface();
    // Column 0 of each row holds the row's number, so the content can be followed after the move.
    for (int y = 0; y < s.height; ++y) s.row(y)[0] = static_cast<uint32_t>(y);
    const std::vector<uint32_t> storage = s.pixels;
    const std::vector<uint32_t*> rows = s.rows;
    // Clears the pending update region of the new window; otherwise the update rectangle read
    // below could hold more than the uncovered band.
    ValidateRgn(wnd, 0);
    ScrollWindow(wnd, 0, -16, nullptr, nullptr);
    EXPECT_EQ(s.pixels, storage);  // no pixel copied
    for (int y = 0; y < 100 - 16; ++y) {
        // Scrolling up by 16 makes entry y point at the storage that entry y + 16 had: row 0 now
        // shows old row 16.
        ASSERT_EQ(s.rows[static_cast<size_t>(y)], rows[static_cast<size_t>(y + 16)]) << y;
        EXPECT_EQ(s.at(0, y), static_cast<uint32_t>(y + 16));
    }
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(wnd, &update, FALSE));
    // The bottom 16 rows, 100 - 16 = 84 up to 100, have nothing to move into them and must be
    // repainted.
    EXPECT_TRUE(EqualRect(&update, &(const RECT&)RECT{0, 84, 120, 100}));
}

TEST_F(WindowFixture, ScrollWindowWithAClipRectangleMovesOnlyInside) {
    plat::Surface& s = surface();
    for (int y = 0; y < s.height; ++y) s.row(y)[3] = static_cast<uint32_t>(y);
    ValidateRgn(wnd, 0);
    // Down by a line within the whole rows above 96: the partial row below stays.
    RECT clip{0, 0, 120, 96};
    ScrollWindow(wnd, 0, 16, nullptr, &clip);
    for (int y = 16; y < 96; ++y) ASSERT_EQ(s.at(3, y), static_cast<uint32_t>(y - 16)) << y;
    for (int y = 96; y < 100; ++y) EXPECT_EQ(s.at(3, y), static_cast<uint32_t>(y));
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(wnd, &update, FALSE));
    EXPECT_TRUE(EqualRect(&update, &(const RECT&)RECT{0, 0, 120, 16}));
    // A rectangle narrower than the client moves pixels, not rows.
    ValidateRgn(wnd, 0);
    // Taken after the first scroll, which may already have reordered the table; only the second
    // scroll must leave it alone.
    const std::vector<uint32_t*> rows = s.rows;
    RECT part{2, 10, 50, 60};
    ScrollWindow(wnd, 0, -5, &part, nullptr);
    EXPECT_EQ(s.rows, rows);
    // The first scroll left 25 - 16 = 9 in row 25, and this one moves row 25 up to row 20.
    EXPECT_EQ(s.at(3, 20), 25u - 16u);  // from 5 rows below
    EXPECT_EQ(s.at(3, 60), 60u - 16u);  // below the rectangle: unchanged
    EXPECT_TRUE(GetUpdateRect(wnd, &update, FALSE));
    // Moving up by 5 uncovers the last five rows of the rectangle, 55 to 59, across its own width
    // only.
    EXPECT_TRUE(EqualRect(&update, &(const RECT&)RECT{2, 55, 50, 60}));
    // A bad window handle is ignored.
    ScrollWindow(0, 0, 16, nullptr, nullptr);
}

// Distances are 16-bit values, read as their low 16 bits: the extremes of a wider int move
// what their 16-bit value moves and never overflow.
TEST_F(WindowFixture, ScrollWindowTakesSixteenBitDistances) {
    // The twin has the same size and receives the narrowed distances, so its pixels and update
    // area serve as the expected result.
    HWND other = MakeWindow(120, 100);
    struct Case {
        // As 16-bit values INT_MIN is 0, INT_MAX is -1, 3 + 0x10000 is 3 and INT_MIN + 2 is 2.
        int dx, dy;
    } cases[] = {{INT_MIN, 0},       {0, INT_MIN},      {INT_MIN, INT_MIN},      {INT_MAX, 0},
                 {0, INT_MAX},       {-32768, 0},       {0, -32768},             {3 + 0x10000, -5 - 0x10000},
                 {INT_MIN + 2, -1}};
    RECT part{10, 10, 60, 50};
    for (const RECT* rect : {static_cast<const RECT*>(nullptr), static_cast<const RECT*>(&part)})
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << k.dx << "," << k.dy << (rect ? " in a rectangle" : ""));
            // Both windows start every case with the same pixels and no pending update, so nothing
            // carries over from the case before.
            for (HWND h : {wnd, other}) {
                Stamp(*plat::WindowSurface(h));
                ValidateRgn(h, 0);
            }
            ScrollWindow(wnd, k.dx, k.dy, rect, rect);
            ScrollWindow(other, static_cast<int16_t>(k.dx), static_cast<int16_t>(k.dy), rect, rect);
            plat::Surface &a = surface(), &b = *plat::WindowSurface(other);
            // Compared through the row table, because a scroll can reorder the rows and storage
            // order then no longer matches the picture. A pixel takes 4 bytes.
            for (int y = 0; y < a.height; ++y)
                ASSERT_EQ(std::memcmp(a.row(y), b.row(y), static_cast<size_t>(a.width) * 4), 0) << y;
            RECT ua{}, ub{};
            // The return values are compared too, so both windows must also agree on whether
            // anything needs repainting.
            EXPECT_EQ(GetUpdateRect(wnd, &ua, FALSE), GetUpdateRect(other, &ub, FALSE));
            EXPECT_TRUE(EqualRect(&ua, &ub));
        }
    DestroyWindow(other);
}

}  // namespace
}  // namespace gditest
