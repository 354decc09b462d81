// exit, atexit and the copyable table of exit functions.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl.h"

namespace {

std::string sTrace;
struct Exited {
    int status;
};

void ThrowStatus(int status) { throw Exited{status}; }
void First() { sTrace += "1"; }
void Second() { sTrace += "2"; }
void CallsExitAgain() {
    sTrace += "x";
    rtl::exit(7);
}

// Runs rtl::exit(status) with the throwing hook; returns the status the hook saw.
int ExitThroughHook(int status) {
    rtl::setExitHook(ThrowStatus);
    int seen = -1;
    try {
        rtl::exit(status);
    } catch (const Exited& e) {
        seen = e.status;
    }
    rtl::setExitHook(nullptr);
    return seen;
}

TEST(RtlExit, RunsFunctionsLastFirstThenTheHook) {
    const rtl::ExitTable saved = rtl::exitTable();
    sTrace.clear();
    ASSERT_EQ(rtl::atexit(First), 0);
    ASSERT_EQ(rtl::atexit(Second), 0);
    EXPECT_EQ(ExitThroughHook(3), 3);
    EXPECT_EQ(sTrace, "21");
    EXPECT_EQ(rtl::exitTable().top, 0);  // each ran once and left the table
    rtl::exitTable() = saved;
}

TEST(RtlExit, HostRestoresTheTableAfterARun) {
    const rtl::ExitTable saved = rtl::exitTable();
    sTrace.clear();
    rtl::atexit(First);
    const rtl::ExitTable beforeRun = rtl::exitTable();
    rtl::atexit(Second);  // registered by the command during its run
    ExitThroughHook(1);
    EXPECT_EQ(sTrace, "21");
    rtl::exitTable() = beforeRun;
    sTrace.clear();
    ExitThroughHook(0);
    EXPECT_EQ(sTrace, "1");
    rtl::exitTable() = saved;
}

TEST(RtlExit, TableLimitAndReentry) {
    const rtl::ExitTable saved = rtl::exitTable();
    rtl::exitTable().top = 0;
    for (int i = 0; i < rtl::MAX_EXIT_FUNCTIONS; ++i) ASSERT_EQ(rtl::atexit(First), 0);
    EXPECT_EQ(rtl::atexit(First), -1);
    EXPECT_EQ(rtl::atexit(nullptr), -1);

    // An exit function that calls exit again: the rest still runs once, the last status wins.
    rtl::exitTable().top = 0;
    sTrace.clear();
    rtl::atexit(First);
    rtl::atexit(CallsExitAgain);
    rtl::atexit(Second);
    EXPECT_EQ(ExitThroughHook(2), 7);
    EXPECT_EQ(sTrace, "2x1");
    rtl::exitTable() = saved;
}

TEST(RtlExitDeathTest, WithoutHookEndsTheProcess) {
    EXPECT_EXIT(
        {
            std::fputs("flushed", stdout);
            rtl::exit(5);
        },
        ::testing::ExitedWithCode(5), "");
}

}  // namespace
