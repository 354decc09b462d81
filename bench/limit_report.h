// The report of the limit programs: the same bytes the command writes for a run without
// options (banner, header, lines, pauses without a terminal, closing message), through plain
// writes of large buffers. As the command does with standard output and standard error in
// files of their own and no key to wait for, standard output is written out before the
// first prompt only, and the prompts are collected into writes of their own buffer.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace limit {

// The command line of a limit program, "master check [threads]": both files open, the bytes
// both have, and the worker count (the command's: one per processor of the affinity mask, at
// most 8, unless given).
struct Pair {
    int master = -1, check = -1;
    std::uint64_t common = 0;
    int threads = 1;
};
// Exit status for main: 0 when *pair is ready, 2 for a usage error, 1 when a file cannot be read.
inline int OpenPair(int argc, char** argv, Pair* pair) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s master check [threads]\n", argv[0]);
        return 2;
    }
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    pair->threads = argc > 3 ? std::atoi(argv[3]) : CPU_COUNT(&set) < 8 ? CPU_COUNT(&set) : 8;
    if (pair->threads < 1) pair->threads = 1;
    pair->master = open(argv[1], O_RDONLY);
    pair->check = open(argv[2], O_RDONLY);
    struct stat sa, sb;
    if (pair->master < 0 || pair->check < 0 || fstat(pair->master, &sa) != 0 || fstat(pair->check, &sb) != 0) return 1;
    pair->common = static_cast<std::uint64_t>(sa.st_size < sb.st_size ? sa.st_size : sb.st_size);
    return 0;
}

inline void WriteAll(int fd, const char* data, std::size_t n) {
    while (n) {
        const ssize_t k = write(fd, data, n);
        if (k <= 0) return;
        data += k;
        n -= static_cast<std::size_t>(k);
    }
}

struct Report {
    static constexpr std::size_t kSize = 1 << 16;
    char text[kSize];
    std::size_t used = 0;
    int lineCount = 1;  // the run's own line
    bool header = false;
    char columns[256][30];  // "    %2X" for the master byte is put together per line below

    Report() {
        static const char hex[] = "0123456789ABCDEF";
        for (unsigned v = 0; v < 256; ++v) {
            char* d = columns[v];
            std::memcpy(d, "         ", 7);
            d[7] = v >= 16 ? hex[v >> 4] : ' ';
            d[8] = hex[v & 15];
            std::memcpy(d + 9, "    ", 4);
            d[13] = v >= 100 ? static_cast<char>('0' + v / 100) : ' ';
            d[14] = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ';
            d[15] = static_cast<char>('0' + v % 10);
            d[16] = '\n';
        }
        WriteAll(2, "\nTessarin 1.01 (Apr  7 1993) - byte comparison of two files\n", 60);
    }
    char prompts[4096];
    std::size_t promptsUsed = 0;
    bool paused = false;

    void Flush() {
        WriteAll(1, text, used);
        used = 0;
    }
    void FlushPrompts() {
        WriteAll(2, prompts, promptsUsed);
        promptsUsed = 0;
    }
    void Line(std::uint64_t position, unsigned m, unsigned c) {
        static const char hex[] = "0123456789ABCDEF";
        if (used + 128 > kSize) Flush();
        if (!header) {
            std::memcpy(text + used, "\nLocation   Mstr   Comp     DifH   DifD\n", 40);
            used += 40;
            lineCount += 2;
            header = true;
        }
        char* out = text + used;
        const int digits = position ? (std::bit_width(position) + 3) / 4 : 1;
        *out++ = ' ';
        for (int j = digits > 7 ? digits - 1 : 6; j >= 0; --j) *out++ = j < digits ? hex[(position >> (4 * j)) & 15] : ' ';
        std::memcpy(out, "      ", 6);
        out[4] = m >= 16 ? hex[m >> 4] : ' ';
        out[5] = hex[m & 15];
        std::memcpy(out + 6, "       ", 7);
        out[11] = c >= 16 ? hex[c >> 4] : ' ';
        out[12] = hex[c & 15];
        std::memcpy(out + 13, columns[m ^ c], 17);
        used = static_cast<std::size_t>(out + 30 - text);
        if (++lineCount > 20) {
            if (!paused) Flush();
            paused = true;
            if (promptsUsed + 10 > sizeof prompts) FlushPrompts();
            std::memcpy(prompts + promptsUsed, "-- more --", 10);
            promptsUsed += 10;
            text[used++] = '\n';
            lineCount = 0;
        }
    }
    void End() {
        std::memcpy(text + used, "Thanks for using Tessarin.", 26);
        used += 26;
        Flush();
        FlushPrompts();
    }
};

}  // namespace limit
