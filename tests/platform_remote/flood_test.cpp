// A flood of records from one caller: the window's own input is taken first, another caller is
// answered between the flood's records, and one process holds only its share of connections.
// Counted in records executed, never in time.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/remote/protocol.h"
#include "platform/remote/remote.h"
#include "platform/remote/server.h"
#include "tests/platform_remote/raw_peer.h"
#include "tests/platform_remote/remote_fixture.h"

namespace remotetest {
namespace {

using plat::remote::IoResult;
using plat::remote::Writer;

constexpr UINT WM_COUNT_NOW = WM_USER + 6;  // the other caller's call: the count when it runs
constexpr int kSpan = 30000;                // the flood's count is kept in two scroll positions

long sCountAtChar = -1, sCountAtCall = -1;
long (*sCount)() = nullptr;

LRESULT CALLBACK CountingProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CHAR && wParam == 'a') {
        sCountAtChar = sCount();
        return 0;
    }
    if (msg == WM_COUNT_NOW) {
        sCountAtCall = sCount();
        return 1;
    }
    return DefWindowProc(wnd, msg, wParam, lParam);
}

HWND sPane = 0, sReference = 0;

// How many of the flood's records have been executed: each sets the two positions to its number.
long FloodCount() { return GetScrollPos(sReference, SB_VERT) * static_cast<long>(kSpan) + GetScrollPos(sPane, SB_VERT); }

class FloodTest : public RemoteTest {
protected:
    void SetUp() override {
        RemoteTest::SetUp();
        static bool registered = false;
        if (!registered) {
            registered = true;
            WNDCLASS wc{};
            wc.lpfnWndProc = CountingProc;
            wc.lpszClassName = "CountingClass";
            ASSERT_NE(RegisterClass(&wc), 0);
        }
        counting_ = CreateWindow("CountingClass", "counting", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0,
                                 nullptr);
        ASSERT_NE(counting_, 0);
        sPane = pane_;
        sReference = reference_;
        sCount = FloodCount;
        SetScrollRange(pane_, SB_VERT, 0, kSpan, FALSE);
        SetScrollRange(reference_, SB_VERT, 0, kSpan, FALSE);
        SetScrollPos(pane_, SB_VERT, 0, FALSE);
        SetScrollPos(reference_, SB_VERT, 0, FALSE);
        sCountAtChar = sCountAtCall = -1;
        headless::Pump();
    }
    void TearDown() override {
        StopFlood();
        if (counting_) DestroyWindow(counting_);
        RemoteTest::TearDown();
    }
    // A thread of this process floods the server from a raw connection of its own with records
    // that each fill the pane and set the count to their number.
    void StartFlood() {
        const HWND pane = pane_, reference = reference_;
        const std::string path = plat::remote::SocketPathForTesting();
        flood_ = std::thread([this, pane, reference, path] {
            const int fd = ConnectTo(path);
            if (fd < 0) return;
            for (long k = 1; !stop_;) {
                Writer ops;
                ops.put<uint8_t>(plat::remote::OP_FILL);
                ops.put(pane);
                ops.put(RECT{0, 0, 400, 200});
                ops.put<uint32_t>(static_cast<uint32_t>(k) & 0xFFFFFF);
                for (const auto& [wnd, value] : {std::pair{pane, k % kSpan}, std::pair{reference, k / kSpan}}) {
                    ops.put<uint8_t>(plat::remote::OP_SCROLLPOS);
                    ops.put(wnd);
                    ops.put<int16_t>(SB_VERT);
                    ops.put(static_cast<int16_t>(value));
                    ops.put<uint8_t>(0);
                }
                const std::vector<uint8_t> record = Batch(ops);
                const IoResult r = plat::remote::SendRecord(fd, record.data(), record.size(), -1, 0);
                if (r == IoResult::CLOSED) break;
                if (r == IoResult::OK) {
                    sent_ = k++;
                } else {
                    usleep(200);
                }
            }
            close(fd);
        });
        ASSERT_TRUE(headless::PumpUntil([] { return FloodCount() > 100; }, kEventMs)) << "the flood is served";
    }
    void StopFlood() {
        stop_ = true;
        if (flood_.joinable()) flood_.join();
    }
    HWND counting_ = 0;
    std::thread flood_;
    std::atomic<bool> stop_{false};
    std::atomic<long> sent_{0};
};

TEST_F(FloodTest, TheWindowsOwnKeysAreTakenBeforeTheFloodsNextRecord) {
    StartFlood();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        SetFocus(counting_);
        sCountAtChar = -1;
        const long before = FloodCount();
        headless::KeyPress('A', 0, 'a');
        ASSERT_TRUE(headless::PumpUntil([] { return sCountAtChar >= 0; }, kEventMs)) << "the key came";
        EXPECT_EQ(sCountAtChar - before, 0) << "flood records executed between the key and its character";
        // The flood goes on meanwhile.
        const long now = FloodCount();
        ASSERT_TRUE(headless::PumpUntil([&] { return FloodCount() > now + 10; }, kEventMs));
    }
}

TEST_F(FloodTest, AnotherCallerIsAnsweredBeforeTheFloodsNextRecords) {
    StartFlood();
    // This process serves nothing for a while: the flood's records pile up, to the caps.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long before = FloodCount();
    const long queued = sent_ - before;
    const int fd = ConnectTo(plat::remote::SocketPathForTesting());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(Send(fd, Call(Message(counting_, WM_COUNT_NOW, 0, 0))));
    // The server's thread reads the call beside the flood's queued records.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int32_t found = 0, result = 0;
    ASSERT_TRUE(ReadAnswer(fd, &found, &result));
    EXPECT_EQ(result, 1);
    std::printf("flood records waiting when the call came: %ld; executed before it: %ld\n", queued,
                sCountAtCall - before);
    EXPECT_GT(queued, 100) << "the flood had records waiting";
    EXPECT_LE(sCountAtCall - before, 4) << "flood records executed before the other caller's call";
    close(fd);
}

// One record whose drawing takes long is paused between its operations for the window's keys
// and for other callers, and resumed where it was until it is done.
TEST_F(FloodTest, ALongRecordIsPausedForKeysAndResumedToItsEnd) {
    constexpr int kOps = 8000;
    Writer ops;
    for (int k = 1; k <= kOps; ++k) {
        ops.put<uint8_t>(plat::remote::OP_FILL);
        ops.put(pane_);
        ops.put(RECT{0, 0, 400, 200});
        ops.put<uint32_t>(static_cast<uint32_t>(k));
        ops.put<uint8_t>(plat::remote::OP_SCROLLPOS);
        ops.put(pane_);
        ops.put<int16_t>(SB_VERT);
        ops.put(static_cast<int16_t>(k));
        ops.put<uint8_t>(0);
    }
    const int fd = ConnectTo(plat::remote::SocketPathForTesting());
    ASSERT_GE(fd, 0);
    const int size = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ASSERT_TRUE(Send(fd, Batch(ops)));
    ASSERT_TRUE(Send(fd, Call(Message(counting_, WM_COUNT_NOW, 0, 0))));
    ASSERT_TRUE(headless::PumpUntil([] { return FloodCount() > 0; }, kEventMs));
    const long paused = FloodCount();
    std::printf("operations done in the first slice: %ld of %d\n", paused, kOps);
    ASSERT_LT(paused, kOps) << "the record was not paused";
    SetFocus(counting_);
    headless::KeyPress('A', 0, 'a');
    ASSERT_TRUE(headless::PumpUntil([] { return sCountAtChar >= 0; }, kEventMs));
    EXPECT_EQ(sCountAtChar, paused) << "operations executed between the key and its character";
    int32_t found = 0, result = 0;
    ASSERT_TRUE(headless::PumpUntil([&] { return FloodCount() == kOps; }, kEventMs)) << FloodCount();
    ASSERT_TRUE(ReadAnswer(fd, &found, &result));
    EXPECT_EQ(sCountAtCall, kOps) << "the call after the record ran once the record was done";
    const uint32_t last = static_cast<uint32_t>(((kOps & 0xFF) << 16) | (kOps & 0xFF00) | ((kOps >> 16) & 0xFF));
    EXPECT_EQ(headless::ClientSurface(pane_)->at(10, 10), last) << "the last fill is there";
    close(fd);
}

TEST_F(FloodTest, OneProcessHoldsOnlyItsShareOfTheConnections) {
    const std::string path = plat::remote::SocketPathForTesting();
    std::vector<int> fds;
    for (size_t i = 0; i < plat::remote::kMaxConnections + 6; ++i) {
        const int fd = ConnectTo(path);
        if (fd >= 0) fds.push_back(fd);
        headless::Pump();  // the server's thread accepts meanwhile
    }
    ASSERT_GT(fds.size(), plat::remote::kMaxConnectionsPerProcess);
    size_t open = fds.size();
    headless::PumpUntil([&] {
        open = 0;
        for (int fd : fds) open += !Ended(fd);
        return open <= plat::remote::kMaxConnectionsPerProcess;
    }, 3000);
    EXPECT_EQ(open, plat::remote::kMaxConnectionsPerProcess) << "of " << fds.size() << " connections made";
    // Another process still reaches the window while this one holds its share.
    Peer probe = StartPeer("probe", {std::to_string(main_)});
    ASSERT_EQ(PumpUntilExit(probe), 0) << probe.text;
    EXPECT_EQ(probe.values["iswindow"], "1");
    for (int fd : fds) close(fd);
}

}  // namespace
}  // namespace remotetest
