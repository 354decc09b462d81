// The console key test and key read: a key source, no terminal at all, and a pseudo-terminal
// as the controlling terminal of a child process.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/rtl.h"

namespace {

// Counts the calls of TestKbhit, which says no to polls 1 and 2 and yes from poll 3 on. The test
// zeroes it before its loop, so the loop body runs twice and `waited` ends at 2.
int sPolls = 0;
int TestKbhit() { return ++sPolls >= 3; }
int TestGetch() { return 'q'; }

TEST(RtlKeys, KeySourceTakesPrecedence) {
    const rtl::KeySource source{TestKbhit, TestGetch};
    // The source is a local handed over by address, so the test withdraws it with a null pointer
    // before the local goes out of scope.
    rtl::setKeySource(&source);
    sPolls = 0;
    int waited = 0;
    while (!rtl::kbhit()) ++waited;
    EXPECT_EQ(waited, 2);
    EXPECT_EQ(rtl::getch(), 'q');
    rtl::setKeySource(nullptr);
}

// A caller waits for a key as the pager does: the key source's wait between two key tests,
// not a test after a test; a source without a wait leaves the caller polling.
int sWaits = 0;
int sTests = 0;
int KeyAfterWait() { return ++sTests, sWaits > 0; }
void CountWait() { ++sWaits; }
TEST(RtlKeys, WaitForKeyIsTheKeySourcesWait) {
    const rtl::KeySource waiting{KeyAfterWait, TestGetch, CountWait};
    rtl::setKeySource(&waiting);
    sWaits = sTests = 0;
    while (!rtl::kbhit()) rtl::waitForKey();
    EXPECT_EQ(sTests, 2);
    EXPECT_EQ(sWaits, 1);
    const rtl::KeySource polling{KeyAfterWait, TestGetch};
    rtl::setKeySource(&polling);
    sWaits = sTests = 0;
    rtl::waitForKey();  // returns at once
    EXPECT_EQ(sTests, 0);
    rtl::setKeySource(nullptr);
}

// Waits up to `ms` for the child's report; "" on timeout.
std::string ReadReport(int fd, int ms = 5000) {
    std::string s;
    struct pollfd p{fd, POLLIN, 0};
    // The limit applies to each wait for more bytes, not to the whole report. When every write end
    // is closed, poll wakes up, read gives 0 and the loop ends with whatever has arrived.
    while (poll(&p, 1, ms) > 0) {
        char buf[64];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        s.append(buf, static_cast<std::size_t>(n));
        if (s.back() == '.') break;  // each report ends with a full stop
    }
    return s;
}

// Waits for the child within a deadline, killing it when it is late; its wait status.
int Reap(pid_t pid) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // WNOHANG makes waitpid return 0 while the child still runs, so the loop can watch the
    // deadline. A late child is killed and then collected by a blocking wait, and the -1 fails a
    // caller that expects 0.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

// The `!` uses the result of write, because GCC still warns about an ignored result when there is
// only a cast to void.
void Say(int fd, const std::string& s) { (void)!write(fd, s.data(), s.size()); }

TEST(RtlKeys, NoControllingTerminalNeverWaits) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // A new session starts without a controlling terminal, whatever terminal the test itself
        // was started from. The expected "1,13." means that a key is reported at once and reads as
        // Enter.
        setsid();
        const int hit = rtl::kbhit();
        const int key = rtl::getch();
        Say(report[1], std::to_string(hit) + "," + std::to_string(key) + ".");
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies without reporting gives
    // end of file at once, not a wait for the timeout.
    close(report[1]);
    EXPECT_EQ(ReadReport(report[0]), "1,13.");
    EXPECT_EQ(Reap(pid), 0);
    close(report[0]);
}

// A pseudo-terminal whose slave becomes the controlling terminal of a forked child.
class RtlTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slaveName = ptsname(master);
        // The test keeps its own slave descriptor open to read the terminal settings, also after
        // the child has gone. It also keeps the master from seeing a hang-up when the child closes
        // its side. O_NOCTTY keeps the terminal from becoming the test's own.
        slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        ASSERT_EQ(pipe(report), 0);
    }
    void TearDown() override {
        close(master);
        close(slave);
        close(report[0]);
        if (report[1] >= 0) close(report[1]);
    }
    // Forks a child on the terminal that runs `body` and ends.
    template <typename F>
    pid_t Child(F body) {
        const pid_t pid = fork();
        if (pid == 0) {
            // The order matters: only a session leader without a controlling terminal can take
            // one, so setsid comes before the open and the ioctl.
            setsid();
            const int tty = open(slaveName.c_str(), O_RDWR);
            ioctl(tty, TIOCSCTTY, 0);
            body(report[1]);
            _exit(0);
        }
        close(report[1]);
        // The -1 marks the write end as closed, so TearDown does not close it again and the signal
        // test knows that it needs a new pipe.
        report[1] = -1;
        return pid;
    }
    bool Waiting() {
        struct termios t;
        return tcgetattr(slave, &t) == 0 && !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO);
    }
    bool Restored() {
        struct termios t;
        return tcgetattr(slave, &t) == 0 && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
    }
    int master = -1, slave = -1, report[2] = {-1, -1};
    std::string slaveName;
};

TEST_F(RtlTerminal, ArrowKeyContinuesOnceWithoutEcho) {
    const pid_t pid = Child([](int out) {
        rtl::kbhit();  // the wait begins
        Say(out, "W.");
        std::string keys;
        for (int i = 0; i < 2; ++i) {
            while (!rtl::kbhit()) {
            }
            keys += std::to_string(rtl::getch()) + ",";
        }
        struct termios t;
        tcgetattr(open("/dev/tty", O_RDONLY), &t);
        Say(out, keys + ((t.c_lflag & ICANON) && (t.c_lflag & ECHO) ? "restored." : "raw."));
    });
    ASSERT_EQ(ReadReport(report[0]), "W.");
    EXPECT_TRUE(Waiting());
    // Three bytes arrive, ESC [ A, but the child must read one key, 27. A report with 91 or 65 in
    // it would mean that the rest of the sequence was taken for keys. The pause keeps the x (120)
    // apart from it.
    Say(master, "\x1b[A");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Say(master, "x");
    EXPECT_EQ(ReadReport(report[0]), "27,120,restored.");
    EXPECT_EQ(Reap(pid), 0);
    EXPECT_TRUE(Restored());
    // Nothing was echoed.
    struct pollfd p{master, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 50), 0);
}

// The wait for a key sleeps in the terminal until the key comes: one wait, however long.
TEST_F(RtlTerminal, WaitForKeySleepsUntilTheKeyComes) {
    const pid_t pid = Child([](int out) {
        rtl::kbhit();  // the wait begins
        Say(out, "W.");
        int waits = 0;
        while (!rtl::kbhit()) {
            rtl::waitForKey();
            ++waits;
        }
        Say(out, std::to_string(rtl::getch()) + "," + std::to_string(waits) + ".");
    });
    ASSERT_EQ(ReadReport(report[0]), "W.");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Say(master, "x");
    EXPECT_EQ(ReadReport(report[0]), "120,1.");
    EXPECT_EQ(Reap(pid), 0);
    EXPECT_TRUE(Restored());
}

TEST_F(RtlTerminal, SignalsRestoreTheTerminal) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        // From the second round on, both pipe ends of the round before are closed, so each further
        // child gets a fresh pipe.
        if (report[1] < 0) {
            ASSERT_EQ(pipe(report), 0);
        }
        const pid_t pid = Child([](int out) {
            rtl::kbhit();
            Say(out, "W.");
            for (;;) rtl::kbhit();
        });
        ASSERT_EQ(ReadReport(report[0]), "W.");
        EXPECT_TRUE(Waiting());
        // The terminal itself turns the byte 3 into SIGINT for its foreground group, which works
        // only if the key wait leaves signal keys switched on.
        if (sig == SIGINT)
            Say(master, "\x03");  // Ctrl+C still interrupts
        else
            kill(pid, sig);
        const int status = Reap(pid);
        // The child must die of the signal itself. Restoring the terminal and then exiting
        // normally would hide the cause from the parent and fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_TRUE(Restored());
        close(report[0]);
    }
    report[0] = open("/dev/null", O_RDONLY);  // for TearDown
}

TEST_F(RtlTerminal, BackgroundProcessDoesNotWait) {
    const pid_t pid = Child([](int out) {
        // Another process group of the session: not the terminal's foreground.
        if (fork() == 0) {
            setpgid(0, 0);
            Say(out, std::to_string(rtl::kbhit()) + ".");
            _exit(0);
        }
        // The child is the session leader, and its end would hang up the terminal, so it stays
        // until the background process has reported.
        wait(nullptr);
    });
    EXPECT_EQ(ReadReport(report[0]), "1.");
    EXPECT_EQ(Reap(pid), 0);
    EXPECT_TRUE(Restored());
}

}  // namespace
