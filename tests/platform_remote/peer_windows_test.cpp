// What the program's processes tell each other of their shown windows (plat::PeerWindows):
// the shown, restored top-level windows of the class asked for, where the display shares
// places; nothing from a process that is busy, within a bounded wait.
#include <string>

#include "remote_fixture.h"

namespace remotetest {
namespace {

class PeerWindowsTest : public RemoteTest {
protected:
    void TearDown() override {
        headless::SharePlaces(false);
        headless::SetDesktopName("");
        for (HWND w : extra_) DestroyWindow(w);
        RemoteTest::TearDown();
    }
    HWND Extra(const char* cls, DWORD style) {
        const HWND w = CreateWindow(cls, "extra", style, 0, 0, 300, 200, 0, 0, 0, nullptr);
        extra_.push_back(w);
        return w;
    }
    std::vector<HWND> extra_;
};

TEST_F(PeerWindowsTest, AProcessTellsItsShownRestoredWindowsOfTheClassAskedFor) {
    headless::SharePlaces(true);
    headless::MoveNative(main_, 30, 40);
    // Not told: a hidden window of the class, a minimized and a maximized one, and a shown one
    // of another class.
    Extra("RemoteTestClass", WS_OVERLAPPEDWINDOW);
    headless::Minimize(Extra("RemoteTestClass", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    headless::Maximize(Extra("RemoteTestClass", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "OtherClass";
        registered = RegisterClass(&wc) != 0;
    }
    Extra("OtherClass", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);

    Peer peer = StartPeer("peerwindows");
    EXPECT_EQ(PumpUntilValue(peer, "count"), "1") << peer.text;
    RECT r;
    GetWindowRect(main_, &r);
    EXPECT_EQ(peer.values["window0"], std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                                          std::to_string(r.right) + "," + std::to_string(r.bottom) + " bar 0");
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(PumpUntilExit(peer), 0);

    // Only to a process on the same desktop: not to one on another X display.
    headless::SetDesktopName(":7.0");
    for (const auto& [display, count] : {std::pair{7L, "1"}, std::pair{8L, "0"}}) {
        SCOPED_TRACE("asked from display " + std::to_string(display));
        Peer asker = StartPeer("peerwindows", {std::to_string(display)});
        EXPECT_EQ(PumpUntilValue(asker, "count"), count) << asker.text;
        EXPECT_EQ(PumpUntilExit(asker), 0);
    }
    headless::SetDesktopName("");

    // A display whose places are not shared (Wayland) tells nothing.
    headless::SharePlaces(false);
    Peer again = StartPeer("peerwindows");
    EXPECT_EQ(PumpUntilValue(again, "count"), "0") << again.text;
    EXPECT_EQ(PumpUntilExit(again), 0);
}

TEST_F(PeerWindowsTest, AProcessThatServesNothingHoldsTheAskerUpOnlyBriefly) {
    headless::SharePlaces(true);
    Peer peer = StartPeer("peerwindows");
    // This process does not serve meanwhile, as one busy with a long comparison would not.
    EXPECT_EQ(WaitUnservedForValue(peer, "count", 20000), "0") << peer.text;
    EXPECT_LT(std::stol(peer.values["ms"]), 3000) << peer.text;
    EXPECT_EQ(PumpUntilExit(peer), 0);
}

}  // namespace
}  // namespace remotetest
