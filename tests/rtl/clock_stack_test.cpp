// The clock and the stack check.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/rtl.h"

namespace {

TEST(RtlClock, CountsHundredthsFromStart) {
    const long before = rtl::clock();
    EXPECT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const long after = rtl::clock();
    EXPECT_GE(after - before, 11);  // at least 110 ms have passed, in hundredths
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
