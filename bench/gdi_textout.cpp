// Text output speed: lines written with TextOut into a 598 x 374 window, which scrolls up by one
// line (ScrollWindow) before each line, as a console does; headless. Then, in a fresh process,
// the peak memory of a 1024 x 768 window with three children. Before timing, a line is seen
// drawn on the last row and moved up a row whole by the next scroll. Goals: at least 1,000,000
// lines a second of 8 characters and 200,000 of 80 (exit 1 when one is missed).
//
//   bench_gdi_textout            both measurements
//   bench_gdi_textout speed      lines per second only
//   bench_gdi_textout memory     peak memory only
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/goal.h"
#include "platform/headless.h"
#include "platform/win16.h"

namespace {

LRESULT CALLBACK BenchProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(wnd, msg, wParam, lParam);
}

void Register() {
    WNDCLASS wc{};
    wc.lpfnWndProc = BenchProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "GdiBenchClass";
    RegisterClass(&wc);
}

HWND Window(int width, int height, HWND parent) {
    DWORD style = (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE;
    return CreateWindow("GdiBenchClass", "bench", style, 0, 0, width, height, parent, 0, 0, nullptr);
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Result {
    double linesPerSecond;
    long lines;
};

// Writes lines of `length` characters for about `seconds`: each line scrolls the window up by
// one line and draws the text on the last row. With `console`, also what a console does per
// scrolled line: clear the uncovered band and validate the window.
Result Run(HWND wnd, int length, double seconds, bool console) {
    HDC dc = GetDC(wnd);
    SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    RECT client;
    GetClientRect(wnd, &client);
    const int lineHeight = tm.tmHeight;
    const int lastRow = client.bottom - client.bottom % lineHeight - lineHeight;
    RECT band{0, static_cast<int16_t>(lastRow), client.right, client.bottom};
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    std::string text;
    for (int i = 0; i < 160; ++i) text += static_cast<char>(' ' + (i * 7) % 95);
    long lines = 0;
    auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    while (elapsed < seconds) {
        for (int k = 0; k < 20000; ++k, ++lines) {
            ScrollWindow(wnd, 0, -lineHeight, nullptr, nullptr);
            if (console) {
                FillRect(dc, &band, white);
                ValidateRgn(wnd, 0);
            }
            TextOut(dc, 0, lastRow, text.data() + lines % 64, length);
        }
        if (!console) ValidateRgn(wnd, 0);
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ReleaseDC(wnd, dc);
    return {lines / elapsed, lines};
}

// The pixels of rows [from, from + count) of the window's client surface.
std::vector<uint32_t> Rows(HWND wnd, int from, int count) {
    const plat::Surface* s = headless::ClientSurface(wnd);
    std::vector<uint32_t> pixels;
    for (int y = from; s && y < from + count && y < s->height; ++y) pixels.insert(pixels.end(), s->row(y), s->row(y) + s->width);
    return pixels;
}

// What a timed run does, looked at once: TextOut inks the last row, and the next ScrollWindow
// moves that row up by one line unchanged.
bool DrawsAndScrolls(HWND wnd) {
    HDC dc = GetDC(wnd);
    SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    RECT client;
    GetClientRect(wnd, &client);
    const int lineHeight = tm.tmHeight;
    const int lastRow = client.bottom - client.bottom % lineHeight - lineHeight;
    const std::vector<uint32_t> blank = Rows(wnd, lastRow, lineHeight);
    TextOut(dc, 0, lastRow, "The check line, 0123456789", 26);
    const std::vector<uint32_t> drawn = Rows(wnd, lastRow, lineHeight);
    ScrollWindow(wnd, 0, -lineHeight, nullptr, nullptr);
    const std::vector<uint32_t> moved = Rows(wnd, lastRow - lineHeight, lineHeight);
    ValidateRgn(wnd, 0);
    ReleaseDC(wnd, dc);
    return !drawn.empty() && drawn != blank && moved == drawn;
}

int Speed() {
    Register();
    HWND wnd = Window(598, 374, 0);
    headless::Pump();
    if (!DrawsAndScrolls(wnd)) return bench::WrongOutput("TextOut and ScrollWindow did not draw and move the line");
    Run(wnd, 80, 0.2, false);  // warm the glyph cache and the caches of the machine
    Result shortLines = Run(wnd, 8, 2.0, false);
    Result longLines = Run(wnd, 80, 2.0, false);
    Result shortConsole = Run(wnd, 8, 1.0, true);
    Result longConsole = Run(wnd, 80, 1.0, true);
    std::printf("TextOut + ScrollWindow, 598 x 374 window, SYSTEM_FIXED_FONT\n");
    std::printf("  8-character lines:  %10.0f lines/s\n", shortLines.linesPerSecond);
    std::printf("  80-character lines: %10.0f lines/s\n", longLines.linesPerSecond);
    std::printf("with the band cleared and the window validated per line, as a console does\n");
    std::printf("  8-character lines:  %10.0f lines/s\n", shortConsole.linesPerSecond);
    std::printf("  80-character lines: %10.0f lines/s\n", longConsole.linesPerSecond);
    DestroyWindow(wnd);
    bool met = bench::AtLeast("8-character lines", shortLines.linesPerSecond, 1e6, "lines/s");
    met &= bench::AtLeast("80-character lines", longLines.linesPerSecond, 2e5, "lines/s");
    return met ? 0 : 1;
}

int Memory() {
    long before = PeakKilobytes();
    GetStockObject(SYSTEM_FONT);  // fontconfig and the stock fonts, apart from the windows
    long fonts = PeakKilobytes();
    Register();
    HWND top = Window(1024, 768, 0);
    HWND a = Window(1024, 600, top), b = Window(1024, 24, top), c = Window(600, 24, top);
    headless::Pump();
    // Draw into every window so that its surface is really in use.
    for (HWND w : {top, a, b, c}) {
        HDC dc = GetDC(w);
        SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
        for (int y = 0; y < 768; y += 16) TextOut(dc, 0, y, "The quick brown fox jumps over the lazy dog", 43);
        ReleaseDC(w, dc);
    }
    headless::Compose(top);
    long peak = PeakKilobytes();
    std::printf("1024 x 768 window with three children: peak memory %ld KiB\n", peak);
    std::printf("  (%ld KiB at start, %ld KiB with the fonts loaded)\n", before, fonts);
    return top && a && b && c ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("VORK_DISPLAY", "headless", 1);
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "speed") return Speed();
    if (mode == "memory") return Memory();
    int status = Speed();
    std::fflush(stdout);
    // The memory figure comes from a process of its own, so the speed run does not count.
    pid_t child = fork();
    if (child == 0) {
        execl("/proc/self/exe", argv[0], "memory", static_cast<char*>(nullptr));
        _exit(127);
    }
    int childStatus = 0;
    if (child < 0 || waitpid(child, &childStatus, 0) < 0) return 1;
    return status != 0 ? status : (WIFEXITED(childStatus) ? WEXITSTATUS(childStatus) : 1);
}
