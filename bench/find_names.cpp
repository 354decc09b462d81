// Find first/next over a folder of many names, read as the host's bytes and as ANSI text (each
// stored name decoded, matched by its characters and converted), for ASCII names and for
// UTF-8 ones; and opening a name that is found on its second or third reading. Every count of
// names found and every open is checked (exit 1 when one is wrong); there is no speed goal.
// Usage: bench_find_names [names]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <unistd.h>

#include "bench/goal.h"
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

// The seconds per open of `name`; -1 when an open failed.
double OpenMany(const char* name, int rounds) {
    bool opened = true;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        std::FILE* f = rtl::fopen(name, "rb");
        if (f)
            std::fclose(f);
        else
            opened = false;
    }
    return opened ? Seconds(start) / rounds : -1;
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
    bool right = true;

    std::printf("%ld names in the folder\n", 2 * names + 1);
    for (const plat::dos::NameCodePage set : {plat::dos::NAMES_HOST, plat::dos::NAMES_ANSI}) {
        plat::dos::SetNameCodePage(set);
        const char* label = set == plat::dos::NAMES_HOST ? "host bytes" : "ANSI text ";
        double s = FindAll("p*.txt", kRounds, &found);
        std::printf("%s  p*.txt    %6ld found  %8.2f ms\n", label, found, s * 1e3);
        right &= found == names;
        s = FindAll(set == plat::dos::NAMES_HOST ? "\xC3\xBC*.txt" : "\xFC*.txt", kRounds, &found);
        std::printf("%s  \xC3\xBC*.txt    %6ld found  %8.2f ms\n", label, found, s * 1e3);
        right &= found == names;
        s = FindAll("*.*", kRounds, &found);
        std::printf("%s  *.*       %6ld found  %8.2f ms\n", label, found, s * 1e3);
        right &= found == 2 * names + 1;
    }

    plat::dos::SetNameCodePage(plat::dos::NAMES_ANSI);
    const int opens = 20000;
    for (const auto& [label, name] : {std::pair{"open plain0.txt (one reading):     ", "plain0.txt"},
                                      std::pair{"open \xC3\xBCmlaut0.txt (first of three): ", "\xFCmlaut0.txt"},
                                      std::pair{"open caf\xC3\xA9.txt (second of three):  ", "caf\xE9.txt"}}) {
        const double s = OpenMany(name, opens);
        std::printf("%s %6.2f us\n", label, s * 1e6);
        right &= s >= 0;
    }

    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(dir, ignored);
    return right ? 0 : bench::WrongOutput("a count of names found or an open was wrong");
}
