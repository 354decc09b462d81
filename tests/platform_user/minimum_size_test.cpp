// The smallest size a top-level window's procedure sets in WM_GETMINMAXINFO reaches its native
// window, and the window system keeps to it.
#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

class MinimumSizeTest : public UserTest {};

TEST_F(MinimumSizeTest, TheProceduresSmallestSizeReachesTheNativeWindow) {
    Handlers()[WM_GETMINMAXINFO] = [](HWND, UINT, WPARAM, LPARAM lParam, LRESULT* r) {
        auto* info = static_cast<MINMAXINFO*>(plat::ParamToPointer(lParam));
        info->ptMinTrackSize.x = 220;
        info->ptMinTrackSize.y = 150;
        *r = 0;
        return true;
    };
    HWND w = TopLevel(300, 200);
    ASSERT_NE(w, 0);
    int width = 0, height = 0;
    headless::MinimumSize(w, &width, &height);
    EXPECT_EQ(width, 220);
    EXPECT_EQ(height, 150);
    headless::Resize(w, 100, 400);
    headless::Pump();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 220);
    EXPECT_EQ(r.bottom - r.top, 400);
}

TEST_F(MinimumSizeTest, WithoutOneAnySizeGoes) {
    HWND w = TopLevel(300, 200);
    int width = -1, height = -1;
    headless::MinimumSize(w, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    headless::Resize(w, 40, 30);
    headless::Pump();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 40);
    EXPECT_EQ(r.bottom - r.top, 30);
}

}  // namespace
}  // namespace usertest
