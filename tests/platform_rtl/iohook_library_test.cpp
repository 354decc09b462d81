// While the hook is installed, only the hook's own thread writes to it, and only outside calls
// into the libraries under the platform: a library's message reaches the real descriptor 2.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/internal/library_call.h"
#include "platform/rtl.h"

namespace {

std::string sHooked;

int Recording(int function, int, void* buffer, unsigned count) {
    if (function != rtl::DOS_WRITE) return -1;
    sHooked.append(static_cast<const char*>(buffer), count);
    return static_cast<int>(count);
}

// Descriptor 2 goes to a file for the lifetime of the object; text() reads what reached it.
class Descriptor2Capture {
public:
    Descriptor2Capture() {
        char name[] = "/tmp/vork-fd2-XXXXXX";
        fd_ = mkstemp(name);
        unlink(name);
        saved_ = dup(STDERR_FILENO);
        dup2(fd_, STDERR_FILENO);
    }
    ~Descriptor2Capture() {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        close(fd_);
    }
    std::string text() const {
        std::string out;
        char buffer[256];
        ssize_t n;
        for (off_t at = 0; (n = pread(fd_, buffer, sizeof buffer, at)) > 0; at += n) out.append(buffer, static_cast<size_t>(n));
        return out;
    }

private:
    int fd_ = -1;
    int saved_ = -1;
};

void Print(int handle, const char* text) {
    std::FILE* stream = handle == 1 ? stdout : stderr;
    std::fputs(text, stream);
    std::fflush(stream);
}

class RtlLibraryOutput : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        sHooked.clear();
        rtl::setIoHook(Recording);
    }
    void TearDown() override { rtl::setIoHook(nullptr); }
};

TEST_P(RtlLibraryOutput, InsideLibraryCallGoesToDescriptor2) {
    Descriptor2Capture fd2;
    Print(GetParam(), "mine\n");
    {
        rtl::LibraryCall outer;
        {
            rtl::LibraryCall inner;  // scopes nest
        }
        EXPECT_TRUE(rtl::insideLibraryCall());
        Print(GetParam(), "ALSA lib pcm.c: cannot open\n");
    }
    EXPECT_FALSE(rtl::insideLibraryCall());
    Print(GetParam(), "mine again\n");
    EXPECT_EQ(sHooked, "mine\r\nmine again\r\n");
    EXPECT_EQ(fd2.text(), "ALSA lib pcm.c: cannot open\n");  // as written, no CR added
}

TEST_P(RtlLibraryOutput, AnotherThreadGoesToDescriptor2) {
    Descriptor2Capture fd2;
    const int handle = GetParam();
    std::thread([handle] { Print(handle, "from the audio thread\n"); }).join();
    Print(handle, "from the hook's thread\n");
    EXPECT_EQ(sHooked, "from the hook's thread\r\n");
    EXPECT_EQ(fd2.text(), "from the audio thread\n");
}

TEST_P(RtlLibraryOutput, ThreadThatInstalledTheHookAgainOwnsIt) {
    // The hook installed on another thread: this thread's writes are a stranger's now.
    rtl::setIoHook(nullptr);
    std::thread([] { rtl::setIoHook(Recording); }).join();
    Descriptor2Capture fd2;
    Print(GetParam(), "stranger\n");
    EXPECT_EQ(sHooked, "");
    EXPECT_EQ(fd2.text(), "stranger\n");
    rtl::setIoHook(nullptr);
    rtl::setIoHook(Recording);
    Print(GetParam(), "owner\n");
    EXPECT_EQ(sHooked, "owner\r\n");
}

INSTANTIATE_TEST_SUITE_P(Stream, RtlLibraryOutput, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Stdout" : "Stderr"; });

// A process that ends without its display drops what the hooked streams still hold instead of
// handing it to the hook; the last flush of every stream then cannot reach the display.
TEST(RtlLibraryOutputDeathTest, AbandonedHookTakesNothing) {
    EXPECT_EXIT(
        {
            rtl::setIoHook(Recording);
            std::fputs("half a line", stdout);
            rtl::abandonIoHook();
            std::fputs("and more\n", stderr);
            std::fflush(nullptr);
            const char* verdict = sHooked.empty() ? "nothing reached the hook\n" : "the hook was called\n";
            ssize_t ignored = write(STDERR_FILENO, verdict, std::strlen(verdict));
            (void)ignored;
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "^nothing reached the hook\n$");
}

}  // namespace
