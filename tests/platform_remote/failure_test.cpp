// Handles that name no live window of another process, and callers that are refused.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/remote/protocol.h"
#include "platform/remote/remote.h"
#include "platform/remote/wire.h"
#include "tests/platform_remote/remote_fixture.h"

namespace remotetest {
namespace {

// Every call on the handle fails as on an invalid handle, long before any time-out.
void ExpectFailsCleanly(HWND wnd) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_EQ(GetDC(wnd), 0);
    EXPECT_EQ(SendMessage(wnd, WM_DOUBLE, 1, 0), 0);
    RECT r{1, 2, 3, 4};
    GetClientRect(wnd, &r);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
    int minimum = 5, maximum = 5;
    GetScrollRange(wnd, SB_VERT, &minimum, &maximum);
    EXPECT_EQ(maximum, 0);
    EXPECT_EQ(SetScrollPos(wnd, SB_VERT, 3, TRUE), 0);
    EXPECT_LT(MsSince(start), 2000);
}

TEST_F(RemoteTest, ADestroyedWindowOrAnUnusedHandleOfALiveOwnerFails) {
    Peer peer = StartPeer("serve");
    const HWND other = static_cast<HWND>(std::stol(PumpUntilValue(peer, "window")));
    const HWND destroyed = static_cast<HWND>(std::stol(peer.values["destroyed"]));
    ASSERT_TRUE(IsWindow(other));
    {
        SCOPED_TRACE("destroyed window");
        ExpectFailsCleanly(destroyed);
    }
    {
        SCOPED_TRACE("handle never given");
        ExpectFailsCleanly(static_cast<HWND>(other + 40));
    }
    EXPECT_TRUE(IsWindow(other)) << "the owner is still reachable";
    SendMessage(other, WM_CLOSE, 0, 0);
    EXPECT_EQ(PumpUntilExit(peer), 0);
}

TEST_F(RemoteTest, AWindowWhoseOwnerDiedFails) {
    Peer peer = StartPeer("serve");
    const HWND other = static_cast<HWND>(std::stol(PumpUntilValue(peer, "window")));
    ASSERT_TRUE(IsWindow(other));
    const HDC dc = GetDC(other);
    ASSERT_NE(dc, 0);
    Kill(peer);
    // Drawing through a context taken before goes nowhere and blocks nothing.
    TextOut(dc, 0, 0, "lost", 4);
    ReleaseDC(other, dc);
    ExpectFailsCleanly(other);
}

TEST_F(RemoteTest, HandlesOfNoProcessFail) {
    ExpectFailsCleanly(static_cast<HWND>(0x0100 + (main_ ^ 0x4000)));  // a block nobody claimed
    ExpectFailsCleanly(0);
    ExpectFailsCleanly(0xFFFF);
}

// A record that would make the owner's procedure run, if it were acted on.
std::vector<uint8_t> ForbiddenCall(HWND target) {
    plat::remote::Writer w;
    w.put<uint8_t>(plat::remote::REC_CALL);
    w.put<uint32_t>(1);
    w.put<uint32_t>(0);
    w.put<uint8_t>(plat::remote::CALL_SENDMESSAGE);
    w.put<HWND>(target);
    w.put<UINT>(WM_FORBIDDEN);
    w.put<WPARAM>(0);
    w.put<LPARAM>(0);
    w.put<uint32_t>(0);
    return w.bytes();
}

bool SawForbidden(const std::vector<Received>& log) {
    for (const Received& r : log)
        if (r.msg == WM_FORBIDDEN) return true;
    return false;
}

int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// A call record with no drawing before it and `call` as its call.
std::vector<uint8_t> CallRecord(const std::vector<uint8_t>& call) {
    plat::remote::Writer w;
    w.put<uint8_t>(plat::remote::REC_CALL);
    w.put<uint32_t>(1);
    w.put<uint32_t>(0);
    w.putBytes(call.data(), call.size());
    return w.bytes();
}

// A descriptor that comes with a malformed call is closed like any other part of it.
TEST_F(RemoteTest, AMalformedCallWithADescriptorLeavesItClosed) {
    const std::string socketPath = plat::remote::SocketPathForTesting();
    ASSERT_FALSE(socketPath.empty());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const uint8_t message = plat::remote::CALL_SENDMESSAGE;
    const struct {
        const char* name;
        std::vector<uint8_t> record;
    } cases[] = {
        {"no call", CallRecord({})},
        {"a message without its window", CallRecord({message})},
        {"a message without its fields",
         CallRecord({message, static_cast<uint8_t>(main_), static_cast<uint8_t>(main_ >> 8)})},
        {"an unknown call", CallRecord({99})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = OpenDescriptors();
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const int block = memfd_create("lent", MFD_CLOEXEC);
        ASSERT_GE(block, 0);
        ASSERT_EQ(plat::remote::SendRecord(fd, c.record.data(), c.record.size(), block, 1000),
                  plat::remote::IoResult::OK);
        close(block);
        // The owner refuses the record by ending the connection.
        EXPECT_TRUE(headless::PumpUntil([&] {
            pollfd p{fd, POLLIN, 0};
            return poll(&p, 1, 0) > 0;
        }, 2000));
        char reply[64];
        EXPECT_LE(recv(fd, reply, sizeof reply, MSG_DONTWAIT), 0) << "a malformed call has no answer";
        close(fd);
        EXPECT_TRUE(headless::PumpUntil([&] { return OpenDescriptors() == before; }, 2000))
            << OpenDescriptors() - before << " descriptors left open";
    }
}

TEST_F(RemoteTest, AProcessOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    const std::string socketPath = plat::remote::SocketPathForTesting();
    ASSERT_FALSE(socketPath.empty());
    // Let the other user reach the socket, so that only the server's own check stands.
    ASSERT_EQ(chmod(SessionFolder().c_str(), 0711), 0);
    ASSERT_EQ(chmod((SessionFolder() + "/vork").c_str(), 0711), 0);
    ASSERT_EQ(chmod(socketPath.c_str(), 0666), 0);
    const std::vector<uint8_t> record = ForbiddenCall(main_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const pid_t child = fork();
    if (child == 0) {
        // Only system calls from here on: this process was forked from a threaded one.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(11);
        if (send(fd, record.data(), record.size(), MSG_NOSIGNAL) < 0) _exit(0);  // already closed
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) _exit(12);  // neither answered nor closed
        char reply[64];
        _exit(recv(fd, reply, sizeof reply, 0) <= 0 ? 0 : 13);  // closed without an answer
    }
    int status = -1;
    const auto start = std::chrono::steady_clock::now();
    while (waitpid(child, &status, WNOHANG) == 0 && MsSince(start) < 10000) headless::Pump();
    headless::Pump();
    chmod((SessionFolder() + "/vork").c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(SawForbidden(Log()));
}

TEST_F(RemoteTest, APeerThatFailsTheCredentialCheckIsRefused) {
    plat::remote::RefuseAllPeersForTesting(true);
    Peer peer = StartPeer("probe", {std::to_string(main_)});
    const int status = PumpUntilExit(peer);
    plat::remote::RefuseAllPeersForTesting(false);
    ASSERT_EQ(status, 0) << peer.text;
    EXPECT_EQ(peer.values["iswindow"], "0");
    EXPECT_EQ(peer.values["send"], "0");
    EXPECT_EQ(peer.values["getdc"], "0");
    EXPECT_EQ(peer.values["client"], "0");
    EXPECT_FALSE(SawForbidden(Log()));
    // The same peer, no longer refused, reaches the window.
    Peer again = StartPeer("probe", {std::to_string(main_)});
    ASSERT_EQ(PumpUntilExit(again), 0);
    EXPECT_EQ(again.values["iswindow"], "1");
    EXPECT_TRUE(SawForbidden(Log()));
}

}  // namespace
}  // namespace remotetest
