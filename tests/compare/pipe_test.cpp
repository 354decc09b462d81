// Files that cannot be mapped, read on threads of their own: pipes whose writers give their
// bytes in pieces of every size and pace agree with a comparison one byte at a time, and a run
// that waits on a writer can be stopped, its readers joined.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <random>
#include <thread>
#include <unistd.h>

#include "harness.h"

namespace {

using harness::AfterBanner;
using harness::RunCommand;

// A pipe fed from a thread: `bytes` in pieces of random length, now and then after a pause,
// then the end. The command opens it by name.
struct FedPipe {
    int fds[2] = {-1, -1};
    std::thread writer;

    FedPipe(std::string bytes, std::uint64_t seed) {
        if (pipe(fds) != 0) return;
        writer = std::thread([this, bytes = std::move(bytes), seed] {
            std::mt19937_64 rng(seed);
            for (std::size_t at = 0; at < bytes.size();) {
                const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + rng() % (rng() % 4 ? 5000 : 300000));
                const ssize_t put = write(fds[1], bytes.data() + at, n);
                if (put <= 0) break;  // the command read all it wanted and the pipe was closed
                at += static_cast<std::size_t>(put);
                if (rng() % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
            }
            close(fds[1]);
        });
    }
    std::string Name() const { return "/dev/fd/" + std::to_string(fds[0]); }
    // After the run: the writer of bytes the command did not want ends on the closed pipe.
    ~FedPipe() {
        close(fds[0]);
        if (writer.joinable()) writer.join();
    }
};

struct IgnoreBrokenPipes {
    IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }
    ~IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_DFL); }
};

TEST(TessarinPipes, AgreeWithByteAtATime) {
    IgnoreBrokenPipes ignore;
    harness::TempDir dir;
    std::mt19937_64 rng(7);
    struct Case {
        const char* name;
        std::size_t masterSize, checkSize;
        int differences;
        bool checkIsFile;  // the check file a regular file, the master a pipe
        std::int64_t start, end;
        std::size_t blockBytes;
    };
    const Case cases[] = {
        {"both pipes, equal", 3 << 20, 3 << 20, 0, false, 0, 0, 0},
        {"both pipes, differences, small blocks", 700001, 700001, 300, false, 0, 0, 8191},
        {"master shorter", 500000, 900000, 40, false, 0, 0, 8191},
        {"check shorter, command's blocks", 2500000, 1900000, 40, false, 0, 0, 0},
        {"a start read up to, a range", 900000, 900000, 200, false, 123457, 600000, 8191},
        {"a range that ends before the writers do", 3 << 20, 3 << 20, 50, false, 0, 70000, 0},
        {"a start past the end", 1000, 1000, 5, false, 5000, 0, 8191},
        {"pipe against a file", 1500000, 1500000, 100, true, 77, 0, 65536},
        {"empty pipes", 0, 0, 0, false, 0, 0, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        std::string m(t.masterSize, '\0');
        for (auto& ch : m) ch = static_cast<char>(rng());
        std::string c = m.substr(0, std::min(t.masterSize, t.checkSize));
        while (c.size() < t.checkSize) c.push_back(static_cast<char>(rng()));
        for (int k = 0; k < t.differences && !c.empty(); ++k) c[rng() % c.size()] ^= static_cast<char>(1 + rng() % 255);
        harness::GeometryScope scope({false, 0, t.blockBytes, 0, 0});
        std::vector<std::string> options;
        char text[32];
        if (t.start) options.push_back((std::snprintf(text, sizeof text, "-b%llX", static_cast<unsigned long long>(t.start)), text));
        if (t.end) options.push_back((std::snprintf(text, sizeof text, "-e%llX", static_cast<unsigned long long>(t.end)), text));
        std::int16_t count = 1;
        const std::string expected = harness::ByteAtATime(m, c, t.start, t.end, count) + "Thanks for using Tessarin.";
        FedPipe master(m, rng());
        std::unique_ptr<FedPipe> checkPipe;
        std::string checkName;
        if (t.checkIsFile) {
            checkName = dir.Write("c", c);
        } else {
            checkPipe = std::make_unique<FedPipe>(c, rng());
            checkName = checkPipe->Name();
        }
        std::vector<std::string> args{master.Name(), checkName};
        args.insert(args.end(), options.begin(), options.end());
        tessarin::lineCount = 0;
        const harness::Run run = RunCommand(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(AfterBanner(run), expected);
        EXPECT_EQ(tessarin::lineCount, count);
    }
}

// A writer that never writes: the run waits on it, and a stop ends the run there as an exit
// would, its readers woken and joined.
TEST(TessarinPipes, RunWaitingOnAWriterCanBeStopped) {
    harness::TempDir dir;
    const std::string file = dir.Write("f", std::string(100000, 'x'));
    for (const bool masterWaits : {true, false}) {
        SCOPED_TRACE(masterWaits ? "the master file waits" : "the check file waits");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], "xxxx", 4), 4);  // some bytes, then nothing more
        const std::string waiting = "/dev/fd/" + std::to_string(fds[0]);
        harness::GeometryScope scope({false, 0, 0, 0, 0});
        const int threadsBefore = harness::ThreadCount();
        rtl::setStoppable(true);
        // Should the stop not end the run, the writer ends after a while, so the test fails
        // rather than waits for ever.
        std::mutex lock;
        std::condition_variable ended;
        bool runEnded = false;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            rtl::requestStop(rtl::STOP_KEY, rtl::STOP_STATUS);
            std::unique_lock<std::mutex> held(lock);
            if (!ended.wait_for(held, std::chrono::seconds(5), [&] { return runEnded; })) close(fds[1]);
        });
        tessarin::lineCount = 0;
        const auto began = std::chrono::steady_clock::now();
        const harness::Run run = RunCommand(masterWaits ? std::vector<std::string>{waiting, file}
                                                        : std::vector<std::string>{file, waiting});
        const auto took = std::chrono::steady_clock::now() - began;
        {
            std::lock_guard<std::mutex> held(lock);
            runEnded = true;
        }
        ended.notify_one();
        stopper.join();
        rtl::setStoppable(false);
        rtl::clearStop();
        close(fds[0]);
        if (took < std::chrono::seconds(5)) close(fds[1]);
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, rtl::STOP_STATUS);
        EXPECT_LT(took, std::chrono::seconds(5));
        // A joined thread may linger in the task list for a moment after it is gone.
        int threads = harness::ThreadCount();
        for (int i = 0; i < 100 && threads != threadsBefore; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            threads = harness::ThreadCount();
        }
        EXPECT_EQ(threads, threadsBefore);
    }
}

// Bytes that came are compared while the writer waits for more: here it waits for the report's
// first pause, which the first bytes bring.
TEST(TessarinPipes, BytesThatCameAreComparedWhileTheWriterWaits) {
    IgnoreBrokenPipes ignore;
    harness::TempDir dir;
    const std::string check = dir.Write("c", std::string(128, 'b'));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::mutex lock;
    std::condition_variable keyRead;
    bool paused = false;
    bool pausedInTime = false;
    std::thread writer([&] {
        if (write(fds[1], std::string(64, 'a').data(), 64) != 64) return;
        std::unique_lock<std::mutex> held(lock);
        pausedInTime = keyRead.wait_for(held, std::chrono::seconds(5), [&] { return paused; });
        held.unlock();
        if (write(fds[1], std::string(64, 'a').data(), 64) != 64) return;
        close(fds[1]);
    });
    harness::GeometryScope scope({false, 0, 0, 0, 0});
    harness::RunOptions options;
    options.onKey = [&](int key) {
        if (key != 1) return;
        std::lock_guard<std::mutex> held(lock);
        paused = true;
        keyRead.notify_one();
    };
    tessarin::lineCount = 0;
    const harness::Run run = RunCommand({"/dev/fd/" + std::to_string(fds[0]), check}, options);
    writer.join();
    close(fds[0]);
    EXPECT_TRUE(pausedInTime);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.keysRead, 6);  // 128 lines: pauses after 18, then every 21
}

}  // namespace
