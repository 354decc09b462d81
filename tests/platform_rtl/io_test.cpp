// The low-level I/O hook and DOS requests on host descriptors.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/rtl.h"

namespace {

struct Request {
    int handle;
    std::string text;
};
std::vector<Request> sRequests;

int Record(int function, int handle, void* buffer, unsigned count) {
    if (function != rtl::DOS_WRITE || count == 0) return -1;  // shows as a missing request
    sRequests.push_back({handle, std::string(static_cast<const char*>(buffer), count)});
    return static_cast<int>(count);
}

// Takes at most 3 bytes a request, as a slow device might.
int Partial(int, int handle, void* buffer, unsigned count) {
    const unsigned n = count < 3 ? count : 3;
    sRequests.push_back({handle, std::string(static_cast<const char*>(buffer), n)});
    return static_cast<int>(n);
}

class RtlIoHook : public ::testing::Test {
protected:
    void SetUp() override {
        sRequests.clear();
        own = {stdout, stderr};
    }
    void TearDown() override {
        rtl::setIoHook(nullptr);
        EXPECT_EQ(stdout, own.first);
        EXPECT_EQ(stderr, own.second);
    }
    std::pair<std::FILE*, std::FILE*> own;
};

TEST_F(RtlIoHook, BufferingTextModeAndOrder) {
    rtl::setIoHook(Record);
    EXPECT_EQ(rtl::ioHook(), &Record);
    EXPECT_NE(stdout, own.first);

    std::printf("held");  // line-buffered: nothing until the line ends
    EXPECT_TRUE(sRequests.empty());
    std::fputs("now", stderr);  // unbuffered: at once
    std::printf(" line\nnext\n");
    std::fprintf(stderr, "a\nb\n");
    std::fputs("", stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    rtl::setIoHook(nullptr);  // before any check, so that a failure report is seen

    // In order; the standard error writes whole; a line of standard output goes out once it
    // is finished.
    std::string sequence;
    for (const auto& r : sRequests) sequence += std::to_string(r.handle) + ":" + r.text + "|";
    EXPECT_EQ(sequence.substr(0, 6), "2:now|");
    EXPECT_EQ(sequence.substr(sequence.size() - 9), "2:a\r\nb\r\n|");
    std::string out;
    for (const auto& r : sRequests)
        if (r.handle == 1) out += r.text;
    EXPECT_EQ(out, "held line\r\nnext\r\n");
}

TEST_F(RtlIoHook, LargeWriteArrivesWholeAndRemovalFlushes) {
    rtl::setIoHook(Record);
    const std::string big(20000, 'z');
    std::fputs(big.c_str(), stderr);
    const std::vector<Request> whole = sRequests;

    sRequests.clear();
    std::printf("unfinished");
    rtl::setIoHook(nullptr);  // what was buffered goes to the hook that installed it
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].text, big);
    ASSERT_EQ(sRequests.size(), 1u);
    EXPECT_EQ(sRequests[0].text, "unfinished");
}

TEST_F(RtlIoHook, PartialTakesGetTheRest) {
    rtl::setIoHook(Partial);
    std::fputs("abcdefgh\n", stderr);
    rtl::setIoHook(nullptr);
    std::string joined;
    for (const auto& r : sRequests) joined += r.text;
    EXPECT_EQ(joined, "abcdefgh\r\n");
}

TEST(RtlDosCall, ReadsAndWritesHostDescriptors) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    char text[] = "data";
    EXPECT_EQ(rtl::dosCall(rtl::DOS_WRITE, fds[1], text, 4), 4);
    char back[8] = {};
    EXPECT_EQ(rtl::dosCall(rtl::DOS_READ, fds[0], back, sizeof back), 4);
    EXPECT_STREQ(back, "data");
    EXPECT_EQ(rtl::dosCall(rtl::DOS_WRITE, fds[1], text, 0), 0);
    close(fds[0]);
    close(fds[1]);

    rtl::dosError() = 0;
    EXPECT_EQ(rtl::dosCall(rtl::DOS_READ, fds[0], back, 1), -1);
    EXPECT_EQ(rtl::dosError(), 6);  // invalid handle
    EXPECT_EQ(rtl::dosCall(0x99, 1, back, 1), -1);
    EXPECT_EQ(rtl::dosError(), 1);  // invalid function
}

}  // namespace
