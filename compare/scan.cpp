// The scan for differences. It runs on worker threads as well as the caller's, so it calls
// nothing that may report through the host (no stack check: its frames are few and fixed),
// and it holds no object with a destructor, since a bus error may leave it as by longjmp.
#include "compare/scan.h"

#include <atomic>
#include <bit>
#include <cstring>

namespace tessarin {
namespace {

constexpr std::size_t kSpan = 4096;

// The offset of the first difference in [i, n), or n.
std::size_t WordScan(const unsigned char* a, const unsigned char* b, std::size_t i, std::size_t n) {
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
                return i + static_cast<std::size_t>(std::countr_zero(diff) / 8);
            else
                return i + static_cast<std::size_t>(std::countl_zero(diff) / 8);
        }
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// The offset of the next difference at or after i, or n.
std::size_t NextDifference(const unsigned char* a, const unsigned char* b, std::size_t i, std::size_t n) {
    // Words up to the next page of the stretch, then whole pages by memcmp, then words again
    // inside the page that differs.
    std::size_t edge = (i + kSpan - 1) / kSpan * kSpan;
    if (edge > n) edge = n;
    i = WordScan(a, b, i, edge);
    if (i < edge) return i;
    while (n - i >= kSpan && std::memcmp(a + i, b + i, kSpan) == 0) i += kSpan;
    return WordScan(a, b, i, n);
}

}  // namespace

std::size_t FindDifferences(const unsigned char* a, const unsigned char* b, std::size_t from, std::size_t n,
                            Difference* out, std::size_t room, volatile std::size_t* found) {
    std::size_t i = from;
    std::size_t count = 0;
    *found = 0;
    while (count < room) {
        i = NextDifference(a, b, i, n);
        if (i >= n) return n;
        // Differences often come in runs: take them a byte at a time while they last.
        do {
            out[count] = Difference{static_cast<std::uint32_t>(i), a[i], b[i]};
            ++count;
            // The record is in memory before the count says so, should a read end here.
            std::atomic_signal_fence(std::memory_order_release);
            *found = count;
            ++i;
        } while (i < n && count < room && a[i] != b[i]);
    }
    return i;
}

}  // namespace tessarin
