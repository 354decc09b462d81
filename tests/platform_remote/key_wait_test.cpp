// A process whose command waits for a key in its window (the pager's "-- more --") still answers
// the calls of other processes: the key wait serves the window server as the loop does.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/rtl.h"
#include "remote_fixture.h"

namespace remotetest {
namespace {

// Reads what the peer printed so far, without waiting.
void TakeOutput(Peer& peer) {
    char buffer[256];
    struct pollfd p{peer.out, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
        const ssize_t n = read(peer.out, buffer, sizeof buffer);
        if (n <= 0) break;
        peer.text.append(buffer, static_cast<std::size_t>(n));
    }
}

TEST_F(RemoteTest, ACommandWaitingForAKeyStillAnswersOtherProcesses) {
    Answer() = [](UINT msg, WPARAM, LPARAM) -> LRESULT { return msg == WM_COMMAND ? 5 : 0; };
    Log().clear();
    Peer peer = StartPeer("send", {std::to_string(main_), "9"});
    // This process does nothing but wait for a key, as the pager does, for up to 10 s.
    const rtl::KeySource* keys = plat::WindowKeySource();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (peer.text.find("result") == std::string::npos && std::chrono::steady_clock::now() < until) {
        EXPECT_EQ(keys->kbhit(), 0);
        TakeOutput(peer);
    }
    EXPECT_NE(peer.text.find("result 5"), std::string::npos) << peer.text;
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back().msg, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(PumpUntilExit(peer), 0);
}

}  // namespace
}  // namespace remotetest
