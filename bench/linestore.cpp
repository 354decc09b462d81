// Capture into the output line store: 1,000,000 lines given as one text piece and a line feed,
// and 10,000 lines of 80 characters given one character at a time (one resize per piece).
// Also the cost of a Clear followed by the next command's first lines. Usage: bench_linestore [lines]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/vork.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const std::string text = "00000000: 41 42  03 65";

    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < lines; ++i) {
        CaptureOutput(text.data(), static_cast<WORD>(text.size()), PIECE_TEXT);
        CaptureOutput("", 0, PIECE_NEWLINE);
    }
    const double whole = Seconds(start);
    std::printf("%ld lines, whole pieces:   %.3f s, %.0f lines/s, count %u, capacity %u, %u bytes\n", lines, whole,
                static_cast<double>(lines) / whole, sOutput.count, sOutput.capacity, sOutput.TotalLength());

    start = std::chrono::steady_clock::now();
    sOutput.Clear();
    const double cleared = Seconds(start);
    std::printf("Clear of %ld lines:          %.3f s\n", lines, cleared);

    const long slowLines = 10000;
    start = std::chrono::steady_clock::now();
    for (long i = 0; i < slowLines; ++i) {
        for (int k = 0; k < 80; ++k) CaptureOutput("x", 1, PIECE_TEXT);
        CaptureOutput("", 0, PIECE_NEWLINE);
    }
    const double bytewise = Seconds(start);
    std::printf("%ld lines, 1-byte pieces:    %.3f s, %.0f pieces/s\n", slowLines, bytewise,
                static_cast<double>(slowLines) * 81 / bytewise);
    sOutput.Clear();
    return 0;
}
