// The search for the next and the previous difference that the view of the bytes uses, on two
// files of 2 GiB + 1 MiB whose only difference lies past 2 GiB of equal bytes, warm in the
// cache: the next difference from the start, and the previous one from the end of the files.
// Goal: the next difference in under 0.1 s. Writes the files into the folder given when they
// are not there yet (4 GiB of disk), reads them once to warm them, then times 9 rounds each
// and prints the fastest and the median; exits 1 when the goal is missed by the fastest round
// (on a machine that other work keeps busy the median says more of the others).
// Usage: bench_find_difference folder
#include "bench/goal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "compare/tessarin.h"
#include "bench/difference_files.h"
#include "platform/rtl.h"

namespace {

constexpr std::uint64_t kSize = (2ull << 30) + (1 << 20);
constexpr std::uint64_t kDifference = (2ull << 30) + 12345;
constexpr double kGoalSeconds = 0.1;

// The fastest and the median of the rounds.
struct Figures {
    double fastest, median;
};

Figures Of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return Figures{v.front(), v[v.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const std::string master = std::string(argv[1]) + "/find_m.bin", check = std::string(argv[1]) + "/find_c.bin";
    if (!benchfiles::MakeDifferenceFiles(master, check, kSize, {kDifference}, 0x9E3779B97F4A7C15ull)) {
        std::perror("writing the benchmark files");
        return 2;
    }
    std::FILE* m = rtl::fopen(master.c_str(), "rb");
    std::FILE* c = rtl::fopen(check.c_str(), "rb");
    if (!m || !c) return 2;
    const tessarin::CompareRange all = tessarin::MakeRange(0, 0);
    std::uint64_t at = 0;
    // Warm: both files read once.
    if (tessarin::findNextDifference(m, c, all, 0, &at) != tessarin::FIND_FOUND || at != kDifference) {
        std::fprintf(stderr, "the difference was not found at %llX\n", static_cast<unsigned long long>(kDifference));
        return 1;
    }
    std::vector<double> next, previous;
    for (int round = 0; round < 9; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        const tessarin::FindResult r = tessarin::findNextDifference(m, c, all, 0, &at);
        next.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (r != tessarin::FIND_FOUND || at != kDifference) return 1;
        t0 = std::chrono::steady_clock::now();
        // From the end back: 1 MiB to the difference, then nothing for 2 GiB before it.
        const tessarin::FindResult back = tessarin::findPreviousDifference(m, c, all, kDifference, &at);
        previous.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (back != tessarin::FIND_NONE) return 1;
    }
    const Figures n = Of(next), p = Of(previous);
    std::printf("next difference past 2 GiB of equal bytes (warm): fastest %.4f s, median %.4f s (goal under %.1f s)\n",
                n.fastest, n.median, kGoalSeconds);
    std::printf("previous difference, none in the 2 GiB before (warm): fastest %.4f s, median %.4f s\n", p.fastest,
                p.median);
    std::fclose(m);
    std::fclose(c);
    if (n.fastest >= kGoalSeconds * bench::GoalScale()) {
        std::printf("MISSED: the next difference took %.4f s at best\n", n.fastest);
        return 1;
    }
    return 0;
}
