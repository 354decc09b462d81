// The limit of a comparison over parallel reads: one contiguous stretch per thread, both files
// read into the thread's own page-aligned buffers with pread in 1 MiB blocks and compared with
// memcmp a page at a time, the differences written as the command's report. The number of
// threads is the command's: one per processor of the affinity mask, at most 8, unless given.
// Usage: bench_compare_limit_reads master check [threads]
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "limit_report.h"

namespace {

constexpr std::size_t kBlock = 1 << 20;

struct Found {
    std::uint64_t position;
    unsigned char m, c;
};

// Reads n bytes at `offset`; false when the file gave fewer.
bool ReadAt(int fd, unsigned char* data, std::size_t n, std::uint64_t offset) {
    while (n) {
        const ssize_t k = pread(fd, data, n, static_cast<off_t>(offset));
        if (k <= 0) return false;
        data += k;
        n -= static_cast<std::size_t>(k);
        offset += static_cast<std::uint64_t>(k);
    }
    return true;
}

void Scan(int fa, int fb, std::uint64_t from, std::uint64_t to, std::vector<Found>* out, bool* failed) {
    auto* a = static_cast<unsigned char*>(std::aligned_alloc(4096, kBlock));
    auto* b = static_cast<unsigned char*>(std::aligned_alloc(4096, kBlock));
    for (std::uint64_t at = from; at < to && !*failed;) {
        const std::size_t n = to - at < kBlock ? static_cast<std::size_t>(to - at) : kBlock;
        if (!ReadAt(fa, a, n, at) || !ReadAt(fb, b, n, at)) {
            *failed = true;
            break;
        }
        for (std::size_t i = 0; i < n; i += 4096) {
            const std::size_t len = n - i < 4096 ? n - i : 4096;
            if (std::memcmp(a + i, b + i, len) != 0)
                for (std::size_t k = i; k < i + len; ++k)
                    if (a[k] != b[k]) out->push_back({at + k, a[k], b[k]});
        }
        at += n;
    }
    std::free(a);
    std::free(b);
}

}  // namespace

int main(int argc, char** argv) {
    limit::Pair pair;
    if (const int status = limit::OpenPair(argc, argv, &pair)) return status;
    limit::Report report;
    const int fa = pair.master, fb = pair.check, threads = pair.threads;
    const std::uint64_t n = static_cast<std::uint64_t>(pair.common);
    std::vector<std::vector<Found>> found(static_cast<std::size_t>(threads));
    std::vector<char> failed(static_cast<std::size_t>(threads), 0);
    std::vector<std::thread> workers;
    // Stretches in whole blocks, so that every read but the last is a full one.
    const std::uint64_t blocks = (n + kBlock - 1) / kBlock;
    for (int t = 0; t < threads; ++t) {
        const std::uint64_t from = blocks * t / threads * kBlock;
        const std::uint64_t to = t + 1 == threads ? n : blocks * (t + 1) / threads * kBlock;
        workers.emplace_back(Scan, fa, fb, from, to < n ? to : n, &found[t], reinterpret_cast<bool*>(&failed[t]));
    }
    for (auto& w : workers) w.join();
    for (const char f : failed)
        if (f) return 1;
    for (const auto& part : found)
        for (const Found& f : part) report.Line(f.position, f.m, f.c);
    report.End();
    return 0;
}
