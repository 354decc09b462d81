// Report lines: " %7lX    %2X     %2X %8X   %4d\n" for position, master byte, check byte and
// their exclusive OR twice. A page of lines is formatted in one pass straight into the
// output buffer: the location from its digits, the rest from tables made once.
#include "compare/report.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "compare/tessarin.h"
#include "platform/rtl.h"

namespace tessarin {
namespace {

constexpr int kPageLines = 20;
constexpr std::size_t kLongestLine = 1 + 16 + 30;  // a 64-bit location in full

const char kHeader[] = "\nLocation   Mstr   Comp     DifH   DifD\n";
const char kHexDigits[] = "0123456789ABCDEF";

// The fixed-width columns after the location, for every byte value: "    %2X" (master),
// "     %2X" (check) and " %8X   %4d\n" (their exclusive OR).
struct ColumnTables {
    char master[256][6];
    char check[256][7];
    char difference[256][17];
};

void PutHex2(char* out, unsigned value) {
    out[0] = value >= 16 ? kHexDigits[value >> 4] : ' ';
    out[1] = kHexDigits[value & 15];
}

ColumnTables MakeColumnTables() {
    ColumnTables t;
    for (unsigned v = 0; v < 256; ++v) {
        std::memcpy(t.master[v], "    ", 4);
        PutHex2(t.master[v] + 4, v);
        std::memcpy(t.check[v], "     ", 5);
        PutHex2(t.check[v] + 5, v);
        char* d = t.difference[v];
        std::memcpy(d, "       ", 7);
        PutHex2(d + 7, v);
        std::memcpy(d + 9, "    ", 4);
        d[13] = v >= 100 ? static_cast<char>('0' + v / 100) : ' ';
        d[14] = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ';
        d[15] = static_cast<char>('0' + v % 10);
        d[16] = '\n';
    }
    return t;
}

const ColumnTables kColumns = MakeColumnTables();

// The two hexadecimal digits of every byte value, as they lie in memory.
struct HexPairs {
    std::uint16_t pair[256];
};

HexPairs MakeHexPairs() {
    HexPairs t;
    for (unsigned v = 0; v < 256; ++v) {
        const char digits[2] = {kHexDigits[v >> 4], kHexDigits[v & 15]};
        std::memcpy(&t.pair[v], digits, 2);
    }
    return t;
}

const HexPairs kHexPairs = MakeHexPairs();

// Writes " %7lX" for `position` and returns the end.
char* PutLocation(char* out, std::uint64_t position) {
    const int digits = position ? (std::bit_width(position) + 3) / 4 : 1;
    if constexpr (std::endian::native == std::endian::little) {
        if (digits <= 7) {
            // The eight digits of the low 32 bits in one word; the leading zeros, at least
            // the first digit, become blanks, which makes the line's own blank as well.
            const auto p = static_cast<std::uint32_t>(position);
            std::uint64_t word = static_cast<std::uint64_t>(kHexPairs.pair[p >> 24]) |
                                 static_cast<std::uint64_t>(kHexPairs.pair[(p >> 16) & 255]) << 16 |
                                 static_cast<std::uint64_t>(kHexPairs.pair[(p >> 8) & 255]) << 32 |
                                 static_cast<std::uint64_t>(kHexPairs.pair[p & 255]) << 48;
            const std::uint64_t blanks = ~std::uint64_t{0} >> (64 - 8 * (8 - digits));
            word = (word & ~blanks) | (0x2020202020202020ull & blanks);
            std::memcpy(out, &word, 8);
            return out + 8;
        }
    }
    *out++ = ' ';
    for (int j = digits > 7 ? digits - 1 : 6; j >= 0; --j) *out++ = j < digits ? kHexDigits[(position >> (4 * j)) & 15] : ' ';
    return out;
}

}  // namespace

bool Report::Flush() {
    rtl::stackCheck();
    if (writeFailed) return false;
    if (used && std::fwrite(text, 1, used, stdout) != used) writeFailed = true;
    used = 0;
    if (std::ferror(stdout)) writeFailed = true;
    return !writeFailed;
}

bool Report::Take(std::uint64_t base, const Difference* differences, std::size_t n) {
    if (n) {
        found = true;
        foundAt = base + differences[purpose == FIND_FIRST ? 0 : n - 1].offset;
        if (purpose == FIND_FIRST) return false;
    }
    // The window keeps being served, and a stop asked for there ends the search.
    if (rtl::pollStop()) {
        stopped = true;
        return false;
    }
    return true;
}

bool Report::Lines(std::uint64_t base, const Difference* differences, std::size_t n) {
    if (purpose != WRITE) return Take(base, differences, n);
    rtl::stackCheck();
    while (n) {
        if (writeFailed) return false;
        if (!header) {
            if (sizeof text - used < sizeof kHeader && !Flush()) return false;
            std::memcpy(text + used, kHeader, sizeof kHeader - 1);
            used += sizeof kHeader - 1;
            countLines(2);
            header = true;
        }
        // The lines up to the next pause (the count is tested after each line), as many as
        // fit in the buffer.
        std::size_t batch = lineCount >= kPageLines ? 1 : static_cast<std::size_t>(kPageLines + 1 - lineCount);
        if (batch > n) batch = n;
        std::size_t room = (sizeof text - used) / kLongestLine;
        if (room == 0) {
            if (!Flush()) return false;
            room = sizeof text / kLongestLine;
        }
        if (batch > room) batch = room;

        char* out = text + used;
        for (std::size_t k = 0; k < batch; ++k) {
            const Difference& d = differences[k];
            out = PutLocation(out, base + d.offset);
            std::memcpy(out, kColumns.master[d.master], 6);
            std::memcpy(out + 6, kColumns.check[d.check], 7);
            std::memcpy(out + 13, kColumns.difference[d.master ^ d.check], 17);
            out += 30;
        }
        used = static_cast<std::size_t>(out - text);
        countLines(static_cast<int>(batch));
        differences += batch;
        n -= batch;
        if (lineCount > kPageLines && !PauseAfterPage()) return false;
    }
    return !writeFailed;
}

bool Report::Note(const char* line, std::size_t n) {
    if (purpose != WRITE) return true;
    rtl::stackCheck();
    if (writeFailed) return false;
    if (sizeof text - used < n && !Flush()) return false;
    std::memcpy(text + used, line, n);
    used += n;
    countLines(1);
    if (lineCount > kPageLines) return PauseAfterPage();
    return true;
}

bool Report::Ends(std::uint64_t masterLength, std::uint64_t checkLength) {
    if (masterLength == checkLength) return true;
    char line[64];
    const bool masterShorter = masterLength < checkLength;
    const int n = std::snprintf(line, sizeof line, "%s file ends at %llX.\n", masterShorter ? "Master" : "Check",
                                static_cast<unsigned long long>(masterShorter ? masterLength : checkLength));
    return Note(line, static_cast<std::size_t>(n));
}

bool Report::PauseAfterPage() {
    // No prompt after a failed write: the report ends there. The first pause writes standard
    // output out, so that a report that cannot be written at all (a full disk, a closed pipe)
    // ends before its prompts; later ones write it out where the prompt needs it
    // (pauseForKey).
    if (!Flush()) return false;
    if (!paused && std::fflush(stdout) != 0) {
        writeFailed = true;
        return false;
    }
    paused = true;
    pauseForKey();
    if (std::ferror(stdout)) writeFailed = true;
    return !writeFailed;
}

}  // namespace tessarin
