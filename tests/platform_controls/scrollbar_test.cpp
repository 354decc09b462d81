// The standard vertical scroll bar: its state calls, and the WM_VSCROLL messages that clicks,
// held buttons and thumb drags produce, in order.
#include "controls_fixture.h"
#include "platform/user/nonclient.h"

using namespace ctltest;

namespace {

class ScrollBarTest : public ControlsTest {
protected:
    // A host with WS_VSCROLL; the bar's x in client coordinates and the client height.
    HWND Pane() {
        const HWND h = Host(200, 216, WS_OVERLAPPEDWINDOW | WS_VSCROLL);
        RECT r;
        GetClientRect(h, &r);
        barX_ = r.right + 8;
        height_ = r.bottom;
        return h;
    }
    std::vector<std::pair<WPARAM, int>> Scrolls() const {
        std::vector<std::pair<WPARAM, int>> out;
        for (const Logged& l : Of(WM_VSCROLL)) out.emplace_back(l.wParam, LOWORD(static_cast<DWORD>(l.lParam)));
        return out;
    }
    int barX_ = 0, height_ = 0;
};

using Codes = std::vector<std::pair<WPARAM, int>>;

TEST_F(ScrollBarTest, RangeAndPositionClampAndDefaultTo0To100) {
    const HWND h = Pane();
    int lo = -1, hi = -1;
    GetScrollRange(h, SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
    struct Case { int set; int expect; } cases[] = {{40, 40}, {-5, 0}, {150, 100}, {100, 100}};
    for (const Case& c : cases) {
        SetScrollPos(h, SB_VERT, c.set, TRUE);
        EXPECT_EQ(GetScrollPos(h, SB_VERT), c.expect) << c.set;
    }
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 10, FALSE), 100);  // returns the previous position
    SetScrollRange(h, SB_VERT, 20, 32767, FALSE);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 20);  // pulled into the new range
    GetScrollRange(h, SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 20);
    EXPECT_EQ(hi, 32767);
    // A window that is gone has no bar.
    EXPECT_EQ(GetScrollPos(0x7FFF, SB_VERT), 0);
}

TEST_F(ScrollBarTest, ArrowClicksSendLineCodesThenEndScroll) {
    const HWND h = Pane();
    headless::MouseDown(h, barX_, 4);
    headless::MouseUp(h, barX_, 4);
    headless::Pump();
    headless::MouseDown(h, barX_, height_ - 4);
    headless::MouseUp(h, barX_, height_ - 4);
    headless::Pump();
    EXPECT_EQ(Scrolls(), (Codes{{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}, {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
}

TEST_F(ScrollBarTest, HeldTrackRepeatsUntilTheThumbReachesThePointer) {
    const HWND h = Pane();
    // The window moves the thumb, as a scrolling window does.
    gHook = [h](HWND wnd, UINT msg, WPARAM code, LPARAM) {
        if (wnd != h || msg != WM_VSCROLL) return false;
        if (code == SB_PAGEDOWN) SetScrollPos(h, SB_VERT, GetScrollPos(h, SB_VERT) + 10, TRUE);
        return true;
    };
    const int y = height_ / 2 + 20;  // below the middle of the track, below the thumb at 0
    headless::MouseDown(h, barX_, y);
    headless::Pump();
    ASSERT_EQ(Scrolls(), (Codes{{SB_PAGEDOWN, 0}}));
    for (int i = 0; i < 30; ++i) {  // 1.5 s of holding: far more than the thumb needs
        Sleep(50);
        headless::Pump();
    }
    const size_t held = Scrolls().size();
    EXPECT_GT(held, 3u);
    // The thumb stopped under the pointer, not at the bottom of the range.
    EXPECT_LT(GetScrollPos(h, SB_VERT), 100);
    EXPECT_GT(GetScrollPos(h, SB_VERT), 50);
    headless::MouseUp(h, barX_, y);
    headless::Pump();
    const Codes all = Scrolls();
    ASSERT_EQ(all.size(), held + 1);
    EXPECT_EQ(all.back().first, SB_ENDSCROLL);
    for (size_t i = 0; i + 1 < all.size(); ++i) EXPECT_EQ(all[i].first, SB_PAGEDOWN);
    // Released: no more repeats.
    Sleep(500);
    headless::Pump();
    EXPECT_EQ(Scrolls().size(), all.size());
}

TEST_F(ScrollBarTest, HeldArrowRepeatsAndPausesOffTheArrow) {
    const HWND h = Pane();
    headless::MouseDown(h, barX_, 4);
    headless::Pump();
    Sleep(700);
    headless::Pump();
    const size_t held = Scrolls().size();
    EXPECT_GE(held, 2u);
    headless::MouseMove(h, barX_ - 60, 4);  // off the bar, still held
    headless::Pump();
    const size_t off = Scrolls().size();
    Sleep(300);
    headless::Pump();
    EXPECT_EQ(Scrolls().size(), off);
    headless::MouseUp(h, barX_ - 60, 4);
    headless::Pump();
    const Codes all = Scrolls();
    EXPECT_EQ(all.back().first, SB_ENDSCROLL);
    for (size_t i = 0; i + 1 < all.size(); ++i) EXPECT_EQ(all[i].first, SB_LINEUP);
}

TEST_F(ScrollBarTest, ThumbDragTracksThenReportsTheFinalPosition) {
    const HWND h = Pane();
    const int thumbY = 16 + 8;  // the thumb at position 0 lies just below the up arrow
    headless::MouseDown(h, barX_, thumbY);
    headless::Pump();
    for (int dy = 20; dy <= 80; dy += 20) {
        headless::MouseMove(h, barX_, thumbY + dy);
        headless::Pump();
    }
    headless::MouseUp(h, barX_, thumbY + 80);
    headless::Pump();
    const Codes all = Scrolls();
    ASSERT_GE(all.size(), 4u);
    int last = -1;
    size_t i = 0;
    for (; i < all.size() && all[i].first == SB_THUMBTRACK; ++i) {
        EXPECT_GT(all[i].second, last);
        last = all[i].second;
    }
    EXPECT_GE(i, 3u);
    ASSERT_EQ(all.size(), i + 2);
    EXPECT_EQ(all[i], (std::pair<WPARAM, int>{SB_THUMBPOSITION, last}));
    EXPECT_EQ(all[i + 1].first, SB_ENDSCROLL);
    // The window decides where the thumb goes: it never set it, so it is still at 0.
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
    // Dragging to the very bottom reports the top of the range.
    Log().clear();
    headless::MouseDown(h, barX_, thumbY);
    headless::MouseMove(h, barX_, height_ + 50);
    headless::MouseUp(h, barX_, height_ + 50);
    headless::Pump();
    const Codes end = Scrolls();
    ASSERT_GE(end.size(), 2u);
    EXPECT_EQ(end[end.size() - 2], (std::pair<WPARAM, int>{SB_THUMBPOSITION, 100}));
}

TEST_F(ScrollBarTest, SetScrollPosMovesTheDrawnThumb) {
    const HWND h = Pane();
    auto thumbRows = [&]() {
        const plat::Surface img = headless::Compose(h);
        const POINT o = plat::nc::ClientToImage(h, POINT{0, 0});
        RECT r;
        GetClientRect(h, &r);
        // Rows where the bar shows the light top edge of a raised box, below the up arrow.
        std::vector<int> rows;
        for (int y = o.y + 17; y < o.y + r.bottom - 16; ++y)
            if (img.at(o.x + r.right + 3, y) == 0xFFFFFFu) rows.push_back(y);
        return rows;
    };
    const std::vector<int> atTop = thumbRows();
    ASSERT_FALSE(atTop.empty());
    SetScrollPos(h, SB_VERT, 100, TRUE);
    headless::Pump();
    const std::vector<int> atBottom = thumbRows();
    ASSERT_FALSE(atBottom.empty());
    EXPECT_GT(atBottom.front(), atTop.back());
}

}  // namespace
