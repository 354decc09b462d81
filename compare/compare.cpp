// The comparison and its report. Both files are read in large blocks and equal stretches are
// skipped a word at a time; the report, the pauses and the end of the run are those of a
// comparison that reads one byte of each file at a time.
#include "compare/tessarin.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/rtl.h"

namespace tessarin {

using rtl::getch;
using rtl::kbhit;
using rtl::stackCheck;

std::int16_t lineCount = 0;

namespace {

constexpr std::size_t kBlockSize = 1 << 20;
constexpr std::size_t kPageSize = 4096;
constexpr std::size_t kOutputSize = 1 << 16;
constexpr int kPageLines = 20;

const char kHeader[] = "\nLocation   Mstr   Comp     DifH   DifD\n";
const char kHexDigits[] = "0123456789ABCDEF";

// The fixed-width columns of a report line after the location, for every byte value:
// "    %2X" (master), "     %2X" (check) and " %8X   %4d\n" (their exclusive OR).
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
    stackCheck();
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

// Report text waiting for standard output; it goes out whole before every pause and at the
// end, so the order of the output stays that of one write per line.
struct Output {
    char text[kOutputSize];
    std::size_t used = 0;

    void Flush() {
        stackCheck();
        if (used) std::fwrite(text, 1, used, stdout);
        used = 0;
    }
    void Reserve(std::size_t n) {
        if (used + n > sizeof text) Flush();
    }
    void Append(const char* s, std::size_t n) {
        Reserve(n);
        std::memcpy(text + used, s, n);
        used += n;
    }
    // " %7lX    %2X     %2X %8X   %4d\n"
    void Line(std::uint64_t position, unsigned masterByte, unsigned checkByte) {
        Reserve(64);
        char digits[16];
        int n = 0;
        do {
            digits[n++] = kHexDigits[position & 15];
            position >>= 4;
        } while (position);
        char* out = text + used;
        *out++ = ' ';
        for (int pad = 7 - n; pad > 0; --pad) *out++ = ' ';
        while (n) *out++ = digits[--n];
        std::memcpy(out, kColumns.master[masterByte], 6);
        std::memcpy(out + 6, kColumns.check[checkByte], 7);
        std::memcpy(out + 13, kColumns.difference[masterByte ^ checkByte], 17);
        used = static_cast<std::size_t>(out + 30 - text);
    }
};

// One file read ahead in blocks.
struct Reader {
    std::FILE* file;
    unsigned char* data;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool failed = false;  // the read ended in an error, not at the end of the file

    std::size_t Available() const { return end - begin; }

    // Reads the next block, at most `wanted` bytes; false at end of file or on a read error.
    bool Fill(std::uint64_t wanted) {
        stackCheck();
        const std::size_t n = wanted < kBlockSize ? static_cast<std::size_t>(wanted) : kBlockSize;
        begin = 0;
        end = std::fread(data, 1, n, file);
        if (end == 0) failed = std::ferror(file) != 0;
        return end != 0;
    }

    // Moves the stream to `position` from the beginning. A stream that cannot seek (a pipe)
    // is read up to the position instead, so that the locations reported stay true.
    bool Skip(std::int64_t position) {
        stackCheck();
        if (std::fseek(file, static_cast<long>(position), SEEK_SET) == 0) return true;
        std::clearerr(file);
        std::uint64_t left = static_cast<std::uint64_t>(position);
        while (left) {
            if (!Fill(left)) return !failed;
            left -= end;
        }
        begin = end = 0;
        return true;
    }
};

// The offset of the first byte at which `a` and `b` differ, or `n` when they are equal.
std::size_t FirstDifference(const unsigned char* a, const unsigned char* b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        std::uint64_t x[4], y[4];
        std::memcpy(x, a + i, 32);
        std::memcpy(y, b + i, 32);
        if (((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) != 0) break;
    }
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) {
            const std::uint64_t diff = x ^ y;
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<std::size_t>(__builtin_ctzll(diff) / 8);
            else
                return i + static_cast<std::size_t>(__builtin_clzll(diff) / 8);
        }
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

void pauseForKey() {
    stackCheck();
    std::fputs("-- more --", stderr);
    while (!kbhit()) {
    }
    getch();
    std::fputs("\n", stdout);
    lineCount = 0;
}

CompareResult compareFiles(std::FILE* master, std::FILE* check, std::int64_t start, std::int64_t end) {
    stackCheck();
    // Page-aligned blocks: the host copies file data into an unaligned buffer several times
    // more slowly.
    std::unique_ptr<unsigned char, void (*)(void*)> blocks(
        static_cast<unsigned char*>(std::aligned_alloc(kPageSize, 2 * kBlockSize)), std::free);
    if (!blocks) throw std::bad_alloc();
    auto output = std::make_unique<Output>();
    Reader m{master, blocks.get()};
    Reader c{check, blocks.get() + kBlockSize};

    if (start != 0) {
        // The end bound is shown as the 32-bit value it was given as.
        const auto shownEnd = end < 0 ? static_cast<std::uint32_t>(end) : static_cast<std::uint64_t>(end);
        if (end == 0)
            std::printf("\nStarting compare at: %llX.\n", static_cast<unsigned long long>(start));
        else
            std::printf("\nComparing from: %llX thru %llX.\n", static_cast<unsigned long long>(start),
                        static_cast<unsigned long long>(shownEnd));
        ++lineCount;
        if (!m.Skip(start)) return COMPARE_MASTER_READ_ERROR;
        if (!c.Skip(start)) return COMPARE_CHECK_READ_ERROR;
    }

    // Positions left to compare: up to the inclusive end bound, and always the first one.
    std::uint64_t left = UINT64_MAX;
    if (end != 0) left = end > start ? static_cast<std::uint64_t>(end - start) + 1 : 1;

    bool header = false;
    std::uint64_t position = static_cast<std::uint64_t>(start);
    CompareResult result = COMPARE_DONE;
    while (left) {
        // The master file is read first at every position, as one byte at a time would.
        if (!m.Available() && !m.Fill(left)) {
            if (m.failed) result = COMPARE_MASTER_READ_ERROR;
            break;
        }
        if (!c.Available() && !c.Fill(left)) {
            if (c.failed) result = COMPARE_CHECK_READ_ERROR;
            break;
        }
        std::size_t n = m.Available() < c.Available() ? m.Available() : c.Available();
        if (n > left) n = static_cast<std::size_t>(left);
        const unsigned char* a = m.data + m.begin;
        const unsigned char* b = c.data + c.begin;
        for (std::size_t i = FirstDifference(a, b, n); i < n;) {
            if (!header) {
                output->Append(kHeader, sizeof kHeader - 1);
                lineCount += 2;
                header = true;
            }
            output->Line(position + i, a[i], b[i]);
            if (++lineCount > kPageLines) {
                output->Flush();
                pauseForKey();
            }
            // Differences often come in runs: look at the next byte before scanning on.
            ++i;
            if (i < n && a[i] == b[i]) i += FirstDifference(a + i, b + i, n - i);
        }
        m.begin += n;
        c.begin += n;
        position += n;
        left -= n;
    }
    output->Flush();
    return result;
}

}  // namespace tessarin
