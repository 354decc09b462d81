// The limit of a mapped comparison: both files mapped whole, one contiguous stretch per
// thread scanned with memcmp a page at a time, the differences written as the command's
// report. The number of threads is the command's: one per processor of the affinity mask, at
// most 8, unless given.
// Usage: bench_compare_limit_mapped master check [threads]
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "limit_report.h"

namespace {

struct Found {
    std::uint64_t position;
    unsigned char m, c;
};

void Scan(const unsigned char* a, const unsigned char* b, std::size_t from, std::size_t to, std::vector<Found>* out) {
    std::size_t i = from;
    while (i < to) {
        const std::size_t n = to - i < 4096 ? to - i : 4096;
        if (std::memcmp(a + i, b + i, n) != 0)
            for (std::size_t k = i; k < i + n; ++k)
                if (a[k] != b[k]) out->push_back({k, a[k], b[k]});
        i += n;
    }
}

}  // namespace

int main(int argc, char** argv) {
    limit::Pair pair;
    if (const int status = limit::OpenPair(argc, argv, &pair)) return status;
    limit::Report report;
    const int fa = pair.master, fb = pair.check, threads = pair.threads;
    const std::size_t n = static_cast<std::size_t>(pair.common);
    if (n) {
        auto* a = static_cast<const unsigned char*>(mmap(nullptr, n, PROT_READ, MAP_SHARED, fa, 0));
        auto* b = static_cast<const unsigned char*>(mmap(nullptr, n, PROT_READ, MAP_SHARED, fb, 0));
        if (a == MAP_FAILED || b == MAP_FAILED) return 1;
        madvise(const_cast<unsigned char*>(a), n, MADV_SEQUENTIAL);
        madvise(const_cast<unsigned char*>(b), n, MADV_SEQUENTIAL);
        std::vector<std::vector<Found>> found(static_cast<std::size_t>(threads));
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back(Scan, a, b, n / threads * t, t + 1 == threads ? n : n / threads * (t + 1), &found[t]);
        for (auto& w : workers) w.join();
        for (const auto& part : found)
            for (const Found& f : part) report.Line(f.position, f.m, f.c);
    }
    report.End();
    return 0;
}
