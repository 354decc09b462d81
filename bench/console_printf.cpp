// printf throughput through the hooked standard output into a text window on the headless
// display: 1,000,000 lines of 8 characters and of 80 characters, with an output hook that
// stores nothing. Usage: bench_console_printf [lines]. First the hook is seen to receive what
// was printed. The goal: at least 500,000 lines a second of 8 characters (exit 1 when missed).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/goal.h"
#include "console/console.h"
#include "platform/win16.h"

namespace {

int16_t DiscardPiece(LPCSTR, WORD, WORD) { return 1; }

std::string sReceived;
int16_t KeepPiece(LPCSTR text, WORD length, WORD kind) {
    sReceived.append(text, length);
    if (kind == PIECE_NEWLINE) sReceived += '\n';
    return 1;
}

double LinesPerSecond(long lines, int width) {
    const std::string text(static_cast<size_t>(width), 'x');
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < lines; ++i) std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return static_cast<double>(lines) / took.count();
}

}  // namespace

int main(int argc, char** argv) {
    setenv("VORK_DISPLAY", "headless", 1);
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;

    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "BenchConsoleClass";
    RegisterClass(&wc);
    HWND wnd = CreateWindow("BenchConsoleClass", "bench", WS_POPUP | WS_VISIBLE, 0, 0, 598, 374, 0, 0, 0,
                            nullptr);
    if (!wnd) {
        std::fprintf(stderr, "cannot create the window\n");
        return 1;
    }
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);

    TextWindowAttach(&sStdoutWindow, wnd);
    TextWindowAttach(&sStderrWindow, wnd);
    TextWindowSetHook(&sStderrWindow, DiscardPiece);
    rtl::setIoHook(ConsoleIoHook);

    // The lines reach the hook as printed.
    TextWindowSetHook(&sStdoutWindow, KeepPiece);
    std::printf("%s\n%s\n", "12345678", std::string(80, 'y').c_str());
    std::fflush(stdout);
    const std::string expected = "12345678\n" + std::string(80, 'y') + "\n";
    if (sReceived != expected) {
        rtl::setIoHook(nullptr);
        std::fprintf(stderr, "the hook received \"%s\"\n", sReceived.c_str());
        return bench::WrongOutput("printf through the console did not reach the hook as printed");
    }
    TextWindowSetHook(&sStdoutWindow, DiscardPiece);

    const double short8 = LinesPerSecond(lines, 8);
    const double long80 = LinesPerSecond(lines, 80);
    rtl::setIoHook(nullptr);

    TextWindowRelease(&sStdoutWindow);
    TextWindowRelease(&sStderrWindow);
    DestroyWindow(wnd);
    std::printf("%ld lines of  8 characters: %10.0f lines/s\n", lines, short8);
    std::printf("%ld lines of 80 characters: %10.0f lines/s\n", lines, long80);
    return bench::AtLeast("8-character lines", short8, 500000, "lines/s") ? 0 : 1;
}
