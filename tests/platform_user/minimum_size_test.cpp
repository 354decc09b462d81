// The smallest size a top-level window's procedure sets in WM_GETMINMAXINFO reaches its native
// window, and the window system keeps to it.
#include "tests/platform_user/user_fixture.h"

#include <utility>

namespace usertest {
namespace {

class MinimumSizeTest : public UserTest {
protected:
    using Size = std::pair<int, int>;  // width, height
    // The smallest size the native window keeps to.
    static Size NativeMinimum(HWND w) {
        int width = -1, height = -1;
        headless::MinimumSize(w, &width, &height);
        return {width, height};
    }
    // The window's size after the user resized it to width x height.
    static Size SizeAfterResize(HWND w, int width, int height) {
        headless::Resize(w, width, height);
        headless::Pump();
        RECT r;
        GetWindowRect(w, &r);
        return {r.right - r.left, r.bottom - r.top};
    }
};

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
    EXPECT_EQ(NativeMinimum(w), (Size{220, 150}));
    EXPECT_EQ(SizeAfterResize(w, 100, 400), (Size{220, 400}));
}

TEST_F(MinimumSizeTest, WithoutOneAnySizeGoes) {
    HWND w = TopLevel(300, 200);
    EXPECT_EQ(NativeMinimum(w), (Size{0, 0}));
    EXPECT_EQ(SizeAfterResize(w, 40, 30), (Size{40, 30}));
}

}  // namespace
}  // namespace usertest
