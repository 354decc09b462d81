// Stopping a run. A stop is asked for by a key, by closing the window or by a signal; it takes
// effect only where the command calls the run-time library from its own code, so the run ends
// as an exit would, never in the middle of a C library call whose locks would stay held.
#include "platform/rtl.h"
#include "platform/rtl/waiting_stream.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace rtl {
namespace {

// The pending request: its status (0 none) and cause. A signal handler writes them, so they
// are lock-free atomics; the first request wins until it is cleared.
std::atomic<int> sStopStatus{0};
std::atomic<int> sStopCause{STOP_NONE};
std::atomic<int> sStoppable{0};

ServeHook sServeHook = nullptr;
bool sServing = false;

// The thread that runs hosted commands: the one that loaded the program. Other threads (the
// comparison's workers) never end a run.
const pthread_t sCommandThread = pthread_self();

// A signal wakes the window's thread through a pipe that a thread of its own watches: the
// handler may only write a byte.
int sWakeRead = -1;
std::atomic<int> sWakeWrite{-1};  // read by the signal handler
std::atomic<void (*)()> sWake{nullptr};

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The coarse clock costs a few nanoseconds: stop points come at every block a command reads.
std::int64_t NowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
std::int64_t sLastServe = -1000;
constexpr std::int64_t kServeIntervalMs = 16;

void OnStopSignal(int sig) {
    const int savedErrno = errno;
    requestStop(STOP_SIGNAL, 128 + sig);
    // A second signal of the kind ends the process at once: a command stuck where it never
    // calls the run-time library (a read that blocks) can still be ended.
    struct sigaction sa{};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    if (const int fd = sWakeWrite.load(); fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void* WatchWakePipe(void*) {
    char byte;
    for (;;) {
        const ssize_t n = ::read(sWakeRead, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return nullptr;
        if (const auto wake = sWake.load()) wake();
    }
}

bool OnCommandThread() { return pthread_equal(pthread_self(), sCommandThread) != 0; }

pthread_t sWatcher;

// At the end of the process the watcher goes first, before what it wakes is torn down.
void StopWatcher() {
    const int fd = sWakeWrite.exchange(-1);  // the handler no longer writes there
    if (fd < 0) return;
    ::close(fd);  // the watcher reads the end of the pipe and returns
    pthread_join(sWatcher, nullptr);
    ::close(sWakeRead);
    sWakeRead = -1;
}

}  // namespace

void requestStop(StopCause cause, int status) {
    if (status == 0) return;
    // A signal outranks a key or a close: it ends the program too, with its own status.
    if (cause == STOP_SIGNAL) {
        sStopCause.store(cause);
        sStopStatus.store(status);
        return;
    }
    int none = 0;
    if (sStopStatus.compare_exchange_strong(none, status)) sStopCause.store(cause);
}

int stopStatus() { return sStopStatus.load(); }

StopCause stopCause() { return sStopStatus.load() ? static_cast<StopCause>(sStopCause.load()) : STOP_NONE; }

void clearStop() {
    sStopCause.store(STOP_NONE);
    sStopStatus.store(0);
}

void setStoppable(bool on) {
    if (on)
        sStoppable.fetch_add(1);
    else if (sStoppable.load() > 0)
        sStoppable.fetch_sub(1);
}

bool stoppable() { return sStoppable.load() > 0; }

void setServeHook(ServeHook hook) { sServeHook = hook; }

bool serveNow(ServeReason reason) {
    if (!sServeHook || sServing || !OnCommandThread()) return false;
    sServing = true;
    if (reason != SERVE_RESUMED) sLastServe = NowMs();
    sServeHook(reason);
    sServing = false;
    return true;
}

void serveSoon() { sLastServe = -1000; }

namespace detail {
bool StopsReachWaits() { return OnCommandThread() && (sServeHook || stoppable()); }
}  // namespace detail

bool pollStop(ServeReason reason) {
    if (!OnCommandThread()) return false;
    if (sServeHook && !sServing && NowMs() - sLastServe >= kServeIntervalMs) serveNow(reason);
    return sStopStatus.load() != 0 && stoppable();
}

void stopPoint(ServeReason reason) {
    if (!pollStop(reason) || sServing || !exitHook()) return;
    rtl::exit(sStopStatus.load());
}

bool catchStopSignals(void (*wake)()) {
    sWake.store(wake);
    if (sWakeRead < 0) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) {
            sWakeRead = fds[0];
            // The watcher only ever waits on the pipe; every signal stays with the other threads.
            sigset_t all, previous;
            sigfillset(&all);
            pthread_sigmask(SIG_SETMASK, &all, &previous);
            const bool started = pthread_create(&sWatcher, nullptr, WatchWakePipe, nullptr) == 0;
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
            if (started) {
                sWakeWrite.store(fds[1]);
                std::atexit(StopWatcher);
            } else {
                ::close(fds[0]);
                ::close(fds[1]);
                sWakeRead = -1;
            }
        }
    }
    struct sigaction sa{};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    bool ok = true;
    for (const int sig : kStopSignals)
        if (sigaction(sig, &sa, nullptr) != 0) ok = false;
    // A write to a pipe whose reader has gone (standard error, a > FIFO) fails as a write.
    // SIGQUIT does what it does by default (a shell's background job starts with it ignored).
    struct sigaction plain{};
    sigemptyset(&plain.sa_mask);
    plain.sa_handler = SIG_IGN;
    if (sigaction(SIGPIPE, &plain, nullptr) != 0) ok = false;
    plain.sa_handler = SIG_DFL;
    if (sigaction(SIGQUIT, &plain, nullptr) != 0) ok = false;
    return ok && sWakeRead >= 0;
}

}  // namespace rtl
