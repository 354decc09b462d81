// FatalAppExit ends the process at once with status 1, running no exit functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "platform/win16.h"

namespace {

TEST(FatalAppExitDeath, ShowsTheMessageAndEndsWithStatusOne) {
    EXPECT_EXIT(
        {
            // Had the exit functions run, the status would be 7.
            std::atexit([] { _exit(7); });
            FatalAppExit(0, "Warning: Memory may be corrupted.");
        },
        ::testing::ExitedWithCode(1), "Warning: Memory may be corrupted\\.");
}

}  // namespace
