// Catch and Throw: unwinding through nested frames, passing through inner Catches, and a
// CATCHBUF saved and restored around an inner run (what the exit frames of the host do).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win16.h"

namespace {

std::vector<std::string> sLog;

struct Frame {
    std::string name;
    explicit Frame(std::string n) : name(std::move(n)) {}
    ~Frame() { sLog.push_back("~" + name); }
};

CATCHBUF sBuf;

void Deep(int depth, int value) {
    Frame f("deep" + std::to_string(depth));
    if (depth > 0)
        Deep(depth - 1, value);
    else if (depth == 0)
        Throw(sBuf, value);
}

TEST(CatchThrow, ReturnsZeroOrTheThrownValueAndUnwinds) {
    sLog.clear();
    EXPECT_EQ(Catch(sBuf, [] { Frame f("body"); }), 0);
    EXPECT_EQ(sLog, (std::vector<std::string>{"~body"}));

    sLog.clear();
    EXPECT_EQ(Catch(sBuf, [] { Deep(2, 42); sLog.push_back("not reached"); }), 42);
    EXPECT_EQ(sLog, (std::vector<std::string>{"~deep0", "~deep1", "~deep2"}));
}

TEST(CatchThrow, ThrowToAnOuterBufferPassesInnerCatches) {
    sLog.clear();
    CATCHBUF inner;
    int innerResult = -1;
    const int outer = Catch(sBuf, [&] {
        Frame a("outer-frame");
        innerResult = Catch(inner, [] {
            Frame b("inner-frame");
            Throw(sBuf, 7);
        });
        sLog.push_back("not reached");
    });
    EXPECT_EQ(outer, 7);
    EXPECT_EQ(innerResult, -1);
    EXPECT_EQ(sLog, (std::vector<std::string>{"~inner-frame", "~outer-frame"}));
}

TEST(CatchThrow, RestoringASavedBufferRestoresTheTarget) {
    // An outer run captures into the buffer; a nested run saves it, captures its own
    // context into the same buffer, and restores the saved copy when it ends.
    int innerResult = -1;
    const int outerResult = Catch(sBuf, [&] {
        CATCHBUF saved;
        std::memcpy(saved, sBuf, sizeof saved);
        innerResult = Catch(sBuf, [] { Throw(sBuf, 3); });
        std::memcpy(sBuf, saved, sizeof saved);
        Throw(sBuf, 5);  // reaches the outer run again
    });
    EXPECT_EQ(innerResult, 3);
    EXPECT_EQ(outerResult, 5);

    // A copy of a buffer aims at the same Catch.
    CATCHBUF copy;
    EXPECT_EQ(Catch(sBuf, [&] {
                  std::memcpy(copy, sBuf, sizeof copy);
                  Throw(copy, 9);
              }),
              9);
}

TEST(CatchThrowDeath, ThrowWithoutACatchInProgressIsReported) {
    CATCHBUF stale;
    Catch(stale, [] {});
    EXPECT_DEATH(Throw(stale, 1), "names no Catch in progress");
    CATCHBUF never = {};
    EXPECT_DEATH(Throw(never, 1), "names no Catch in progress");
}

}  // namespace
