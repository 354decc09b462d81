// The clock and the stack check.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/rtl.h"

namespace {

// The unit is a hundredth of a second of real time: what the clock counted over a sleep is
// held against the time that really passed, with a tolerance far below a factor of ten either
// way (a clock in thousandths or in tenths fails).
TEST(RtlClock, CountsHundredthsFromStart) {
    const long before = rtl::clock();
    EXPECT_GE(before, 0);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long after = rtl::clock();
    const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start).count();
    const long counted = after - before;
    EXPECT_GE(counted, passed / 10 - 2) << passed << " ms passed";
    EXPECT_LE(counted, passed / 10 + 2) << passed << " ms passed";
}

std::string sFatal;
void RecordFatal(const char* message) { sFatal = message; }

// Uses some stack on each level, so the check sees less remaining the deeper it goes.
int Recurse(int depth) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    rtl::stackCheck();
    if (!sFatal.empty() || depth == 0) return pad[0];
    return Recurse(depth - 1) + pad[0];
}

TEST(RtlStackCheck, QuietWithRoomReportsWhenShort) {
    rtl::setFatalErrorHook(RecordFatal);
    sFatal.clear();
    rtl::stackCheck();
    EXPECT_EQ(sFatal, "");
    EXPECT_GT(rtl::stackRemaining(), rtl::DEFAULT_STACK_RESERVE);

    // Leave only a little more than is now free: a few levels deeper the check trips.
    const std::size_t saved = rtl::stackReserve();
    rtl::setStackReserve(rtl::stackRemaining() - 4096);
    Recurse(1000);
    EXPECT_EQ(sFatal, "Stack Overflow");
    rtl::setStackReserve(saved);
    rtl::setFatalErrorHook(nullptr);
}

TEST(RtlStackCheckDeathTest, ConsoleProgramEndsWithStatusOne) {
    EXPECT_EXIT(
        {
            rtl::setStackReserve(static_cast<std::size_t>(1) << 40);
            rtl::stackCheck();
        },
        ::testing::ExitedWithCode(1), "Stack Overflow");
}

}  // namespace
