// A hook that writes to the standard streams while it handles a request of theirs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl.h"

namespace {

struct Request {
    int handle;
    std::string text;
};
std::vector<Request> sRequests;

// Records every request; while handling the first line of a stream it prints a report of its
// own to `sReportTo` (1 standard output, 2 standard error), as the line store does when its
// memory runs out.
int sReportTo = 1;
bool sReported = false;
int Reporting(int function, int handle, void* buffer, unsigned count) {
    if (function != rtl::DOS_WRITE) return -1;
    sRequests.push_back({handle, std::string(static_cast<const char*>(buffer), count)});
    if (!sReported) {
        sReported = true;
        std::fputs("inner\n", sReportTo == 1 ? stdout : stderr);
        if (sReportTo == 1) std::fflush(stdout);
    }
    return static_cast<int>(count);
}

std::string Sequence() {
    std::string s;
    for (const Request& r : sRequests) s += std::to_string(r.handle) + ":" + r.text + "|";
    return s;
}

class RtlNestedHook : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        sRequests.clear();
        sReported = false;
        sReportTo = GetParam();
    }
    void TearDown() override { rtl::setIoHook(nullptr); }
};

TEST_P(RtlNestedHook, OuterRequestIsHandedOverOnce) {
    rtl::setIoHook(Reporting);
    std::fputs("outer\n", stdout);
    std::fputs("after\n", stdout);
    std::fputs("err\n", stderr);
    rtl::setIoHook(nullptr);
    const std::string inner = std::to_string(GetParam()) + ":inner\r\n|";
    EXPECT_EQ(Sequence(), "1:outer\r\n|" + inner + "1:after\r\n|2:err\r\n|");
}

INSTANTIATE_TEST_SUITE_P(ReportTo, RtlNestedHook, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Stdout" : "Stderr"; });

}  // namespace
