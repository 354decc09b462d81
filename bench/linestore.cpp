// The output line store: memory per stored line and the resident size of 10,000,000 lines of
// 8 bytes; capture of whole lines and of lines given one character at a time; a Clear of a
// large store together with the next command's first lines; and a large ">" redirect.
// Exits 1 when a goal is missed: at most 16 bytes per line beyond the text, under 280 MiB
// resident in all for the 10,000,000 lines.
// Usage: bench_linestore [lines] [redirect-folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "bench/goal.h"
#include "frontend/vork.h"
#include "frontend/host/redirect_file.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The process's resident size in bytes, from /proc/self/status.
long long ResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char row[256];
    long long kib = -1;
    while (std::fgets(row, sizeof row, f))
        if (std::strncmp(row, "VmRSS:", 6) == 0) kib = std::atoll(row + 6);
    std::fclose(f);
    return kib < 0 ? -1 : kib * 1024;
}

void StoreLines(long lines, const char* text, WORD length) {
    for (long i = 0; i < lines; ++i) {
        CaptureOutput(text, length, PIECE_TEXT);
        CaptureOutput("", 0, PIECE_NEWLINE);
    }
}

// A local copy of `text`, as the command-line parser makes the redirect name.
char* LocalText(const std::string& text) {
    char* copy = static_cast<char*>(LocalAlloc(LPTR, static_cast<UINT>(text.size() + 1)));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

int main(int argc, char** argv) {
    const long lines = argc > 1 ? std::atol(argv[1]) : 10000000;
    const std::string folder = argc > 2 ? argv[2] : "/tmp";
    bool met = true;

    // 8-byte lines: seven characters and the line feed.
    const char* eight = "0123456";
    const long long before = ResidentBytes();
    auto start = std::chrono::steady_clock::now();
    StoreLines(lines, eight, 7);
    const double stored = Seconds(start);
    const long long after = ResidentBytes();
    const double perLine = static_cast<double>(after - before) / static_cast<double>(lines);
    const double overhead = perLine - 8.0;
    std::printf("%ld lines of 8 bytes:  %.3f s, %.0f lines/s, count %u, total %llu bytes\n", lines, stored,
                static_cast<double>(lines) / stored, sOutput.count,
                static_cast<unsigned long long>(sOutput.TotalLength()));
    std::printf("memory per line:        %.1f bytes (the text and %.1f; goal: at most 16 more)\n", perLine, overhead);
    std::printf("resident in all:        %.1f MiB (goal for 10,000,000 lines: under 280 MiB)\n",
                static_cast<double>(after) / (1024.0 * 1024.0));
    if (sOutput.count != static_cast<uint32_t>(lines)) {
        std::printf("FAILED: %u lines stored of %ld\n", sOutput.count, lines);
        met = false;
    }
    if (overhead > 16.0 * bench::GoalScale()) met = false;
    if (lines >= 10000000 && static_cast<double>(after) >= 280.0 * 1024 * 1024 * bench::GoalScale()) met = false;

    // A Clear of the large store, and the next command's first 100 lines, as a user waits for
    // them after pressing Enter; then the same 100 lines alone for comparison.
    start = std::chrono::steady_clock::now();
    sOutput.Clear();
    const double cleared = Seconds(start);
    StoreLines(100, "00000000: 41 42  03 65", 22);
    const double clearAndFirst = Seconds(start);
    sOutput.Clear();
    start = std::chrono::steady_clock::now();
    StoreLines(100, "00000000: 41 42  03 65", 22);
    const double firstAlone = Seconds(start);
    std::printf("Clear of %ld lines:   %.4f s; with the next 100 lines: %.4f s (those alone: %.6f s)\n", lines,
                cleared, clearAndFirst, firstAlone);
    sOutput.Clear();

    // Lines built one character at a time: one extension per piece.
    const long slowLines = 10000;
    start = std::chrono::steady_clock::now();
    for (long i = 0; i < slowLines; ++i) {
        for (int k = 0; k < 80; ++k) CaptureOutput("x", 1, PIECE_TEXT);
        CaptureOutput("", 0, PIECE_NEWLINE);
    }
    const double bytewise = Seconds(start);
    std::printf("%ld lines, 1-byte pieces: %.3f s, %.0f pieces/s\n", slowLines, bytewise,
                static_cast<double>(slowLines) * 81 / bytewise);
    sOutput.Clear();

    // A ">" redirect of 2,000,000 report lines, beside the same capture without a file.
    const long redirected = 2000000;
    const char* report = "0000000000001A2B:  41  42    03     3";
    const WORD reportLength = static_cast<WORD>(std::strlen(report));
    start = std::chrono::steady_clock::now();
    StoreLines(redirected, report, reportLength);
    const double plain = Seconds(start);
    sOutput.Clear();
    std::string own = folder + "/vork-linestore-XXXXXX";
    if (!mkdtemp(own.data())) {
        std::printf("FAILED: cannot make a folder in %s\n", folder.c_str());
        return 1;
    }
    const std::string path = own + "/redirect.txt";
    redirect().redirectMode = REDIRECT_WRITE;
    redirect().redirectName = LocalText(path);
    OpenRedirect();
    if (!redirect().redirectFile) {
        std::printf("FAILED: cannot open %s\n", path.c_str());
        return 1;
    }
    start = std::chrono::steady_clock::now();
    StoreLines(redirected, report, reportLength);
    CloseRedirect();
    const double toFile = Seconds(start);
    std::FILE* written = std::fopen(path.c_str(), "rb");
    long long size = -1;
    if (written) {
        std::fseek(written, 0, SEEK_END);
        size = std::ftell(written);
        std::fclose(written);
    }
    std::remove(path.c_str());
    rmdir(own.c_str());
    sOutput.Clear();
    const long long expected = static_cast<long long>(redirected) * (reportLength + 1);
    std::printf("%ld lines to a file:   %.3f s (without the file %.3f s), %lld bytes written\n", redirected, toFile,
                plain, size);
    if (size != expected) {
        std::printf("FAILED: the file holds %lld bytes, not %lld\n", size, expected);
        met = false;
    }

    std::printf("%s\n", met ? "goals met" : "GOAL MISSED");
    return met ? 0 : 1;
}
