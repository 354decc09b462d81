// Stopping a run: where a stop request takes effect, what the host's serve hook is told, and the
// signals that ask the program to end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl.h"

namespace {

struct Exited {
    int status;
};
void ThrowStatus(int status) { throw Exited{status}; }

std::string sTrace;
void NoteExitFunction() { sTrace += "f"; }

// The state a test leaves behind: no request, no hooks, nothing stoppable.
struct StopState {
    ~StopState() {
        while (rtl::stoppable()) rtl::setStoppable(false);
        rtl::clearStop();
        rtl::setServeHook(nullptr);
        rtl::setExitHook(nullptr);
        rtl::setKeySource(nullptr);
    }
};

// The status a stop point ended with, -1 when it returned.
int StatusAtStopPoint() {
    try {
        rtl::stopPoint();
    } catch (const Exited& e) {
        return e.status;
    }
    return -1;
}

TEST(RtlStop, AStopEndsOnlyAStoppableRunWhoseExitIsCaptured) {
    StopState restore;
    struct Case {
        bool requested, stoppable, hooked;
        int status;
    };
    const Case cases[] = {
        {true, true, true, 130},  // ends there, with the request's status
        {false, true, true, -1},  // nothing asked
        {true, false, true, -1},  // between runs the request waits
        {true, true, false, -1},  // nothing captures the exit: nothing to end
    };
    for (const Case& c : cases) {
        rtl::clearStop();
        if (c.requested) rtl::requestStop(rtl::STOP_KEY, rtl::STOP_STATUS);
        rtl::setStoppable(c.stoppable);
        rtl::setExitHook(c.hooked ? ThrowStatus : nullptr);
        EXPECT_EQ(StatusAtStopPoint(), c.status) << c.requested << c.stoppable << c.hooked;
        EXPECT_EQ(rtl::pollStop(), c.requested && c.stoppable);
        if (c.stoppable) rtl::setStoppable(false);
    }
}

TEST(RtlStop, TheRunEndsAsAnExitWouldAtTheStackCheckAndTheKeyWait) {
    StopState restore;
    rtl::setStoppable(true);
    rtl::setExitHook(ThrowStatus);
    const rtl::ExitTable saved = rtl::exitTable();
    for (int point = 0; point < 3; ++point) {
        rtl::requestStop(rtl::STOP_KEY, rtl::STOP_STATUS);
        sTrace.clear();
        rtl::atexit(NoteExitFunction);
        int status = -1;
        try {
            if (point == 0) rtl::stackCheck();
            if (point == 1) rtl::kbhit();
            if (point == 2) rtl::getch();
        } catch (const Exited& e) {
            status = e.status;
        }
        EXPECT_EQ(status, 130) << point;
        EXPECT_EQ(sTrace, "f") << point;  // the command's exit functions ran
        rtl::clearStop();
    }
    rtl::exitTable() = saved;
}

TEST(RtlStop, TheFirstRequestStandsButASignalReplacesIt) {
    StopState restore;
    rtl::requestStop(rtl::STOP_CLOSE, 130);
    rtl::requestStop(rtl::STOP_KEY, 131);
    EXPECT_EQ(rtl::stopCause(), rtl::STOP_CLOSE);
    EXPECT_EQ(rtl::stopStatus(), 130);
    rtl::requestStop(rtl::STOP_SIGNAL, 143);
    EXPECT_EQ(rtl::stopCause(), rtl::STOP_SIGNAL);
    EXPECT_EQ(rtl::stopStatus(), 143);
    rtl::clearStop();
    EXPECT_EQ(rtl::stopCause(), rtl::STOP_NONE);
    EXPECT_EQ(rtl::stopStatus(), 0);
}

std::vector<rtl::ServeReason> sReasons;
int sNested = 0;
void RecordServe(rtl::ServeReason reason) {
    sReasons.push_back(reason);
    // A hook that reaches a stop point itself is not served again from inside.
    rtl::stackCheck();
    ++sNested;
}
int AlwaysKey() { return 1; }
int KeyQ() { return 'q'; }

TEST(RtlStop, TheServeHookHearsWhetherTheCommandWaitsOrGoesOn) {
    StopState restore;
    rtl::setServeHook(RecordServe);
    const rtl::KeySource keys{AlwaysKey, KeyQ};
    rtl::setKeySource(&keys);
    sReasons.clear();
    sNested = 0;
    EXPECT_TRUE(rtl::serveNow(rtl::SERVE_RUNNING));
    EXPECT_EQ(rtl::getch(), 'q');
    // The getch just after the forced serve is not due for a serve, but its key always tells
    // the host that the command goes on.
    ASSERT_FALSE(sReasons.empty());
    EXPECT_EQ(sReasons.front(), rtl::SERVE_RUNNING);
    EXPECT_EQ(sReasons.back(), rtl::SERVE_RESUMED);
    EXPECT_EQ(sNested, static_cast<int>(sReasons.size()));
    // Other threads (a comparison's workers) never serve and never end a run.
    rtl::requestStop(rtl::STOP_KEY, rtl::STOP_STATUS);
    rtl::setStoppable(true);
    rtl::setExitHook(ThrowStatus);
    bool served = true, polled = true;
    std::thread([&] {
        served = rtl::serveNow(rtl::SERVE_RUNNING);
        polled = rtl::pollStop();
        rtl::stopPoint();
    }).join();
    EXPECT_FALSE(served);
    EXPECT_FALSE(polled);
}

std::atomic<int> sWakes{0};
void CountWake() { ++sWakes; }

TEST(RtlStop, ASignalRequestsAStopAndWakesTheWindow) {
    StopState restore;
    struct sigaction old[3];
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int i = 0; i < 3; ++i) sigaction(signals[i], nullptr, &old[i]);
    ASSERT_TRUE(rtl::catchStopSignals(CountWake));
    for (int i = 0; i < 3; ++i) {
        rtl::clearStop();
        const int before = sWakes.load();
        raise(signals[i]);
        EXPECT_EQ(rtl::stopCause(), rtl::STOP_SIGNAL);
        EXPECT_EQ(rtl::stopStatus(), 128 + signals[i]);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (sWakes.load() == before && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GT(sWakes.load(), before) << signals[i];
    }
    for (int i = 0; i < 3; ++i) sigaction(signals[i], &old[i], nullptr);
}

TEST(RtlStopDeathTest, AProgramEndedByASignalExitsWithItsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rtl::catchStopSignals(nullptr);
            raise(SIGTERM);  // noted; the program goes on to its normal end
            rtl::exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EXIT(
        {
            rtl::catchStopSignals(nullptr);
            raise(SIGHUP);
            raise(SIGHUP);  // a second one ends it at once
            rtl::exit(0);
        },
        ::testing::KilledBySignal(SIGHUP), "");
}

TEST(RtlStopDeathTest, AClosedPipeFailsAsAWriteAndSigquitEndsTheProgramWithItsDefault) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGQUIT, SIG_IGN);  // as a shell starts a job in the background
            rtl::catchStopSignals(nullptr);
            int fds[2];
            if (pipe(fds) != 0) std::_Exit(2);
            close(fds[0]);
            if (write(fds[1], "x", 1) != -1 || errno != EPIPE) std::_Exit(3);
            struct rlimit noCore = {};  // no core file in the test's folder
            setrlimit(RLIMIT_CORE, &noCore);
            raise(SIGQUIT);
            std::_Exit(4);
        },
        ::testing::KilledBySignal(SIGQUIT), "");
}

}  // namespace
