// Update regions and WM_PAINT, erasing with the class brush, exposes, and presentation.
#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

using Order = std::vector<UINT>;

// Makes parts of windows invalid by request, scrolling, resizing or showing, and checks what is
// left to paint, which WM_PAINT messages follow and which pixels result. The pending area is read
// with GetUpdateRect, paints are counted from the log, and colours come from the client surfaces.
// WM_PAINT is not posted but arises from a pending area when the queue is pumped or UpdateWindow
// is called. The order is therefore to set up the area, clear the log, pump, then count.
class PaintTest : public UserTest {
protected:
    // Each comparison adds 1 or 0. Only the given window counts, so paints of its children do not
    // disturb the number.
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
    // Passing FALSE asks for no erase, and reading the area does not validate it, so it is still
    // pending for the pump below.
    EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_TRUE(EqualRect(&update, &part));
    // Lives outside the handler, which captures it by reference, so that rcPaint can be checked
    // once the paint is over.
    PAINTSTRUCT ps{};
    Handlers()[WM_PAINT] = [&](HWND wnd, UINT, WPARAM, LPARAM, LRESULT* r) {
        // BeginPaint is what validates the area; a handler without it would leave the window due
        // for painting again.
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
        // The whole client is made invalid anew for each case, so none depends on what the one
        // before left. Validating only the 5 x 5 corner leaves an area, hence one paint.
        InvalidateRect(w, nullptr, TRUE);
        c.validate();
        Log().clear();
        headless::Pump();
        EXPECT_EQ(PaintsOf(w), c.paints) << c.what;
    }
}

// The update area is one rectangle: validating part of it leaves the rest pending, shrunk
// where the rest is a rectangle, and whole where the rest is not one.
TEST_F(PaintTest, ValidatingPartLeavesTheRest) {
    // The window is not shown and the queue is not pumped, so no WM_PAINT can use up the area
    // between the calls.
    HWND w = TopLevel(100, 80, WS_POPUP);
    // The area shrinks only if the validated part spans it fully in one direction and reaches an
    // edge: {10, 10, 50, 50} less {0, 0, 60, 30} leaves {10, 30, 50, 50}. A corner or a middle
    // band leaves it whole.
    struct Case {
        const char* what;
        RECT pending, validated;
        bool left;
        RECT rest;
    } cases[] = {
        {"top band", {0, 0, 100, 80}, {0, 0, 100, 30}, true, {0, 30, 100, 80}},
        {"bottom band reaching outside", {0, 0, 100, 80}, {-5, 50, 105, 90}, true, {0, 0, 100, 50}},
        {"left band", {0, 0, 100, 80}, {0, 0, 40, 80}, true, {40, 0, 100, 80}},
        {"right band", {0, 0, 100, 80}, {60, -10, 100, 80}, true, {0, 0, 60, 80}},
        {"band over part of it", {10, 10, 50, 50}, {0, 0, 60, 30}, true, {10, 30, 50, 50}},
        {"corner: the rest is no rectangle", {0, 0, 100, 80}, {0, 0, 5, 5}, true, {0, 0, 100, 80}},
        {"middle band: two pieces", {0, 0, 100, 80}, {0, 30, 100, 40}, true, {0, 0, 100, 80}},
        {"beside it", {10, 10, 20, 20}, {30, 30, 40, 40}, true, {10, 10, 20, 20}},
        {"covering", {10, 10, 20, 20}, {0, 0, 20, 30}, false, {}},
        {"empty", {10, 10, 20, 20}, {15, 15, 15, 30}, true, {10, 10, 20, 20}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Clears what the previous case left; InvalidateRect adds to a pending area and would
        // otherwise join the two.
        ValidateRect(w, nullptr);
        InvalidateRect(w, &k.pending, TRUE);
        ValidateRect(w, &k.validated);
        // Starts with values no case expects, so the covering case shows that GetUpdateRect writes
        // zeros when nothing is pending.
        RECT update{1, 1, 1, 1};
        EXPECT_EQ(GetUpdateRect(w, &update, FALSE), k.left ? TRUE : FALSE);
        EXPECT_TRUE(EqualRect(&update, &k.rest))
            << update.left << "," << update.top << "," << update.right << "," << update.bottom;
    }
}

// ScrollWindow over the whole client carries the pending update area and the child windows
// with the pixels; with a clip rectangle both stay where they are.
TEST_F(PaintTest, ScrollingTheWholeClientMovesTheUpdateAreaAndChildren) {
    HWND w = TopLevel(120, 100, WS_POPUP);
    // For "down", {10, 20, 50, 40} moves to {10, 50, 50, 70}, the uncovered band is {0, 0, 120,
    // 30}, and the rectangle around both is {0, 0, 120, 70}. An area moved wholly outside the
    // client drops out and leaves just the band.
    struct Case {
        const char* what;
        RECT pending;
        int dx, dy;
        RECT update;  // afterwards: the moved area with the uncovered band
    } cases[] = {
        {"down", {10, 20, 50, 40}, 0, 30, {0, 0, 120, 70}},
        {"up", {10, 60, 50, 80}, 0, -30, {0, 30, 120, 100}},
        {"right", {10, 20, 50, 40}, 20, 0, {0, 0, 70, 100}},
        {"down past the bottom", {0, 90, 120, 100}, 0, 30, {0, 0, 120, 30}},
        {"left past the left edge", {0, 10, 15, 20}, -20, 0, {100, 0, 120, 100}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ValidateRect(w, nullptr);
        InvalidateRect(w, &k.pending, FALSE);
        ScrollWindow(w, k.dx, k.dy, nullptr, nullptr);
        RECT update{};
        EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
        EXPECT_TRUE(EqualRect(&update, &k.update))
            << update.left << "," << update.top << "," << update.right << "," << update.bottom;
    }

    HWND child = Child(w, 10, 20, 30, 20);
    // Gives the child's rectangle relative to its parent, so the result does not depend on where
    // the parent stands on the screen.
    auto place = [&] {
        RECT r{};
        GetWindowRect(child, &r);
        RECT parent{};
        GetWindowRect(w, &parent);
        OffsetRect(&r, -parent.left, -parent.top);
        return r;
    };
    Log().clear();
    ScrollWindow(w, 5, -16, nullptr, nullptr);
    // From (10, 20) the child moves by (5, -16) to (15, 4) and keeps its 30 x 20 size. The casts
    // give the temporaries an address, valid until the end of the statement.
    EXPECT_TRUE(EqualRect(&(const RECT&)place(), &(const RECT&)RECT{15, 4, 45, 24}));
    EXPECT_EQ(MessagesFor(child), (Order{WM_MOVE}));
    RECT clip{0, 0, 120, 100};
    // Either rectangle alone is enough to keep the child in place, even though it covers the whole
    // client.
    ScrollWindow(w, 0, 16, nullptr, &clip);
    ScrollWindow(w, 0, 16, &clip, nullptr);
    EXPECT_TRUE(EqualRect(&(const RECT&)place(), &(const RECT&)RECT{15, 4, 45, 24}));
    ValidateRect(w, nullptr);
    RECT pending{10, 20, 50, 40};
    InvalidateRect(w, &pending, FALSE);
    ScrollWindow(w, 0, 30, nullptr, &clip);
    RECT update{};
    GetUpdateRect(w, &update, FALSE);
    // The old area stays at {10, 20, 50, 40} and joins the band {0, 0, 120, 30}, so the bottom is
    // 40; had it moved along, it would be 70.
    EXPECT_TRUE(EqualRect(&update, &(const RECT&)RECT{0, 0, 120, 40}));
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
    // Black differs from the white class brush, so the next two paints show whether the background
    // was erased.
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
    // Showing the window may have presented it already, so the count is compared with this value
    // and not with a fixed one.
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
    // MoveWindow only marks the window invalid; the paint waits until UpdateWindow sends it,
    // without any pump.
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
    // The queue was not pumped between showing and minimizing, so the paint is still owed. It must
    // be held back while minimized and come once after the restore.
    Log().clear();
    headless::Pump();
    EXPECT_EQ(PaintsOf(w), 0);
    headless::Restore(w);
    headless::Pump();
    EXPECT_EQ(PaintsOf(w), 1);
}

}  // namespace
}  // namespace usertest
