// The front end's hand-off end to end: a command that prints 100,000 report lines, run by a
// headless front end for a parent process (its output drawn into the parent's pane, then all
// its lines handed back in one block), against the same command run by a front end in its own
// window. Both front ends are fresh processes on the headless display.
// Usage: bench_handoff_frontend [lines].
// Both sides time the same span, from the command's start to the end of the run:
//   here:   to the return of the run line in the front end's own pane (RunCommandLine);
//   parent: to the end of the hand-off (the drawing in the parent's pane arrived, the block
//           built, sent and handled by the parent, and freed).
// Each side's whole process, from the start of the child to its end, is printed as well.
// Every run is checked before any figure is printed: the front end in its own window stored
// every line, the headless one ended with status 0 and handed every line back. The goal: the
// hand-off takes at most 1.5 times the run in its own window (exit 1 when missed).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/goal.h"
#include "console/console.h"
#include "frontend/host/linestore.h"
#include "frontend/host/runner.h"
#include "frontend/host/startup.h"
#include "frontend/host/state.h"
#include "frontend/window/window.h"
#include "platform/headless.h"
#include "platform/win16.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

long sLines = 100000;
Clock::time_point sCommandStart;
double sCommandTook = 0;

// The hosted command: report lines as the comparison prints them.
int PrintReport(int, char**) {
    sCommandStart = Clock::now();
    for (long i = 0; i < sLines; ++i) {
        const unsigned a = static_cast<unsigned>(i * 7) & 0xFF, b = static_cast<unsigned>(i * 13) & 0xFF;
        std::printf("%8lX    %02X     %02X       %02X    %3u\n", i, a, b, a ^ b, a ^ b);
    }
    std::fflush(stdout);
    sCommandTook = Seconds(sCommandStart);
    return 0;
}

// ---- The front ends (child processes) ------------------------------------------------------

void Report(double seconds, long value) {
    char text[128];
    RECT pane{};
    GetClientRect(hostRun().sPaneWnd, &pane);
    const int n = std::snprintf(text, sizeof text, "%.6f %ld %.6f %dx%d\n", seconds, value, sCommandTook, pane.right,
                                pane.bottom);
    if (write(3, text, static_cast<size_t>(n)) < 0) std::abort();
}

// The front end in its own window, as start-up leaves it before the user types the line.
int RunHere() {
    static char startup[] = "cls";
    hostRun().slpCmdLine = startup;
    sOutput.busy = 1;
    rtl::setIoHook(ConsoleIoHook);
    if (!RegisterWindowClasses(1) || !CreateMainWindow(1, SW_SHOWNORMAL)) return 1;
    headless::Pump();
    char line[] = "report";
    RunCommandLine(line);
    Report(Seconds(sCommandStart), static_cast<long>(sOutput.count));
    rtl::setIoHook(nullptr);
    return 0;
}

// The front end headless, for the parent whose option it was given.
int RunForParent(const char* option) {
    std::string line = std::string(option) + " report";
    MSG msg;
    PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    InstallConsoleWindow();
    const int status = WinMain(1, 0, line.data(), SW_SHOWNORMAL);
    Report(Seconds(sCommandStart), status);
    return status;
}

// ---- The parent -----------------------------------------------------------------------------

long sHandedLines = 0;
double sLastCommand = 0;  // the child's command alone, to its return
char sLastPane[32] = {};  // the size of the pane it drew into
double sHandling = 0;

LRESULT CALLBACK ParentProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && wParam == NOTIFY_HANDOFF_OUTPUT &&
        HIWORD(static_cast<DWORD>(lParam)) == NOTIFY_HANDOFF_OUTPUT) {
        // Copies the lines out of the block, as a parent showing them would.
        const auto start = Clock::now();
        const HGLOBAL block = LOWORD(static_cast<DWORD>(lParam));
        const auto* bytes = static_cast<const char*>(GlobalLock(block));
        const DWORD size = GlobalSize(block);
        std::string copy;
        sHandedLines = 0;
        if (bytes) {
            copy.assign(bytes, size);
            for (DWORD at = 0; at < size && bytes[at]; at += static_cast<DWORD>(std::strlen(bytes + at)) + 1)
                ++sHandedLines;
            GlobalUnlock(block);
        }
        sHandling = Seconds(start);
        return 0;
    }
    return DefWindowProc(wnd, msg, wParam, lParam);
}

// Starts this program as a front end and serves it until it ends; its two figures, and the
// time from its start to its end in *whole.
bool RunChild(const char* self, const std::string& option, double* took, long* value, double* whole) {
    int out[2];
    if (pipe(out) != 0) return false;
    const auto started = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 3);
        const int nothing = open("/dev/null", O_WRONLY);
        dup2(nothing, 1);
        setenv("VORK_BENCH_ROLE", option.empty() ? "here" : option.c_str(), 1);
        setenv("VORK_BENCH_LINES", std::to_string(sLines).c_str(), 1);
        execl("/proc/self/exe", self, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    // The loop waits for the child's requests as a parent's message loop does; a timer looks
    // for the child's end.
    int status = 0;
    const UINT timer = SetTimer(0, 0, 5, nullptr);
    MSG m;
    while (waitpid(child, &status, WNOHANG) != child && GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
    *whole = Seconds(started);
    KillTimer(0, timer);
    char text[128] = {};
    const ssize_t n = read(out[0], text, sizeof text - 1);
    close(out[0]);
    if (n <= 0 || std::sscanf(text, "%lf %ld %lf %31s", took, value, &sLastCommand, sLastPane) != 4) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("VORK_DISPLAY", "headless", 1);
    if (const char* role = std::getenv("VORK_BENCH_ROLE")) {
        sLines = std::atol(std::getenv("VORK_BENCH_LINES"));
        exitCapture().sCommandMain = PrintReport;
        rtl::exit(std::strcmp(role, "here") == 0 ? RunHere() : RunForParent(role));
    }
    sLines = argc > 1 ? std::atol(argv[1]) : 100000;

    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "BenchParentClass";
    RegisterClass(&wc);
    const HWND main = CreateWindow("BenchParentClass", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 660, 480, 0, 0,
                                   0, nullptr);
    const HWND pane = CreateWindow("BenchParentClass", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER, 0, 0, 640,
                                   400, main, 102, 0, nullptr);
    if (!main || !pane) {
        std::fprintf(stderr, "cannot create the windows\n");
        return 1;
    }
    headless::Pump();
    hostRun().sPaneWnd = pane;
    hostRun().sMainWnd = main;
    const std::string option = formatHandOffOption();

    // Rounds alternate between the two; the best round of each counts.
    constexpr int kRounds = 3;
    double here = 1e9, parent = 1e9, handling = 1e9, parentCommand = 1e9, hereWhole = 1e9, parentWhole = 1e9;
    char herePane[32] = {}, parentPane[32] = {};
    for (int round = 0; round < kRounds; ++round) {
        double took = 0, whole = 0;
        long stored = 0, status = -1;
        if (!RunChild(argv[0], "", &took, &stored, &whole) || stored != sLines) {
            std::fprintf(stderr, "the front end in its own window failed (%ld lines stored)\n", stored);
            return 1;
        }
        here = std::min(here, took);
        hereWhole = std::min(hereWhole, whole);
        std::strcpy(herePane, sLastPane);
        sHandedLines = 0;
        if (!RunChild(argv[0], option, &took, &status, &whole) || status != 0 || sHandedLines != sLines) {
            std::fprintf(stderr, "the headless front end failed (status %ld, %ld lines handed back)\n", status,
                         sHandedLines);
            return 1;
        }
        parent = std::min(parent, took);
        parentWhole = std::min(parentWhole, whole);
        parentCommand = std::min(parentCommand, sLastCommand);
        std::strcpy(parentPane, sLastPane);
        handling = std::min(handling, sHandling);
    }
    std::printf("%ld lines, front end in its own window:    %7.3f s (best of %d; pane %s)\n", sLines, here, kRounds,
                herePane);
    std::printf("%ld lines, headless front end for a parent: %7.3f s (%.2f times; pane %s)\n", sLines, parent,
                parent / here, parentPane);
    std::printf("  of which the command until its return %.3f s; the parent copied the block in %.3f s\n",
                parentCommand, handling);
    std::printf("whole processes, start to end: own window %.3f s, for a parent %.3f s (%.2f times)\n", hereWhole,
                parentWhole, parentWhole / hereWhole);
    const bool met = bench::AtMost("the hand-off against its own window", parent / here, 1.5, "times");
    DestroyWindow(main);
    return met ? 0 : 1;
}
