// Fatal-error reports of the front end.
#include "frontend/host/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "platform/win16.h"

namespace {

[[noreturn]] void FatalErrorHook(const char* message) { fatalErrorExit(message ? message : "Stack Overflow"); }

}  // namespace

void MessageFatalError(const char* text) {
    if (!text) text = "";
    std::printf("MessageFatalError '%s'\n", text);
    MessageBeep(0);
    MessageBox(0, text, "RUNTIME ERROR", MB_OK | MB_ICONHAND | MB_TASKMODAL);
}

void fatalErrorExit(const char* text) {
    MessageFatalError(text);
    // _Exit ends the process without running exit functions, destructors or stream flushing.
    std::_Exit(1);
}

void InstallFatalErrorHook() { rtl::setFatalErrorHook(FatalErrorHook); }
