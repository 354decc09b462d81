// The pair test, 32 places at a time (in the processor's widest vectors where it has them).
#include "frontend/window/find_filter.h"

#include <cstring>

namespace {

using Bytes = unsigned char __attribute__((vector_size(32)));
constexpr std::size_t kWidth = sizeof(Bytes);

bool Passes(const unsigned char* p, const PairFilter& f) {
    return (p[f.firstAt] | f.firstFold) == f.first && (p[f.secondAt] | f.secondFold) == f.second;
}

// The place of the first byte that passed in a word of the test's result.
std::size_t FirstSet(uint64_t word) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return static_cast<std::size_t>(__builtin_clzll(word)) / 8;
#else
    return static_cast<std::size_t>(__builtin_ctzll(word)) / 8;
#endif
}

// The test over [from, stop]; compiled once for every processor and once with AVX2.
inline __attribute__((always_inline)) const unsigned char* Scan(const unsigned char* from, const unsigned char* stop,
                                                                const PairFilter& f) {
    const Bytes first = f.first - Bytes{}, second = f.second - Bytes{};
    const Bytes firstFold = f.firstFold - Bytes{}, secondFold = f.secondFold - Bytes{};
    const unsigned char* p = from;
    for (; p <= stop && static_cast<std::size_t>(stop - p) >= kWidth - 1; p += kWidth) {
        Bytes a, b;
        std::memcpy(&a, p + f.firstAt, kWidth);
        std::memcpy(&b, p + f.secondAt, kWidth);
        const Bytes hit = ((a | firstFold) == first) & ((b | secondFold) == second);
        uint64_t words[kWidth / 8];
        std::memcpy(words, &hit, kWidth);
        if ((words[0] | words[1] | words[2] | words[3]) == 0) continue;
        for (std::size_t k = 0; k < kWidth / 8; ++k)
            if (words[k]) return p + 8 * k + FirstSet(words[k]);
    }
    for (; p <= stop; ++p)
        if (Passes(p, f)) return p;
    return stop + 1;
}

#if defined(__x86_64__) || defined(__i386__)
// Chosen at the first search, not by an ifunc resolver: a resolver runs while the program is
// still being loaded, before the thread sanitizer's run time is ready for instrumented code.
__attribute__((target("avx2"))) const unsigned char* ScanAvx2(const unsigned char* from, const unsigned char* stop,
                                                             const PairFilter& f) {
    return Scan(from, stop, f);
}

bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

}  // namespace

const unsigned char* NextPairCandidate(const unsigned char* from, const unsigned char* stop, const PairFilter& f) {
#if defined(__x86_64__) || defined(__i386__)
    if (HasAvx2()) return ScanAvx2(from, stop, f);
#endif
    return Scan(from, stop, f);
}
