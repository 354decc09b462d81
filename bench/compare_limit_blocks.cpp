// The limit of a comparison over block reads: both files read in 128 KiB blocks on one
// thread, compared with memcmp a page at a time, the differences written as the command's
// report.
// Usage: bench_compare_limit_blocks master check
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>

#include "limit_report.h"

namespace {

constexpr std::size_t kBlock = 128 << 10;

// Reads up to n bytes (less only at the end of the file).
std::size_t ReadBlock(int fd, unsigned char* data, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t k = read(fd, data + got, n - got);
        if (k <= 0) break;
        got += static_cast<std::size_t>(k);
    }
    return got;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s master check\n", argv[0]);
        return 2;
    }
    limit::Report report;
    const int fa = open(argv[1], O_RDONLY), fb = open(argv[2], O_RDONLY);
    if (fa < 0 || fb < 0) return 1;
    auto* a = static_cast<unsigned char*>(std::aligned_alloc(4096, kBlock));
    auto* b = static_cast<unsigned char*>(std::aligned_alloc(4096, kBlock));
    for (std::uint64_t position = 0;;) {
        const std::size_t na = ReadBlock(fa, a, kBlock), nb = ReadBlock(fb, b, kBlock);
        const std::size_t n = na < nb ? na : nb;
        for (std::size_t i = 0; i < n; i += 4096) {
            const std::size_t len = n - i < 4096 ? n - i : 4096;
            if (std::memcmp(a + i, b + i, len) != 0)
                for (std::size_t k = i; k < i + len; ++k)
                    if (a[k] != b[k]) report.Line(position + k, a[k], b[k]);
        }
        position += n;
        if (n < kBlock) break;
    }
    report.End();
    std::free(a);
    std::free(b);
    return 0;
}
