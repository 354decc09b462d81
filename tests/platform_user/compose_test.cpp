// Composition (children over parents, clipping, non-client bands), PNG snapshots, message
// boxes and the keyboard of a running console command.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/rtl.h"
#include "platform/user/nonclient.h"
#include "platform/user/user_internal.h"
#include "tests/platform_user/user_fixture.h"

namespace usertest {
namespace {

// Drives windows through the headless back end and checks what comes out of it: composed pixels,
// PNG bytes, recorded message boxes, and the keys a console command reads. The picture tests
// follow one path: create the windows, show the top one, pump the loop, draw, then read the image
// from Compose, from PresentedImage after another pump, or from a written file. The order matters,
// since each probe expects the pixels left by the drawing before it.
class ComposeTest : public UserTest {
protected:
    // Draws at once through a window DC instead of waiting for WM_PAINT, so a test decides itself
    // what is drawn and when. Only the client area is filled; borders and the menu band keep their
    // own pixels, which the probes rely on.
    static void Paint(HWND w, COLORREF color) {
        HDC dc = GetDC(w);
        RECT r;
        GetClientRect(w, &r);
        HBRUSH b = CreateSolidBrush(color);
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(w, dc);
    }
};

TEST_F(ComposeTest, AWindowWaitingWithoutTimersGivesItsImageBack) {
    // While the loop waits with a timer running, the composed image is kept; while it waits
    // for input alone, it is given back, and the next present composes it whole again.
    HWND top = TopLevel(120, 90);
    HWND child = Child(top, 10, 10, 40, 30, WS_CHILD | WS_VISIBLE, 1);
    ShowWindow(top, SW_SHOW);
    headless::Pump();
    Paint(top, RGB(0, 128, 255));
    Paint(child, RGB(255, 255, 0));
    headless::Pump();
    // Copied by value: the first picture must outlast the later presents to be compared with the
    // last one.
    const plat::Surface shown = *headless::PresentedImage(top);
    const plat::user::Window* record = plat::user::Find(top);
    ASSERT_NE(record, nullptr);
    // The delay lets GetMessage run out of messages and start waiting before the mouse move
    // arrives from the other thread. That move ends the loop undispatched, and the join keeps the
    // thread from outliving the wait.
    auto waitForInput = [&] {
        std::thread later([top] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            headless::MouseMove(top, 5, 5);
        });
        MSG m;
        while (GetMessage(&m, 0, 0, 0) && m.message != WM_MOUSEMOVE) DispatchMessage(&m);
        later.join();
    };
    // At 60 seconds the timer does not fire during the 100 ms wait; it only has to exist.
    SetTimer(top, 9, 60000, nullptr);
    waitForInput();
    EXPECT_GT(record->image.pixels.size(), 0u) << "given back while a timer runs";
    KillTimer(top, 9);
    waitForInput();
    // Capacity, not size: a cleared vector has size 0 but may still hold its memory.
    EXPECT_EQ(record->image.pixels.capacity(), 0u) << "kept while waiting for input alone";
    // The next present: the same picture, composed anew.
    InvalidateRect(child, nullptr, FALSE);
    // Only the child is drawn again, so the parent's pixels must come from what was drawn before
    // the wait.
    Paint(child, RGB(255, 255, 0));
    headless::Pump();
    const plat::Surface* again = headless::PresentedImage(top);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->width, shown.width);
    ASSERT_EQ(again->height, shown.height);
    // Counted, so that a wrong picture gives one failure instead of up to 120 * 90 = 10800.
    int differ = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) differ += again->at(x, y) != shown.at(x, y);
    EXPECT_EQ(differ, 0);
}

TEST_F(ComposeTest, ChildrenOverParentsClippedToTheParentsClientArea) {
    HWND top = TopLevel(100, 80);
    HWND a = Child(top, 10, 10, 40, 30, WS_CHILD | WS_VISIBLE | WS_BORDER, 1);
    HWND b = Child(top, 30, 20, 40, 30, WS_CHILD | WS_VISIBLE, 2);  // created later: on top of a
    // In top's coordinates inner starts at (60, 40) and would reach (100, 80), but b ends at (70,
    // 50). So (65, 45) shows inner and (75, 55) shows the parent.
    HWND inner = Child(b, 30, 20, 40, 40, WS_CHILD | WS_VISIBLE, 3);  // runs past b's edge
    // Covers all of top and is painted last, so any probe would read black if it were composed.
    HWND hidden = Child(top, 0, 0, 100, 80, WS_CHILD, 4);
    ShowWindow(top, SW_SHOW);
    headless::Pump();
    Paint(top, RGB(255, 0, 0));
    Paint(a, RGB(0, 255, 0));
    Paint(b, RGB(0, 0, 255));
    Paint(inner, RGB(255, 255, 0));
    Paint(hidden, RGB(0, 0, 0));
    const plat::Surface img = headless::Compose(top);
    ASSERT_EQ(img.width, 100);
    ASSERT_EQ(img.height, 80);
    struct Probe {
        int x, y;
        uint32_t pixel;
        const char* what;
    };
    // Image pixels are 0xRRGGBB, while a COLORREF keeps red in its low byte: RGB(255, 0, 0) is
    // 0x0000FF there and reads 0xFF0000 here.
    const Probe probes[] = {
        {5, 5, 0xFF0000, "parent"},
        {10, 10, 0x000000, "a's border"},
        {15, 15, 0x00FF00, "a"},
        {35, 25, 0x0000FF, "b over a"},
        {65, 45, 0xFFFF00, "inner inside b"},
        {75, 55, 0xFF0000, "inner clipped by b"},
        {95, 75, 0xFF0000, "hidden child not composed"},
    };
    for (const Probe& p : probes) EXPECT_EQ(img.at(p.x, p.y), p.pixel) << p.what;
    // The presented image is the composed one.
    headless::Pump();
    const plat::Surface* shown = headless::PresentedImage(top);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->at(35, 25), 0x0000FFu);
}

TEST_F(ComposeTest, MenuBandAboveTheClientOfATopLevelWindow) {
    HWND top = TopLevel(120, 90, WS_OVERLAPPEDWINDOW, /*menu*/ 0x55);
    ShowWindow(top, SW_SHOW);
    headless::Pump();
    const int band = plat::nc::MenuBarHeight();
    EXPECT_GT(band, 4);
    RECT r;
    GetClientRect(top, &r);
    EXPECT_EQ(r.bottom, 90 - band);
    EXPECT_EQ(r.right, 120);  // top-level windows draw no border of their own
    Paint(top, RGB(0, 0, 0));
    const plat::Surface img = headless::Compose(top);
    // The last row of the band and the first row of the client, so a boundary off by one row
    // fails.
    EXPECT_EQ(img.at(5, band - 1), 0xC0C0C0u);
    EXPECT_EQ(img.at(5, band), 0x000000u);
    const POINT p = plat::nc::ClientToImage(top, POINT{0, 0});
    EXPECT_EQ(p.y, band);
}

TEST_F(ComposeTest, WritePngMakesAReadableImage) {
    HWND top = TopLevel(64, 48);
    ShowWindow(top, SW_SHOW);
    headless::Pump();
    const std::string path = std::string(VORK_BINARY_DIR) + "/user_compose_test.png";
    ASSERT_TRUE(headless::WritePng(top, path.c_str()));
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, CRC 4), so the
    // offsets read below are in range.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // PNG integers are big-endian. Each char goes through uint8_t first, because a signed one of
    // 0x80 or more would spread its sign over the upper bits.
    auto be32 = [&](size_t at) {
        return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) | static_cast<uint8_t>(bytes[at + 3]);
    };
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(16), 64u);
    EXPECT_EQ(be32(20), 48u);
    // ImageMagick, when present, decodes it whole.
    if (std::system("command -v identify >/dev/null 2>&1") == 0) {
        const std::string cmd = "identify -format '%w %h' " + path + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_TRUE(p);
        char out[64] = {};
        ASSERT_TRUE(fgets(out, sizeof out, p));
        pclose(p);
        EXPECT_STREQ(out, "64 48");
    }
    std::remove(path.c_str());
    EXPECT_FALSE(headless::WritePng(top, "/nonexistent-dir/x.png"));
    // This path could be written above, so the refusal comes from the handle.
    EXPECT_FALSE(headless::WritePng(0x7FFF, path.c_str()));
}

TEST_F(ComposeTest, MessageBoxesAreRecordedAndAnsweredOk) {
    headless::ClearMessageBoxes();
    // A baseline: the final count must rise by MessageBeep's one, so the boxes themselves count as
    // no beeps.
    const int beeps = headless::BeepCount();
    EXPECT_EQ(MessageBox(0, "Out of memory.", "RUNTIME ERROR", MB_OK | MB_ICONHAND), IDOK);
    EXPECT_EQ(MessageBox(0, "caf\xE9", "ASSERTION FAILURE", MB_OKCANCEL | MB_TASKMODAL), IDOK);
    MessageBeep(0);
    ASSERT_EQ(headless::MessageBoxes().size(), 2u);
    EXPECT_EQ(headless::MessageBoxes()[0].text, "Out of memory.");
    EXPECT_EQ(headless::MessageBoxes()[0].caption, "RUNTIME ERROR");
    EXPECT_EQ(headless::MessageBoxes()[0].type, MB_OK | MB_ICONHAND);
    EXPECT_EQ(headless::MessageBoxes()[1].text, "caf\xC3\xA9");  // recorded as UTF-8
    EXPECT_EQ(headless::BeepCount(), beeps + 1);
}

TEST_F(ComposeTest, KeySourceHandsKeysToTheCommandAndKeepsOtherInput) {
    HWND top = TopLevel(100, 80);
    HWND edit = Child(top, 0, 0, 50, 20);
    ShowWindow(top, SW_SHOW);
    SetFocus(edit);
    headless::Pump();
    const rtl::KeySource* keys = plat::WindowKeySource();
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->kbhit(), 0);
    // Outside the 50 x 20 edit, so the click belongs to top. Its press and release surround the
    // keys, so getch has to pass over mouse input without losing it.
    headless::MouseDown(top, 60, 60);
    headless::KeyPress('X', headless::MOD_SHIFT, 'X');
    headless::KeyPress(VK_UP);
    headless::KeyPress(VK_RETURN);
    headless::MouseUp(top, 60, 60);
    headless::KeyPress('A', headless::MOD_CTRL);
    headless::KeyPress('Q', headless::MOD_CTRL | headless::MOD_ALT, '@');
    EXPECT_NE(keys->kbhit(), 0);
    // Five key presses give six values: Up, having no character, takes two reads, 0 and then its
    // scan code 72. Ctrl+A is 1, and Ctrl with Alt gives the layout's character.
    const int want[] = {'X', 0, 72, 13, 1, '@'};
    for (int w : want) EXPECT_EQ(keys->getch(), w);
    EXPECT_EQ(keys->kbhit(), 0);
    Log().clear();
    headless::Pump();
    // The mouse waited for the loop; the keys went to the command only.
    EXPECT_EQ(MessagesFor(top, {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_TRUE(MessagesFor(edit, {WM_PAINT, WM_ERASEBKGND}).empty());

    // Closing the window while the command reads keys gives it Esc, and the close waits.
    headless::Close(top);
    EXPECT_NE(keys->kbhit(), 0);
    EXPECT_EQ(keys->getch(), 27);
    // Read twice because the Esc is not used up: as long as the close is pending, a further read
    // gets it again.
    EXPECT_EQ(keys->getch(), 27);
    EXPECT_TRUE(IsWindow(top));
    headless::Pump();
    EXPECT_FALSE(IsWindow(top));
}

}  // namespace
}  // namespace usertest
