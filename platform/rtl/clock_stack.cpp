// The clock in hundredths of a second, and the stack check with its fatal-error report.
#include "platform/rtl.h"

#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace rtl {
namespace {

std::int64_t NowNs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

const std::int64_t sStartNs = NowNs();

// The console program's report: the message on standard error, status 1. Nothing more runs
// on a stack that is nearly used up.
void DefaultFatalError(const char* message) {
    std::fflush(stdout);
    std::fputs(message, stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

FatalErrorHook sFatalErrorHook = DefaultFatalError;
std::size_t sStackReserve = DEFAULT_STACK_RESERVE;

// The lowest usable address of the calling thread's stack, 0 when it cannot be told.
thread_local std::uintptr_t tStackLow = 0;
thread_local bool tStackKnown = false;

std::uintptr_t StackLow() {
    if (!tStackKnown) {
        tStackKnown = true;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            std::size_t size = 0;
            std::size_t guard = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
                pthread_attr_getguardsize(&attr, &guard);
                tStackLow = reinterpret_cast<std::uintptr_t>(addr) + guard;
            }
            pthread_attr_destroy(&attr);
        }
    }
    return tStackLow;
}

}  // namespace

long clock() { return static_cast<long>((NowNs() - sStartNs) / 10000000); }

void setFatalErrorHook(FatalErrorHook hook) { sFatalErrorHook = hook ? hook : DefaultFatalError; }
FatalErrorHook fatalErrorHook() { return sFatalErrorHook; }

void setStackReserve(std::size_t bytes) { sStackReserve = bytes; }
std::size_t stackReserve() { return sStackReserve; }

std::size_t stackRemaining() {
    const std::uintptr_t low = StackLow();
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (low == 0) return static_cast<std::size_t>(-1);
    return here > low ? here - low : 0;
}

void stackCheck() {
    if (stackRemaining() < sStackReserve) sFatalErrorHook("Stack Overflow");
    stopPoint();
}

}  // namespace rtl
