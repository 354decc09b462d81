// The vork program: the run-time start-up of the front end. The arguments, joined with single
// blanks, are the start-up command line (the front end's command lines have no quoting, so a
// name holding a blank splits as it would when typed in the window).
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/host/startup.h"
#include "frontend/host/state.h"
#include "frontend/window/window.h"
#include "platform/win16.h"

namespace {

const char kUsage[] =
    "usage: vork [command line]\n"
    "Opens the VORK window and runs the command line in it as if it had been typed there:\n"
    "a comparison (master.fil comp.fil [-bxxxx -exxxx -cxxx] [>fileout]) or a built-in\n"
    "command (cd, dir, cls, type, a drive letter with a colon).\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n";

// A lone --help or --version answers on standard output before any display is opened.
// -1 for any other command line, which is the window's.
int AnswerQuestion(int argc, char** argv) {
    if (argc != 2) return -1;
    const char* text = nullptr;
    if (std::strcmp(argv[1], "--help") == 0) text = kUsage;
    // The package's version, then the window's own title.
    if (std::strcmp(argv[1], "--version") == 0) text = "vork " VORK_VERSION " (VORK 3.0B)\n";
    if (!text) return -1;
    std::fputs(text, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("vork: cannot write to standard output\n", stderr);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = AnswerQuestion(argc, argv); status >= 0) return status;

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
    if (hostRun().VORKFrontEndVersion == 0) {
        MSG msg;
        PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    }

    constexpr HINSTANCE kInstance = 1;
    InstallConsoleWindow();
    rtl::exit(WinMain(kInstance, 0, line.data(), SW_SHOWNORMAL));
}
