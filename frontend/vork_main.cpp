// The vork program: the run-time start-up of the front end. The arguments, joined with single
// blanks, are the start-up command line (the front end's command lines have no quoting, so a
// name holding a blank splits as it would when typed in the window).
#include <string>

#include "frontend/startup.h"
#include "frontend/state.h"
#include "platform/win16.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }

    // The first look at the message queue opens the display. Without one the platform says
    // how to run under a virtual X server and ends the program with status 255. A child
    // started with the hand-off option has no window of its own and needs no display: it
    // draws into the parent's windows through their owner.
    std::string probe = line;
    parseHandOffOption(probe.data());
    if (VORKFrontEndVersion == 0) {
        MSG msg;
        PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    }

    constexpr HINSTANCE kInstance = 1;
    rtl::exit(WinMain(kInstance, 0, line.data(), SW_SHOWNORMAL));
}
