// The memory limit of a comparison: two equal buffers in memory, one contiguous stretch per
// thread compared with memcmp, as the mapped limit program compares its files. Prints the
// best of several rounds in GB/s (both buffers' bytes over the time), timed inside the
// program, so that no start-up or page fault counts. The threads are the command's: one per
// processor of the affinity mask, at most 8, unless given.
// Usage: bench_compare_limit_memory [MiB of each buffer] [threads]
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 512;
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    int threads = argc > 2 ? std::atoi(argv[2]) : CPU_COUNT(&set) < 8 ? CPU_COUNT(&set) : 8;
    if (threads < 1 || mib == 0) {
        std::fprintf(stderr, "usage: %s [MiB of each buffer] [threads]\n", argv[0]);
        return 2;
    }
    const std::size_t n = mib << 20;
    std::vector<unsigned char> a(n), b(n);
    for (std::size_t i = 0; i < n; ++i) a[i] = b[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    double best = 0;
    int unequal = 0;
    for (int round = 0; round < 7; ++round) {
        std::vector<int> differ(static_cast<std::size_t>(threads), 0);
        std::vector<std::thread> workers;
        const auto t0 = std::chrono::steady_clock::now();
        for (int t = 0; t < threads; ++t) {
            const std::size_t from = n / threads * t, to = t + 1 == threads ? n : n / threads * (t + 1);
            workers.emplace_back([&, from, to, t] { differ[t] = std::memcmp(a.data() + from, b.data() + from, to - from) != 0; });
        }
        for (auto& w : workers) w.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        for (const int d : differ) unequal += d;
        const double rate = 2.0 * static_cast<double>(n) / seconds / 1e9;
        if (rate > best) best = rate;
    }
    if (unequal) return 1;
    std::printf("%.1f\n", best);
    return 0;
}
