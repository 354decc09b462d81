// Report lines drawn into a pane by another process, against the same lines drawn by the
// pane's own process: 100,000 lines of a comparison report written through a text console
// window (TextOut, GetTextExtent, ScrollWindow, FillRect, ValidateRgn per line, a device
// context per write) on the headless display. Usage: bench_remote_drawing [lines].
// First, untimed, a short report drawn both ways must give the same picture. The goal: the other
// process takes at most 1.5 times the local time (exit 1 when missed).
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
#include "platform/headless.h"
#include "platform/win16.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Writes `lines` report lines into `pane` as the console layer does, and waits until the
// pane's owner has drawn them all (IsWindow asks the owner, after the drawing sent before).
double DrawReport(HWND pane, long lines) {
    TextWindow tw{};
    tw.savedHwnd = TEXTWINDOW_DETACHED;
    TextWindowAttach(&tw, pane);
    TextWindowSetFont(&tw, static_cast<HFONT>(GetStockObject(OEM_FIXED_FONT)));
    TextWindowClear(&tw);
    char line[96];
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < lines; ++i) {
        const unsigned a = static_cast<unsigned>(i * 7) & 0xFF, b = static_cast<unsigned>(i * 13) & 0xFF;
        const int n = std::snprintf(line, sizeof line, "%08lX       %02X  %02X      %02X    %3u\r\n", i, a, b, a ^ b,
                                    a ^ b);
        TextWindowWrite(&tw, line, static_cast<WORD>(n));
    }
    IsWindow(pane);
    const double took = Seconds(start);
    TextWindowRelease(&tw);
    return took;
}

HWND MakePane(HWND main, int y) {
    return CreateWindow("BenchRemoteClass", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, y, 640, 400, main, 102, 0,
                        nullptr);
}

void PumpUntil(bool (*done)()) {
    MSG m;
    SetTimer(0, 0, 5, nullptr);
    while (!done() && GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
}

pid_t sChild = -1;
int sChildStatus = 0;
bool ChildEnded() { return waitpid(sChild, &sChildStatus, WNOHANG) == sChild; }

// Starts this program as the other process, drawing into `pane`, and serves it until it ends.
bool DrawInOtherProcess(const char* self, HWND pane, long lines, double* took, double* whole) {
    int out[2];
    if (pipe(out) != 0) return false;
    const auto start = std::chrono::steady_clock::now();
    sChild = fork();
    if (sChild == 0) {
        dup2(out[1], 1);
        setenv("VORK_BENCH_PANE", std::to_string(pane).c_str(), 1);
        setenv("VORK_BENCH_LINES", std::to_string(lines).c_str(), 1);
        execl("/proc/self/exe", self, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    PumpUntil(ChildEnded);
    *whole = Seconds(start);
    char text[64] = {};
    const ssize_t n = read(out[0], text, sizeof text - 1);
    close(out[0]);
    *took = n > 0 ? std::atof(text) : 0;
    return WIFEXITED(sChildStatus) && WEXITSTATUS(sChildStatus) == 0 && *took > 0;
}

// Whether both panes show the same picture.
bool SamePicture(HWND one, HWND other) {
    const plat::Surface* a = headless::ClientSurface(one);
    const plat::Surface* b = headless::ClientSurface(other);
    bool same = a && b && a->width == b->width && a->height == b->height;
    for (int y = 0; same && y < a->height; ++y) same = std::equal(a->row(y), a->row(y) + a->width, b->row(y));
    return same;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("VORK_DISPLAY", "headless", 1);
    if (const char* pane = std::getenv("VORK_BENCH_PANE")) {
        // The other process: draws into the pane it was given and reports its time.
        const double took = DrawReport(static_cast<HWND>(std::atol(pane)), std::atol(std::getenv("VORK_BENCH_LINES")));
        std::printf("%.6f\n", took);
        return 0;
    }
    const long lines = argc > 1 ? std::atol(argv[1]) : 100000;
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;  // a paint validates and keeps the pixels
    wc.lpszClassName = "BenchRemoteClass";
    RegisterClass(&wc);
    const HWND main = CreateWindow("BenchRemoteClass", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 660, 900, 0, 0,
                                   0, nullptr);
    const HWND localPane = MakePane(main, 0);
    const HWND remotePane = MakePane(main, 420);
    if (!main || !localPane || !remotePane) {
        std::fprintf(stderr, "cannot create the windows\n");
        return 1;
    }
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);

    // A short report both ways, untimed: the other process's drawing must be this one's.
    {
        double took = 0, whole = 0;
        DrawReport(localPane, 500);
        if (!DrawInOtherProcess(argv[0], remotePane, 500, &took, &whole) || !SamePicture(localPane, remotePane))
            return bench::WrongOutput("the other process's drawing differs from this one's");
    }

    // Rounds alternate between the two, and the best round of each counts, so that other
    // work on the machine weighs less.
    constexpr int kRounds = 3;
    double local = 1e9, remote = 1e9, wall = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        local = std::min(local, DrawReport(localPane, lines));
        double took = 0, whole = 0;
        if (!DrawInOtherProcess(argv[0], remotePane, lines, &took, &whole)) {
            std::fprintf(stderr, "the other process failed\n");
            return 1;
        }
        remote = std::min(remote, took);
        wall = std::min(wall, whole);
    }
    // Both panes show the same last lines, drawn alike.
    if (!SamePicture(localPane, remotePane)) return bench::WrongOutput("the panes differ after the timed rounds");
    std::printf("%ld lines drawn by this process:    %7.3f s (best of %d)\n", lines, local, kRounds);
    std::printf("%ld lines drawn by another process: %7.3f s (%.2f times; %.3f s with its start and end)\n", lines,
                remote, remote / local, wall);
    const bool met = bench::AtMost("another process against this one", remote / local, 1.5, "times");
    DestroyWindow(main);
    return met ? 0 : 1;
}
