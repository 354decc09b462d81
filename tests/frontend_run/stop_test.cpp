// Stopping a run: Ctrl+C during a comparison that pages, during one with no difference for
// gigabytes, during `type` of a large file and of an endless one; and a signal during a run. The
// lines so far stay in the store and the redirect file, the run ends as exit(130) would, and the
// front end goes on.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

#include "tests/fixtures/clipboard_oem_text.h"
#include "run_fixture.h"
#include "frontend/host/runner.h"

namespace {

using namespace runtest;
namespace fs = std::filesystem;

// A user at the keyboard: presses Ctrl+C the first time the command waits for a key, then
// hands on to the window's keyboard.
int sWaits = 0;
int CtrlCAtFirstWait() {
    if (sWaits++ == 0) headless::KeyPress('C', headless::MOD_CTRL);
    return plat::WindowKeySource()->kbhit();
}
int WindowGetch() { return plat::WindowKeySource()->getch(); }
const rtl::KeySource kCtrlCAtFirstWait = {CtrlCAtFirstWait, WindowGetch};

class StopTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        sWaits = 0;
        rtl::clearStop();
    }
    void TearDown() override {
        rtl::setKeySource(nullptr);
        rtl::clearStop();
        RunTest::TearDown();
    }
    // Two files of `size` bytes that differ at every position.
    void DifferEverywhere(std::size_t size) {
        WriteFile(drive.work / "m.bin", std::string(size, 'a'));
        WriteFile(drive.work / "c.bin", std::string(size, 'b'));
    }
    ScratchDrive drive;
};

TEST_F(StopTest, CtrlCAtMoreEndsTheReportAsExit130WithTheLinesSoFarKept) {
    DifferEverywhere(4096);
    toggles().sRedirectToClipboard = 1;
    rtl::setKeySource(&kCtrlCAtFirstWait);
    EXPECT_EQ(RunLine("m.bin c.bin >out.txt"), 130);
    toggles().sRedirectToClipboard = 0;
    EXPECT_EQ(sWaits > 0, true);
    const Lines stored = StoredLines();
    // The banner, the header and the lines up to the first pause, the prompt, then "^C" on a
    // line of its own as terminals show a stop.
    ASSERT_GE(stored.size(), 2u);
    EXPECT_EQ(stored[stored.size() - 2], "-- more --\n");
    EXPECT_EQ(stored.back(), "^C\n");
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](const std::string& l) { return l.find("    61     62") != std::string::npos; }),
              18);
    // Every line the command finished is in the redirect file, and on the clipboard; nothing
    // after the stop, and no "^C".
    std::string finished, copied;
    for (std::size_t i = 0; i + 2 < stored.size(); ++i) {
        finished += stored[i];
        copied += stored[i].substr(0, stored[i].size() - 1) + "\r\n";
    }
    EXPECT_EQ(ReadFile(drive.work / "out.txt"), finished);
    EXPECT_EQ(ClipboardOemText(), copied + "-- more --\r\n");
    EXPECT_EQ(rtl::stopStatus(), 0);  // used up by the run it ended

    // The front end goes on: the next report, of 5 lines, runs to its end without a pause
    // (the stop answered the pause as a key would).
    rtl::setKeySource(nullptr);
    WriteFile(drive.work / "five.bin", "abcde");
    WriteFile(drive.work / "other.bin", "vwxyz");
    EXPECT_EQ(RunLine("five.bin other.bin"), 0);
    EXPECT_EQ(StoredText().find("-- more --"), std::string::npos);
    EXPECT_NE(StoredText().find("Thanks for using"), std::string::npos);
    EXPECT_EQ(StoredText().find("^C"), std::string::npos);
}

TEST_F(StopTest, CtrlCEndsAComparisonOfGigabytesWithNoDifference) {
    // Sparse files: 64 GiB of zeros each, read at the speed of memory.
    for (const char* name : {"m.bin", "c.bin"}) {
        const int fd = ::open((drive.work / name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 64ll << 30), 0);
        ::close(fd);
    }
    headless::KeyPress('C', headless::MOD_CTRL);  // typed while the comparison runs
    EXPECT_EQ(RunLine("m.bin c.bin"), 130);
    EXPECT_EQ(StoredText().find("Thanks for using"), std::string::npos);
    // The Ctrl+C went to the run, not to the window afterwards (where it would copy).
    Pump();
    EXPECT_EQ(rtl::stopStatus(), 0);
}

TEST_F(StopTest, CtrlCEndsTypeOfALargeAndOfAnEndlessFile) {
    std::string text;
    for (int i = 0; i < 400000; ++i) text += "line " + std::to_string(i) + "\n";
    WriteFile(drive.work / "big.txt", text);
    for (const char* line : {"type big.txt", "type /dev/zero"}) {
        headless::KeyPress('C', headless::MOD_CTRL);
        EXPECT_EQ(RunLine(line), 0) << line;
        EXPECT_LT(sOutput.count, 400000u) << line;
        // What was typed out before the stop is kept, line for line, and "^C" after it.
        const Lines stored = StoredLines();
        ASSERT_GE(stored.size(), 2u) << line;
        EXPECT_EQ(stored.back(), "^C\n") << line;
        for (std::size_t i = 0; i + 2 < stored.size() && std::string(line) == "type big.txt"; ++i)
            ASSERT_EQ(stored[i], "line " + std::to_string(i) + "\n");
    }
}

// Watches for `fifo` to be open in this process (a run waiting on it), then does `stop`. Should
// it never be seen, or the run not end, a writer comes after 30 s and goes again, so that the
// test fails instead of hanging.
struct StopOnceOpen {
    std::atomic<bool> done{false};
    std::atomic<bool> seen{false};
    std::atomic<bool> rescued{false};
    std::thread thread;
    StopOnceOpen(const fs::path& fifo, void (*stop)()) {
        thread = std::thread([this, fifo, stop] {
            for (int i = 0; i < 3000 && !done && !seen; ++i) {
                std::error_code ec;
                for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec))
                    if (fs::read_symlink(entry.path(), ec) == fifo) seen = true;
                if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (seen) stop();
            for (int i = 0; i < 3000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (done) return;
            rescued = true;
            const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::close(fd);
        });
    }
    ~StopOnceOpen() {
        done = true;
        thread.join();
    }
};

void StopAsCtrlCDoes() { rtl::requestStop(rtl::STOP_KEY, rtl::STOP_STATUS); }
void StopAsCloseDoes() { rtl::requestStop(rtl::STOP_CLOSE, rtl::STOP_STATUS); }
void SendSigterm() { ::kill(::getpid(), SIGTERM); }

TEST_F(StopTest, ARunWaitingForAFifoWithNoWriterStopsAtCtrlCCloseAndASignal) {
    const fs::path fifo = drive.work / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    WriteFile(drive.work / "a.bin", "abc");
    struct sigaction oldTerm;
    sigaction(SIGTERM, nullptr, &oldTerm);
    ASSERT_TRUE(plat::CatchStopSignals());
    struct Case {
        const char* line;
        void (*stop)();
        int status;  // of the run
    };
    const Case cases[] = {
        {"type fifo", StopAsCtrlCDoes, 0},  {"fifo a.bin", StopAsCtrlCDoes, 130},
        {"a.bin fifo", StopAsCloseDoes, 130}, {"type fifo", StopAsCloseDoes, 0},
        {"fifo a.bin", SendSigterm, 128 + SIGTERM},
    };
    for (const Case& c : cases) {
        rtl::clearStop();
        int16_t status;
        bool seen, rescued;
        {
            StopOnceOpen watcher(fifo, c.stop);
            status = RunLine(c.line);
            seen = watcher.seen;
            rescued = watcher.rescued;
        }
        EXPECT_TRUE(seen) << c.line;
        EXPECT_FALSE(rescued) << c.line;
        EXPECT_EQ(status, c.status) << c.line;
        EXPECT_EQ(StoredText().find("Read error"), std::string::npos) << c.line;
        if (c.stop == SendSigterm) {
            MSG m;  // the signal's request stays: the program ends after the run
            ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
            EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
            sigaction(SIGTERM, nullptr, nullptr);
        }
        rtl::clearStop();
    }
    sigaction(SIGTERM, &oldTerm, nullptr);
    // A key typed before the run stops it where it waits too (the wait reads it at once).
    headless::KeyPress('C', headless::MOD_CTRL);
    StopOnceOpen rescuer(fifo, [] {});
    EXPECT_EQ(RunLine("type fifo"), 0);
    EXPECT_FALSE(rescuer.rescued);
}

// A command that reports until a signal stops it.
int sSignal = 0;
int SignalledCommand(int, char**) {
    for (long i = 0; i < 10000000; ++i) {
        std::printf("row %ld\n", i);
        if (i == 5) raise(sSignal);
        rtl::stackCheck();
    }
    return 0;
}

TEST_F(StopTest, ASignalStopsTheRunThenEndsTheProgramWithItsStatus) {
    struct sigaction old[3];
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int i = 0; i < 3; ++i) sigaction(signals[i], nullptr, &old[i]);
    ASSERT_TRUE(plat::CatchStopSignals());
    exitCapture().sCommandMain = SignalledCommand;
    for (const int sig : signals) {
        sSignal = sig;
        EXPECT_EQ(RunLine("go >rows.txt"), 128 + sig) << sig;
        // Every finished line is in the redirect file and the store; the rows after the signal
        // stop at the next stop point.
        const Lines stored = StoredLines();
        ASSERT_GE(stored.size(), 6u) << sig;
        EXPECT_LT(stored.size(), 10000000u) << sig;
        std::string rows;
        for (std::size_t i = 0; i < stored.size(); ++i) rows += "row " + std::to_string(i) + "\n";
        EXPECT_EQ(StoredText(), rows) << sig;
        EXPECT_EQ(ReadFile(drive.work / "rows.txt"), rows) << sig;
        // The request stays: the message loop ends the program with the signal's status.
        MSG m;
        ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
        EXPECT_EQ(m.wParam, 128 + sig);
        rtl::clearStop();
        sigaction(sig, nullptr, nullptr);
        ASSERT_TRUE(plat::CatchStopSignals());  // the first signal gave the second to the system
    }
    for (int i = 0; i < 3; ++i) sigaction(signals[i], &old[i], nullptr);
}

}  // namespace
