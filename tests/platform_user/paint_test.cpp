// Update regions and WM_PAINT, erasing with the class brush, exposes, and presentation.
#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

class PaintTest : public UserTest {
protected:
    int PaintsOf(HWND w) {
        int n = 0;
        for (const Logged& l : Log()) n += l.wnd == w && l.msg == WM_PAINT;
        return n;
    }
};

TEST_F(PaintTest, PaintOnlyForInvalidWindowsAndBeginPaintValidates) {
    HWND w = TopLevel(100, 80);
    ShowWindow(w, SW_SHOW);
    headless::Pump();
    EXPECT_EQ(PaintsOf(w), 1);  // shown: invalid once, validated by DefWindowProc's BeginPaint
    Log().clear();
    headless::Pump();
    EXPECT_EQ(PaintsOf(w), 0);

    RECT part{10, 10, 20, 20};
    InvalidateRect(w, &part, FALSE);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_TRUE(EqualRect(&update, &part));
    PAINTSTRUCT ps{};
    Handlers()[WM_PAINT] = [&](HWND wnd, UINT, WPARAM, LPARAM, LRESULT* r) {
        BeginPaint(wnd, &ps);
        EndPaint(wnd, &ps);
        *r = 0;
        return true;
    };
    headless::Pump();
    EXPECT_EQ(PaintsOf(w), 1);
    EXPECT_TRUE(EqualRect(&ps.rcPaint, &part));
    EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));
}

TEST_F(PaintTest, ValidateCancelsAPendingPaint) {
    HWND w = TopLevel(100, 80);
    ShowWindow(w, SW_SHOW);
    headless::Pump();
    struct Case {
        const char* what;
        std::function<void()> validate;
        int paints;
    };
    const Case cases[] = {
        {"ValidateRgn(0)", [&] { ValidateRgn(w, 0); }, 0},
        {"ValidateRect(null)", [&] { ValidateRect(w, nullptr); }, 0},
        {"ValidateRect covering", [&] { RECT r{0, 0, 100, 80}; ValidateRect(w, &r); }, 0},
        {"ValidateRect of a part", [&] { RECT r{0, 0, 5, 5}; ValidateRect(w, &r); }, 1},
    };
    for (const Case& c : cases) {
        InvalidateRect(w, nullptr, TRUE);
        c.validate();
        Log().clear();
        headless::Pump();
        EXPECT_EQ(PaintsOf(w), c.paints) << c.what;
    }
}

TEST_F(PaintTest, EraseFillsTheClassBrush) {
    HWND w = TopLevel(60, 40);
    HWND c = Child(w, 5, 5, 20, 20, WS_CHILD | WS_VISIBLE, 2, "RecDblClass");  // light grey class
    ShowWindow(w, SW_SHOW);
    headless::Pump();
    EXPECT_EQ(headless::ClientSurface(w)->at(1, 1), 0xFFFFFFu);
    EXPECT_EQ(headless::ClientSurface(c)->at(1, 1), 0xC0C0C0u);

    // Without the erase flag the pixels stay as drawn.
    HDC dc = GetDC(w);
    RECT all{0, 0, 60, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(w, dc);
    InvalidateRect(w, nullptr, FALSE);
    headless::Pump();
    EXPECT_EQ(headless::ClientSurface(w)->at(1, 1), 0x000000u);
    InvalidateRect(w, nullptr, TRUE);
    headless::Pump();
    EXPECT_EQ(headless::ClientSurface(w)->at(1, 1), 0xFFFFFFu);
}

TEST_F(PaintTest, ExposeRepresentsWithoutPainting) {
    HWND w = TopLevel(50, 50);
    ShowWindow(w, SW_SHOW);
    headless::Pump();
    const int before = headless::PresentCount(w);
    Log().clear();
    headless::Expose(w);
    headless::Pump();
    EXPECT_EQ(PaintsOf(w), 0);
    EXPECT_EQ(MessagesFor(w).size(), 0u);
    EXPECT_EQ(headless::PresentCount(w), before + 1);
}

TEST_F(PaintTest, ResizeInvalidatesAndUpdateWindowPaintsAtOnce) {
    HWND w = TopLevel(50, 50);
    ShowWindow(w, SW_SHOW);
    headless::Pump();
    Log().clear();
    MoveWindow(w, 0, 0, 70, 60, TRUE);
    EXPECT_EQ(PaintsOf(w), 0);
    UpdateWindow(w);
    EXPECT_EQ(PaintsOf(w), 1);
    Log().clear();
    UpdateWindow(w);  // nothing invalid: nothing sent
    EXPECT_EQ(PaintsOf(w), 0);
}

TEST_F(PaintTest, HiddenAndMinimizedWindowsAreNotPainted) {
    HWND w = TopLevel(50, 50);
    HWND hiddenChild = Child(w, 0, 0, 10, 10, WS_CHILD);
    InvalidateRect(hiddenChild, nullptr, TRUE);
    headless::Pump();
    EXPECT_EQ(PaintsOf(w), 0);
    EXPECT_EQ(PaintsOf(hiddenChild), 0);
    ShowWindow(w, SW_SHOW);
    headless::Minimize(w);
    Log().clear();
    headless::Pump();
    EXPECT_EQ(PaintsOf(w), 0);
    headless::Restore(w);
    headless::Pump();
    EXPECT_EQ(PaintsOf(w), 1);
}

}  // namespace
}  // namespace usertest
