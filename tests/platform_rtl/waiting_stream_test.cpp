// Files that wait for another process: a FIFO with no writer, with a writer that never writes,
// and one opened for writing with no reader. While a run may be stopped, the wait serves the
// host and a stop ends it; without a host (the console program) it waits for the other end and
// a Ctrl+C ends the program as usual.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/rtl.h"

namespace {

struct FifoFolder {
    std::string dir;
    std::string fifo;
    FifoFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rtl-fifo-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        fifo = dir + "/fifo";
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    }
    ~FifoFolder() { std::filesystem::remove_all(dir); }
};

// Should a wait never end, the other end comes after 30 s with a byte and goes again, so that
// the test fails instead of hanging.
struct Rescuer {
    std::atomic<bool> done{false};
    std::thread thread;
    explicit Rescuer(const std::string& fifo) {
        thread = std::thread([this, fifo] {
            for (int i = 0; i < 3000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (done) return;
            const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            [[maybe_unused]] const ssize_t n = ::write(fd, "x", 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a writer's open sees it
            ::close(fd);
        });
    }
    ~Rescuer() {
        done = true;
        thread.join();
    }
};

// The host: counts its serves and asks for a stop at the third, as a Ctrl+C read there would.
int sServes = 0;
void StopAtThirdServe(rtl::ServeReason) {
    if (++sServes == 3) rtl::requestStop(rtl::STOP_KEY, rtl::STOP_STATUS);
}
struct StoppableHost {
    StoppableHost() {
        sServes = 0;
        rtl::clearStop();
        rtl::setServeHook(StopAtThirdServe);
        rtl::setStoppable(true);
    }
    ~StoppableHost() {
        rtl::setStoppable(false);
        rtl::setServeHook(nullptr);
        rtl::clearStop();
    }
};

TEST(RtlWaitingStream, AWaitForTheOtherEndServesTheHostAndEndsAtAStop) {
    enum Other { NO_WRITER, SILENT_WRITER, NO_READER };
    for (const Other other : {NO_WRITER, SILENT_WRITER, NO_READER}) {
        FifoFolder folder;
        const StoppableHost host;
        const Rescuer rescuer(folder.fifo);
        if (other == NO_READER) {
            errno = 0;
            EXPECT_EQ(rtl::fopen(folder.fifo.c_str(), "w"), nullptr);
            EXPECT_EQ(errno, EINTR);
        } else {
            std::FILE* f = rtl::fopen(folder.fifo.c_str(), "rb");
            ASSERT_NE(f, nullptr) << other;  // the open itself never waits for a writer
            const int writer = other == SILENT_WRITER ? ::open(folder.fifo.c_str(), O_WRONLY | O_NONBLOCK) : -1;
            if (other == SILENT_WRITER) {
                ASSERT_GE(writer, 0);
            }
            char buffer[64];
            EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 0u) << other;
            EXPECT_TRUE(std::ferror(f)) << other;  // ended by the stop, not at an end of file
            std::fclose(f);
            if (writer >= 0) ::close(writer);
        }
        EXPECT_GE(sServes, 3) << other;
        EXPECT_EQ(rtl::stopStatus(), rtl::STOP_STATUS) << other;
    }
}

// Without a host the waits are those of the file itself: the data of a writer that comes
// later, the end of the file when it leaves, a reader that comes later for a writer.
TEST(RtlWaitingStream, WithoutAHostTheOtherEndIsWaitedFor) {
    FifoFolder folder;
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::FILE* w = std::fopen(folder.fifo.c_str(), "w");
        ASSERT_NE(w, nullptr);
        std::fputs("late line\n", w);
        std::fclose(w);
    });
    std::FILE* f = rtl::fopen(folder.fifo.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[64] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer - 1, f), 10u);
    EXPECT_STREQ(buffer, "late line\n");
    EXPECT_TRUE(std::feof(f));
    EXPECT_FALSE(std::ferror(f));
    std::fclose(f);
    writer.join();

    std::string read;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::FILE* r = std::fopen(folder.fifo.c_str(), "r");
        ASSERT_NE(r, nullptr);
        for (int c; (c = std::fgetc(r)) != EOF;) read += static_cast<char>(c);
        std::fclose(r);
    });
    std::FILE* w = rtl::fopen(folder.fifo.c_str(), "w");
    ASSERT_NE(w, nullptr);
    EXPECT_GT(std::fputs("to the reader\n", w), 0);
    EXPECT_EQ(std::fclose(w), 0);
    reader.join();
    EXPECT_EQ(read, "to the reader\n");
}

TEST(RtlWaitingStreamDeathTest, AConsoleProgramWaitingForAWriterEndsAtCtrlC) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FifoFolder folder;
    EXPECT_EXIT(
        {
            std::signal(SIGINT, SIG_DFL);
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ::kill(::getpid(), SIGINT);
            }).detach();
            std::FILE* f = rtl::fopen(folder.fifo.c_str(), "rb");
            char buffer[16];
            if (f) (void)!std::fread(buffer, 1, sizeof buffer, f);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
