// exit and atexit with a table of exit functions that a host can copy and restore.
#include "platform/rtl.h"

#include <cstdlib>

namespace rtl {
namespace {

ExitTable sExitTable{};
ExitHook sExitHook = nullptr;

}  // namespace

ExitTable& exitTable() { return sExitTable; }

int atexit(ExitFunction fn) {
    if (!fn || sExitTable.top < 0 || sExitTable.top >= MAX_EXIT_FUNCTIONS) return -1;
    sExitTable.functions[sExitTable.top++] = fn;
    return 0;
}

void setExitHook(ExitHook hook) { sExitHook = hook; }
ExitHook exitHook() { return sExitHook; }

void exit(int status) {
    // Each function leaves the table before it runs, so an exit function that calls exit
    // again goes on with the rest instead of running itself twice.
    if (sExitTable.top > MAX_EXIT_FUNCTIONS) sExitTable.top = MAX_EXIT_FUNCTIONS;
    while (sExitTable.top > 0) {
        ExitFunction fn = sExitTable.functions[--sExitTable.top];
        if (fn) fn();
    }
    // What the command wrote must not be lost when the host turns the exit into a return.
    std::fflush(stdout);
    std::fflush(stderr);
    if (sExitHook) {
        sExitHook(status);
        // A hook that returns leaves nothing to go back to: end the process.
    }
    // A program that ends because a signal asked it to ends with that signal's status.
    if (stopCause() == STOP_SIGNAL) status = stopStatus();
    std::exit(status);
}

}  // namespace rtl
