// Scaled windows and what a present updates: the display shows every pixel as a square of the
// scale factor's side while the system's coordinates stay unscaled, and only the changed parts
// of an image are handed on.
#include <cmath>
#include <cstdlib>

#include "platform/display/damage.h"
#include "platform/display/scale.h"
#include "platform/user/nonclient.h"
#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

using plat::display::Box;

class ScaleTest : public UserTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        UserTest::SetUp();
        headless::SetScale(GetParam());
    }
    void TearDown() override {
        UserTest::TearDown();
        headless::SetScale(1);
    }
};

TEST_P(ScaleTest, EveryPixelOfAGlyphIsASquareOfTheFactor) {
    const int f = GetParam();
    HWND top = TopLevel(200, 120);
    ShowWindow(top, SW_SHOW);
    headless::Pump();
    ASSERT_EQ(headless::Scale(top), f);
    HDC dc = GetDC(top);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TextOut(dc, 7, 5, "Wg", 2);
    ReleaseDC(top, dc);
    headless::Pump();

    const plat::Surface image = headless::Compose(top);
    const plat::Surface* shown = headless::PresentedImage(top);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->width, image.width * f);
    ASSERT_EQ(shown->height, image.height * f);
    // Ink: every pixel the text touched (the system font is smoothed: grey as well as black).
    int mismatches = 0, ink = 0, scaledInk = 0;
    for (int y = 0; y < shown->height; ++y)
        for (int x = 0; x < shown->width; ++x) mismatches += shown->at(x, y) != image.at(x / f, y / f);
    const POINT origin = plat::nc::ClientToImage(top, POINT{0, 0});
    for (int y = origin.y; y < origin.y + 30; ++y)
        for (int x = origin.x; x < origin.x + 40; ++x) ink += image.at(x, y) != 0xFFFFFF;
    for (int y = origin.y * f; y < (origin.y + 30) * f; ++y)
        for (int x = origin.x * f; x < (origin.x + 40) * f; ++x) scaledInk += shown->at(x, y) != 0xFFFFFF;
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(ink, 10) << "the glyphs drew nothing";
    EXPECT_EQ(scaledInk, ink * f * f);
}

TEST_P(ScaleTest, ANativeClickLandsOnTheUnscaledPixelItIsPartOf) {
    const int f = GetParam();
    HWND top = TopLevel(200, 150);
    HWND child = Child(top, 40, 30, 60, 50);
    ShowWindow(top, SW_SHOW);
    headless::Pump();
    struct Case {
        HWND wnd;  // where the click must land
        int x, y;  // in its client coordinates
    };
    const Case cases[] = {{top, 0, 0}, {top, 39, 29}, {child, 0, 0}, {child, 17, 9}, {child, 59, 49}};
    for (const Case& c : cases) {
        const POINT p = plat::nc::ClientToImage(c.wnd, POINT{static_cast<int16_t>(c.x), static_cast<int16_t>(c.y)});
        // Every native pixel of the image pixel's square is the same place.
        for (int dx : {0, f - 1}) {
            Log().clear();
            headless::NativeMouse(top, p.x * f + dx, p.y * f + (f - 1 - dx), true);
            headless::NativeMouse(top, p.x * f + dx, p.y * f + (f - 1 - dx), false);
            headless::Pump();
            std::vector<Logged> downs;
            for (const Logged& l : Log())
                if (l.msg == WM_LBUTTONDOWN) downs.push_back(l);
            ASSERT_EQ(downs.size(), 1u) << c.x << "," << c.y;
            EXPECT_EQ(downs[0].wnd, c.wnd) << c.x << "," << c.y;
            EXPECT_EQ(static_cast<int16_t>(LOWORD(downs[0].lParam)), c.x);
            EXPECT_EQ(static_cast<int16_t>(HIWORD(downs[0].lParam)), c.y);
        }
    }
}

TEST_P(ScaleTest, ANativeResizeIsSeenUnscaled) {
    const int f = GetParam();
    HWND top = TopLevel(200, 150);
    ShowWindow(top, SW_SHOW);
    headless::Pump();
    headless::Resize(top, 321, 247);  // given unscaled; the display reports it scaled
    headless::Pump();
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.right - r.left, 321);
    EXPECT_EQ(r.bottom - r.top, 247);
    EXPECT_EQ(headless::PresentedImage(top)->width, 321 * f);
}

INSTANTIATE_TEST_SUITE_P(Factors, ScaleTest, ::testing::Values(2, 3));

TEST(ScaleChoice, FromTheDisplaysResolutionAndFromVorkScale) {
    const struct {
        double dpi;
        int factor;
    } dpis[] = {{0, 1}, {-5, 1}, {NAN, 1}, {72, 1}, {96, 1}, {143, 1}, {144, 2}, {192, 2}, {240, 3}, {288, 3}, {600, 3}};
    for (const auto& c : dpis) EXPECT_EQ(plat::display::ScaleForDpi(c.dpi), c.factor) << c.dpi;

    const struct {
        const char* value;
        int factor;
    } envs[] = {{"", 1}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 1}, {"0", 1}, {"2x", 1}, {"1.5", 1}};
    for (const auto& c : envs) {
        setenv("VORK_SCALE", c.value, 1);
        EXPECT_EQ(plat::display::ScaleFromEnvironment(1), c.factor) << '"' << c.value << '"';
    }
    unsetenv("VORK_SCALE");
    EXPECT_EQ(plat::display::ScaleFromEnvironment(2), 2);
}

// An image of `width` x `height` white pixels with black ones at `marks`.
plat::Surface Picture(int width, int height, const std::vector<std::pair<int, int>>& marks = {}) {
    plat::Surface s;
    s.resize(width, height);
    for (auto [x, y] : marks) s.row(y)[x] = 0;
    return s;
}

bool Same(const Box& a, const Box& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

TEST(PresentDamage, OnlyTheChangedBandsAreHandedOn) {
    std::vector<std::pair<int, int>> stripes;
    for (int y = 0; y < 40; y += 2) stripes.push_back({3, y});
    const struct {
        const char* name;
        plat::Surface next;
        std::vector<Box> want;
    } cases[] = {
        {"nothing changed", Picture(50, 40), {}},
        {"a caret bar", Picture(50, 40, {{9, 4}, {9, 5}, {9, 6}}), {{9, 4, 1, 3}}},
        {"two bands", Picture(50, 40, {{2, 1}, {40, 2}, {5, 30}}), {{2, 1, 39, 2}, {5, 30, 1, 1}}},
        {"the edges", Picture(50, 40, {{0, 0}, {49, 39}}), {{0, 0, 1, 1}, {49, 39, 1, 1}}},
        {"many bands: their bounding box", Picture(50, 40, stripes), {{3, 0, 1, 39}}},
        {"a new size: everything", Picture(51, 40), {{0, 0, 51, 40}}},
    };
    for (const auto& c : cases) {
        plat::Surface shown = Picture(50, 40);
        const std::vector<Box> got = plat::display::UpdateShown(shown, c.next);
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(Same(got[i], c.want[i]))
                << c.name << " #" << i << ": " << got[i].x << "," << got[i].y << " " << got[i].w << "x" << got[i].h;
        // What is kept as shown is the new image, whatever was handed on.
        int differ = 0;
        for (int y = 0; y < c.next.height; ++y)
            for (int x = 0; x < c.next.width; ++x) differ += shown.at(x, y) != c.next.at(x, y);
        EXPECT_EQ(differ, 0) << c.name;
    }
}

TEST(PresentDamage, AWindowsOwnPixelsAreComparedAsTheyShowTheImage) {
    // The window surface holds the last image scaled, with alpha bits set: the next image is
    // compared with the top-left pixel of each square, the alpha bits not counted.
    const struct {
        const char* name;
        int scale;
        uint32_t alpha;
        plat::Surface next;
        std::vector<Box> want;
    } cases[] = {
        {"the same image", 1, 0, Picture(50, 40), {}},
        {"the same image, alpha set", 2, 0xFF000000u, Picture(50, 40), {}},
        {"a caret bar at scale 2", 2, 0xFF000000u, Picture(50, 40, {{9, 4}, {9, 5}, {9, 6}}), {{9, 4, 1, 3}}},
        {"two bands at scale 3", 3, 0, Picture(50, 40, {{2, 1}, {40, 2}, {5, 30}}), {{2, 1, 39, 2}, {5, 30, 1, 1}}},
        {"the edges", 1, 0xFF000000u, Picture(50, 40, {{0, 0}, {49, 39}}), {{0, 0, 1, 1}, {49, 39, 1, 1}}},
    };
    for (const auto& c : cases) {
        const plat::Surface before = Picture(50, 40);
        const size_t pitch = static_cast<size_t>(50 * c.scale + 7);  // rows may be padded
        std::vector<uint32_t> window(pitch * static_cast<size_t>(40 * c.scale), 0x123456u);
        plat::display::Replicate(before, Box{0, 0, 50, 40}, c.scale, window.data(), pitch, c.alpha);
        const plat::display::ShownPixels shown{window.data(), pitch, c.scale, c.alpha};
        const std::vector<Box> got = plat::display::ChangedBoxes(c.next, shown);
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(Same(got[i], c.want[i]))
                << c.name << " #" << i << ": " << got[i].x << "," << got[i].y << " " << got[i].w << "x" << got[i].h;
    }
}

TEST(PresentDamage, RowsAreReadThroughTheRowTable) {
    // After a scroll the rows of an image are out of order: the comparison follows the table.
    plat::Surface shown = Picture(8, 4, {{1, 0}});
    plat::Surface next = Picture(8, 4, {{1, 0}});
    std::swap(next.rows[0], next.rows[3]);  // row 3 now shows the mark, row 0 is blank
    const std::vector<Box> got = plat::display::UpdateShown(shown, next);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(Same(got[0], Box{1, 0, 1, 1}));
    EXPECT_TRUE(Same(got[1], Box{1, 3, 1, 1}));
    EXPECT_EQ(shown.at(1, 3), 0u);
    EXPECT_EQ(shown.at(1, 0), 0xFFFFFFu);
}

}  // namespace
}  // namespace usertest
