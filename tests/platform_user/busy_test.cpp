// The windows while a console command keeps the program's thread: one key is one keystroke for
// the command, the stop keys and a close request a stop during a stoppable run, and serving
// answers sizes, exposures, the scroll bar and the wheel while other input waits for the loop.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/rtl.h"
#include "platform/user/nonclient.h"
#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

class BusyTest : public UserTest {
protected:
    void TearDown() override {
        while (rtl::stoppable()) rtl::setStoppable(false);
        rtl::clearStop();
        UserTest::TearDown();
    }
    // A focused window for the keys, painted and with nothing queued.
    HWND Focused() {
        HWND top = TopLevel(120, 90);
        ShowWindow(top, SW_SHOW);
        SetFocus(top);
        headless::Pump();
        Log().clear();
        return top;
    }
    // Reads keys as a pager does, one getch for each hit, until none is left; what it read.
    static std::vector<int> PagerReads(const rtl::KeySource* keys) {
        std::vector<int> read;
        while (keys->kbhit() && read.size() < 16) read.push_back(keys->getch());
        return read;
    }
};

TEST_F(BusyTest, EveryKeyIsOneKeystrokeAndModifiersAloneAreNone) {
    Focused();
    const rtl::KeySource* keys = plat::WindowKeySource();
    struct Case {
        unsigned vk;
        int mods;
        int text;
        std::vector<int> read;
    };
    const Case cases[] = {
        {VK_DOWN, 0, 0, {0}},
        {VK_F1, 0, 0, {0}},
        {VK_F1 + 4, 0, 0, {0}},  // F5
        {VK_F10, 0, 0, {0}},
        {'Q', 0, 'q', {'q'}},
        {'Q', headless::MOD_SHIFT, 'Q', {'Q'}},
        {VK_RETURN, 0, 0, {13}},
        {VK_PAUSE, 0, 0, {0}},  // no character and no extended code: a keystroke at its release
        {VK_SHIFT, headless::MOD_SHIFT, 0, {}},
        {VK_CONTROL, headless::MOD_CTRL, 0, {}},
        {VK_MENU, headless::MOD_ALT, 0, {}},
    };
    for (const Case& c : cases) {
        headless::KeyPress(c.vk, c.mods, c.text);
        EXPECT_EQ(PagerReads(keys), c.read) << c.vk;
    }
    // What an input method composes is no keystroke; what it commits is one a character (after
    // an Enter too), a character past Windows-1252 as one without a character.
    headless::Compose("\xED\x95\x9C", 0, 1);
    EXPECT_EQ(PagerReads(keys), std::vector<int>{});
    headless::KeyPress(VK_RETURN);
    headless::TypeUtf8("q\xC3\xA9\xED\x95\x9C");  // q é 한
    EXPECT_EQ(PagerReads(keys), (std::vector<int>{13, 'q', 0xE9, 0}));
    // A reader that asks for the rest of a key without a character gets its scan code.
    headless::KeyPress(VK_DOWN);
    ASSERT_TRUE(keys->kbhit());
    EXPECT_EQ(keys->getch(), 0);
    EXPECT_EQ(keys->getch(), 80);
    EXPECT_FALSE(keys->kbhit());
}

// Keys typed ahead in one burst, right after the Enter that starts a run that pages, all
// reach the run in their order, however many there are; none is left for the window or lost.
TEST_F(BusyTest, KeysTypedAheadOfARunInOneBurstAllReachIt) {
    Focused();
    const rtl::KeySource* keys = plat::WindowKeySource();
    constexpr int kBurst = 20000;
    std::vector<int> read;
    Handlers()[WM_CHAR] = [&](HWND, UINT, WPARAM wParam, LPARAM, LRESULT* result) {
        if (wParam != 13) return false;
        // A pager: one key for each page, until a key other than a space (or none comes).
        for (int idle = 0; idle < 200;) {
            if (!keys->kbhit()) {
                ++idle;
                continue;
            }
            const int k = keys->getch();
            read.push_back(k);
            if (k != ' ') break;
        }
        *result = 0;
        return true;
    };
    headless::KeyPress(VK_RETURN, 0, 13);
    for (int i = 0; i < kBurst; ++i) headless::KeyPress(VK_SPACE, 0, ' ');
    headless::KeyPress('Q', 0, 'q');
    headless::Pump();
    Handlers().erase(WM_CHAR);
    ASSERT_EQ(read.size(), static_cast<size_t>(kBurst + 1));
    EXPECT_EQ(std::count(read.begin(), read.end(), ' '), kBurst);
    EXPECT_EQ(read.back(), 'q');
    for (const Logged& m : Log()) EXPECT_FALSE(m.msg == WM_CHAR && m.wParam == ' ') << "a space went to the window";
}

TEST_F(BusyTest, StopKeysAndACloseRequestAStopOnlyDuringAStoppableRun) {
    HWND top = Focused();
    const rtl::KeySource* keys = plat::WindowKeySource();
    // Outside a run Ctrl+C is the key it always was.
    headless::KeyPress('C', headless::MOD_CTRL);
    EXPECT_EQ(PagerReads(keys), std::vector<int>{3});
    EXPECT_EQ(rtl::stopStatus(), 0);

    struct Case {
        unsigned vk;
        int mods;
    };
    const Case stops[] = {{'C', headless::MOD_CTRL}, {VK_PAUSE, headless::MOD_CTRL}, {VK_CANCEL, headless::MOD_CTRL}};
    rtl::setStoppable(true);
    for (const Case& c : stops) {
        rtl::clearStop();
        headless::KeyPress(c.vk, c.mods);
        EXPECT_TRUE(keys->kbhit()) << c.vk;
        EXPECT_EQ(keys->getch(), 27) << c.vk;
        EXPECT_EQ(rtl::stopCause(), rtl::STOP_KEY) << c.vk;
        EXPECT_EQ(rtl::stopStatus(), rtl::STOP_STATUS) << c.vk;
    }
    // A stop key ends the run: neither it nor its release is left for the window afterwards.
    rtl::clearStop();
    rtl::setStoppable(false);
    headless::Pump();
    for (const Logged& m : Log())
        EXPECT_FALSE(m.msg == WM_KEYDOWN && (m.wParam == 'C' || m.wParam == VK_PAUSE || m.wParam == VK_CANCEL))
            << Name(m.msg) << " " << m.wParam;

    // The close asks for a stop and then, once the loop runs, closes the window.
    rtl::setStoppable(true);
    headless::Close(top);
    EXPECT_TRUE(keys->kbhit());
    EXPECT_EQ(rtl::stopCause(), rtl::STOP_CLOSE);
    EXPECT_TRUE(IsWindow(top));
    rtl::setStoppable(false);
    headless::Pump();
    EXPECT_FALSE(IsWindow(top));
}

TEST_F(BusyTest, ServingAnswersSizeExposureWheelAndTheBarButKeepsOtherInput) {
    HWND top = TopLevel(200, 150);
    HWND pane = Child(top, 0, 0, 150, 100, WS_CHILD | WS_VISIBLE | WS_VSCROLL, 7);
    ShowWindow(top, SW_SHOW);
    SetFocus(pane);
    headless::Pump();
    Log().clear();
    const int presents = headless::PresentCount(top);

    headless::KeyPress('Q', 0, 'q');
    headless::MouseDown(pane, 10, 10);
    headless::MouseUp(pane, 10, 10);
    headless::Wheel(pane, 10, 10, -1);
    headless::Resize(top, 260, 180);
    headless::Expose(top);
    RECT bar;
    ASSERT_TRUE(plat::nc::PartRect(pane, plat::nc::PART_VSCROLL, &bar));
    // A click on the bar's down arrow, in the pane's client coordinates (the bar lies right of it).
    RECT client;
    GetClientRect(pane, &client);
    headless::MouseDown(pane, client.right + 2, 2);
    headless::MouseUp(pane, client.right + 2, 2);

    plat::ServeWindows(false);
    const std::vector<UINT> ignore = {WM_ERASEBKGND, WM_NCPAINT, WM_GETTEXT};
    std::vector<UINT> served = MessagesFor(pane, ignore);
    // The wheel's three lines and its end, the arrow's line and its end; the size came, and
    // the paint it made.
    EXPECT_EQ(std::count(served.begin(), served.end(), WM_VSCROLL), 6);
    std::vector<UINT> topServed = MessagesFor(top, ignore);
    EXPECT_NE(std::find(topServed.begin(), topServed.end(), WM_SIZE), topServed.end());
    EXPECT_NE(std::find(topServed.begin(), topServed.end(), WM_PAINT), topServed.end());
    EXPECT_GT(headless::PresentCount(top), presents);
    for (UINT m : served) EXPECT_NE(m, WM_LBUTTONDOWN);
    for (UINT m : served) EXPECT_NE(m, WM_KEYDOWN);

    // The key and the clicks in the client area wait for the loop, in their order.
    Log().clear();
    headless::Pump();
    std::vector<UINT> later = MessagesFor(pane, {WM_ERASEBKGND, WM_NCPAINT, WM_GETTEXT, WM_PAINT, WM_KEYUP, WM_VSCROLL});
    EXPECT_EQ(later, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

// A size whose repaint takes long presents meanwhile, and the display's events that came in the
// while join the backlog that the serving is going through: none is lost, and each comes once.
TEST_F(BusyTest, EventsThatComeWhileASizeIsServedJoinTheBacklogInTheirOrder) {
    HWND top = Focused();
    constexpr int kKeys = 3000;
    bool sent = false;
    Handlers()[WM_SIZE] = [&](HWND, UINT, WPARAM, LPARAM, LRESULT*) {
        if (sent) return false;
        sent = true;
        for (int i = 0; i < kKeys; ++i) headless::KeyPress('Q', 0, 'q');
        // Drawing for longer than the presents' interval: the draw presents and polls.
        for (int i = 0; i < 4; ++i) {
            const HDC dc = GetDC(top);
            TextOut(dc, 0, 0, "x", 1);
            ReleaseDC(top, dc);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    headless::Resize(top, 260, 180);
    plat::ServeWindows(false);
    EXPECT_TRUE(sent);
    Log().clear();
    headless::Pump();
    const std::vector<UINT> later = MessagesFor(top, {WM_ERASEBKGND, WM_NCPAINT, WM_GETTEXT, WM_PAINT, WM_KEYDOWN, WM_KEYUP});
    EXPECT_EQ(later, std::vector<UINT>(kKeys, WM_CHAR));
}

}  // namespace
}  // namespace usertest
