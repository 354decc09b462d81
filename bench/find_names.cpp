// Find first/next over a folder of many names, read as the host's bytes and as ANSI text (each
// stored name decoded, matched by its characters and converted), for ASCII names and for
// UTF-8 ones; and opening a name that is found on its second or third reading.
// Usage: bench_find_names [names]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/win16.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Every entry of `pattern`, `rounds` times; the seconds per round.
double FindAll(const char* pattern, int rounds, long* found) {
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        *found = 0;
        plat::dos::FindData data;
        for (int rc = plat::dos::FindFirst(pattern, 0, &data); rc == 0; rc = plat::dos::FindNext(&data)) ++*found;
    }
    return Seconds(start) / rounds;
}

double OpenMany(const char* name, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        std::FILE* f = rtl::fopen(name, "rb");
        if (f) std::fclose(f);
    }
    return Seconds(start) / rounds;
}

}  // namespace

int main(int argc, char** argv) {
    const long names = argc > 1 ? std::atol(argv[1]) : 20000;
    std::string pattern = (std::filesystem::temp_directory_path() / "vork-bench-names-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path dir = pattern;
    for (long i = 0; i < names; ++i) {
        std::ofstream(dir / ("plain" + std::to_string(i) + ".txt"));
        std::ofstream(dir / ("\xC3\xBCmlaut" + std::to_string(i) + ".txt"));  // ümlaut
    }
    std::ofstream(dir / "caf\xE9.txt");  // Latin-1
    std::filesystem::current_path(dir);
    constexpr int kRounds = 5;
    long found = 0;

    std::printf("%ld names in the folder\n", 2 * names + 1);
    for (const plat::dos::NameCodePage set : {plat::dos::NAMES_HOST, plat::dos::NAMES_ANSI}) {
        plat::dos::SetNameCodePage(set);
        const char* label = set == plat::dos::NAMES_HOST ? "host bytes" : "ANSI text ";
        double s = FindAll("p*.txt", kRounds, &found);
        std::printf("%s  p*.txt    %6ld found  %8.2f ms\n", label, found, s * 1e3);
        s = FindAll(set == plat::dos::NAMES_HOST ? "\xC3\xBC*.txt" : "\xFC*.txt", kRounds, &found);
        std::printf("%s  \xC3\xBC*.txt    %6ld found  %8.2f ms\n", label, found, s * 1e3);
        s = FindAll("*.*", kRounds, &found);
        std::printf("%s  *.*       %6ld found  %8.2f ms\n", label, found, s * 1e3);
    }

    plat::dos::SetNameCodePage(plat::dos::NAMES_ANSI);
    const int opens = 20000;
    std::printf("open plain0.txt (one reading):      %6.2f us\n", OpenMany("plain0.txt", opens) * 1e6);
    std::printf("open \xC3\xBCmlaut0.txt (first of three):  %6.2f us\n", OpenMany("\xFCmlaut0.txt", opens) * 1e6);
    std::printf("open caf\xC3\xA9.txt (second of three):   %6.2f us\n", OpenMany("caf\xE9.txt", opens) * 1e6);

    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
