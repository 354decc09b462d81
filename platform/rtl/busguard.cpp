// Bus errors on mapped windows. Reading a mapped page that the file no longer has raises
// SIGBUS on the thread that read it; the signal is synchronous, so the handler runs on that
// thread, in the middle of that read. Each thread that reads mapped memory under runGuarded
// has its own jump target in thread-local storage: the handler jumps back to the guard of the
// thread it runs on, and no other thread's state is touched. A bus error on a thread with no
// guard active is not ours: it goes to the disposition the process had before.
#include "platform/rtl.h"

#include <csetjmp>
#include <csignal>
#include <mutex>

namespace rtl {
namespace {

thread_local sigjmp_buf* tTarget = nullptr;
thread_local const void* tFaultAddress = nullptr;

struct sigaction sPrevious;

void OnBusError(int sig, siginfo_t* info, void* context) {
    if (sigjmp_buf* target = tTarget) {
        tTarget = nullptr;
        tFaultAddress = info->si_addr;
        siglongjmp(*target, 1);  // restores the signal mask saved by sigsetjmp
    }
    if (sPrevious.sa_flags & SA_SIGINFO) {
        if (sPrevious.sa_sigaction) sPrevious.sa_sigaction(sig, info, context);
        return;
    }
    if (sPrevious.sa_handler != SIG_DFL && sPrevious.sa_handler != SIG_IGN) {
        sPrevious.sa_handler(sig);
        return;
    }
    // The default: a fault repeats on return and now ends the process; a signal sent by a
    // process is sent again.
    signal(SIGBUS, SIG_DFL);
    if (info->si_code <= 0) raise(sig);
}

void Install() {
    struct sigaction sa{};
    sa.sa_sigaction = OnBusError;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO;
    sigaction(SIGBUS, &sa, &sPrevious);
}

}  // namespace

bool runGuarded(void (*fn)(void*), void* arg, const void** faultAddress) {
    static std::once_flag installed;
    std::call_once(installed, Install);
    sigjmp_buf target;
    sigjmp_buf* const outer = tTarget;
    if (sigsetjmp(target, 1) == 0) {
        tTarget = &target;
        fn(arg);
        tTarget = outer;
        return true;
    }
    tTarget = outer;
    if (faultAddress) *faultAddress = tFaultAddress;
    return false;
}

}  // namespace rtl
