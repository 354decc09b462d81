// Drawing and messages across two real processes.
#include <sys/stat.h>

#include "tests/platform_remote/remote_fixture.h"

namespace remotetest {
namespace {

std::string Str(long v) { return std::to_string(v); }

// The pixels of two windows' client areas are the same.
::testing::AssertionResult SamePixels(HWND a, HWND b) {
    const plat::Surface* sa = headless::ClientSurface(a);
    const plat::Surface* sb = headless::ClientSurface(b);
    if (!sa || !sb || sa->width != sb->width || sa->height != sb->height)
        return ::testing::AssertionFailure() << "surfaces differ in size";
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < sa->height; ++y)
        for (int x = 0; x < sa->width; ++x)
            if (sa->at(x, y) != sb->at(x, y) && differing++ == 0) firstX = x, firstY = y;
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at (" << firstX << ", " << firstY
                                         << ")";
}

int CountPixels(HWND wnd, uint32_t pixel) {
    const plat::Surface* s = headless::ClientSurface(wnd);
    int n = 0;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) n += s->at(x, y) == pixel;
    return n;
}

TEST_F(RemoteTest, AnotherProcessDrawsIntoThePaneAsThisOneWould) {
    Peer peer = StartPeer("draw", {Str(pane_)});
    ASSERT_EQ(PumpUntilExit(peer), 0) << peer.text;
    const SceneAnswers local = DrawScene(reference_);
    headless::Pump();
    // The calls answered the peer what they answer here, and the pixels are the same.
    EXPECT_EQ(peer.values["scene"], local.Format());
    EXPECT_EQ(local.dcOk, 1);
    EXPECT_EQ(local.isWindow, 1);
    EXPECT_GT(CountPixels(pane_, 0x000080), 100) << "the text background is in the pane";
    EXPECT_TRUE(SamePixels(pane_, reference_));
    int minimum = -1, maximum = -1;
    GetScrollRange(pane_, SB_VERT, &minimum, &maximum);
    EXPECT_EQ(maximum, 40);
    EXPECT_EQ(GetScrollPos(pane_, SB_VERT), 9);
}

// A command moves the thumb with every line it scrolls and never reads the answer. Past the
// first call on a window, the call goes with the drawing: the caller does not wait for an
// owner that is busy, and the answers and the bar are still those of the owner's rules.
TEST_F(RemoteTest, ScrollPositionCallsGoWithTheDrawing) {
    Peer peer = StartPeer("thumb", {Str(pane_)});
    ASSERT_EQ(PumpUntilValue(peer, "asked"), "0") << peer.text;
    // This process serves nothing now: a call that waited for it would stall the peer (until
    // its call time-out, longer than this wait, gives up with no answer).
    EXPECT_EQ(WaitUnservedForValue(peer, "pulled", 20000), "10") << peer.text;
    EXPECT_EQ(peer.values["clamped"], "50");
    ASSERT_EQ(PumpUntilExit(peer), 0) << peer.text;
    // The peer's last records may still be on their way when it has ended: wait for them.
    int minimum = -1, maximum = -1;
    EXPECT_TRUE(headless::PumpUntil([&] {
        GetScrollRange(pane_, SB_VERT, &minimum, &maximum);
        return maximum == 10 && GetScrollPos(pane_, SB_VERT) == 7;
    }, kEventMs)) << "range to " << maximum << ", position " << GetScrollPos(pane_, SB_VERT);
}

// A release's drawing may be held back to go with more, but not past the moment the drawing
// process looks for messages, waits for a key or ends.
TEST_F(RemoteTest, HeldDrawingArrivesWhenTheDrawerWaitsOrEnds) {
    const RECT all{0, 0, 4000, 4000};
    for (const long mode : {0L, 1L, 2L}) {
        SCOPED_TRACE(mode == 0 ? "looks for messages" : mode == 1 ? "tests for a key" : "ends");
        const HDC dc = GetDC(pane_);
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(pane_, dc);
        Peer peer = StartPeer("held", {Str(pane_), Str(mode)});
        if (mode == 2) {
            ASSERT_EQ(PumpUntilExit(peer), 0) << peer.text;
        } else {
            ASSERT_EQ(PumpUntilValue(peer, "looked"), "1") << peer.text;
        }
        // Sent is not yet received: the records reach this process a moment later. Drawing
        // still held would never come, since the peer makes no further call.
        const plat::Surface* s = headless::ClientSurface(pane_);
        EXPECT_TRUE(headless::PumpUntil([&] { return CountPixels(pane_, 0x000000) == s->width * s->height; }))
            << CountPixels(pane_, 0x000000) << " of " << s->width * s->height << " pixels black";
        Kill(peer);
    }
}

struct BlockCase {
    const char* name;
    std::vector<long> bytes;
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class RemoteBlockTest : public RemoteTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(RemoteBlockTest, TheReceiverReadsTheSendersBlockDuringTheMessageOnly) {
    HGLOBAL seen = 0;
    Answer() = [&](UINT msg, WPARAM, LPARAM lParam) -> LRESULT {
        if (msg != WM_COMMAND) return 0;
        seen = LOWORD(static_cast<DWORD>(lParam));
        // The receiver may write into the block: the sender sees the same bytes.
        if (auto* bytes = static_cast<uint8_t*>(GlobalLock(seen))) {
            bytes[0] = 'Z';
            GlobalUnlock(seen);
        }
        return 4242;
    };
    std::vector<std::string> args = {Str(main_)};
    for (long b : GetParam().bytes) args.push_back(Str(b));
    Peer peer = StartPeer("send", args);
    ASSERT_EQ(PumpUntilExit(peer), 0) << peer.text;
    ASSERT_EQ(Log().size(), 1u);
    const Received& r = Log()[0];
    EXPECT_EQ(r.msg, WM_COMMAND);
    EXPECT_EQ(r.wParam, NOTIFY_HANDOFF);
    EXPECT_EQ(HIWORD(static_cast<DWORD>(r.lParam)), NOTIFY_HANDOFF);
    std::vector<uint8_t> expected(GetParam().bytes.begin(), GetParam().bytes.end());
    EXPECT_EQ(r.block, expected);
    EXPECT_TRUE(r.blockFlags & GMEM_DDESHARE);
    EXPECT_EQ(peer.values["result"], "4242");
    EXPECT_EQ(peer.values["first"], Str('Z'));
    // The receiver's handle named the lent block only while the message was handled.
    EXPECT_NE(seen, 0);
    EXPECT_EQ(GlobalLock(seen), nullptr);
    EXPECT_EQ(GlobalSize(seen), 0u);
}

INSTANTIATE_TEST_SUITE_P(Blocks, RemoteBlockTest,
                         ::testing::Values(BlockCase{"TwoLines", {'A', 'B', '\n', 0, 'C', 0, 0, 0, 0}},
                                           BlockCase{"EmptyRun", {0}},
                                           BlockCase{"PastOnePage", std::vector<long>(5000, 'x')}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteTest, ProcessesCallingEachOtherDoNotWaitForEachOther) {
    Answer() = [](UINT msg, WPARAM, LPARAM) -> LRESULT { return msg == WM_ANSWER ? 7 : 0; };
    Peer peer = StartPeer("serve");
    const HWND other = static_cast<HWND>(std::stol(PumpUntilValue(peer, "window")));
    ASSERT_NE(other, 0);
    EXPECT_TRUE(IsWindow(other));
    EXPECT_EQ(SendMessage(other, WM_DOUBLE, 21, 0), 42);
    // The peer's procedure sends back to this process while this process waits for it.
    EXPECT_EQ(SendMessage(other, WM_CALL_BACK, main_, 0), 17);
    PostMessage(other, WM_CLOSE, 0, 0);  // not this process's window: nothing is posted
    SendMessage(other, WM_CLOSE, 0, 0);
    EXPECT_EQ(PumpUntilExit(peer), 0);
}

}  // namespace
}  // namespace remotetest
