// A paged report in the window with the keys typed ahead: the comparison of two files that
// differ at every position pauses at "-- more --" after every 21 lines, and each pause is
// answered by a key already queued. Reports lines per second and how many times the window was
// presented (a whole present per pause would be one per page). Every run's report is checked:
// a line for every byte, each with both bytes, first in a short untimed run. The goal: at least
// 300,000 lines a second, the median of the runs (exit 1 when missed).
// Usage: VORK_DISPLAY=headless bench_paged_report [kilobytes] [runs]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/goal.h"
#include "bench/own_settings.h"
#include "platform/headless.h"
#include "frontend/host/runner.h"
#include "frontend/vork.h"
#include "frontend/window/console_window.h"
#include "frontend/host/state.h"

namespace {

// The report lines in the store: one per differing byte, with both bytes ('a' and 'b').
long ReportLines() {
    long n = 0;
    for (uint32_t i = 0; i < sOutput.count; ++i)
        if (std::string(sOutput.lines[i], sOutput.LineLength(i)).find("    61     62") != std::string::npos) ++n;
    return n;
}

// Runs the comparison of the two files of `bytes` bytes each in `dir` with a key typed ahead for
// every pause; the seconds it took, or -1 when the report is not a line for every byte.
double RunReport(const std::string& dir, const char* name, std::size_t bytes) {
    const std::string line = dir + "/" + name + "_m.bin " + dir + "/" + name + "_c.bin";
    // One key for every pause, and some to spare (they stay for the edit line).
    const long pauses = static_cast<long>(bytes / 21) + 2;
    for (long i = 0; i < pauses; ++i) headless::KeyPress(' ', headless::MOD_NONE, ' ');
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    const auto t0 = std::chrono::steady_clock::now();
    RunCommandLine(text.data());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const bool right = ReportLines() == static_cast<long>(bytes);
    // The keys left over go to the edit line; clear it for the next run.
    headless::Pump();
    SetWindowText(consoleWindow().sEditWnd, "");
    return right ? seconds : -1;
}

void WritePair(const std::string& dir, const char* name, std::size_t bytes) {
    std::ofstream(dir + "/" + name + "_m.bin", std::ios::binary) << std::string(bytes, 'a');
    std::ofstream(dir + "/" + name + "_c.bin", std::ios::binary) << std::string(bytes, 'b');
}

}  // namespace

int main(int argc, char** argv) {
    const bench::OwnSettings settings;  // the window as it starts without a win.ini
    const long kilobytes = argc > 1 ? std::atol(argv[1]) : 256;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (!headless::Active()) {
        std::fprintf(stderr, "run with VORK_DISPLAY=headless\n");
        return 2;
    }
    if (kilobytes <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: %s [kilobytes] [runs]\n", argv[0]);
        return 2;
    }
    char folder[] = "/tmp/vork-paged-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = folder;
    const std::size_t size = static_cast<std::size_t>(kilobytes) * 1024;
    WritePair(dir, "check", 1000);
    WritePair(dir, "timed", size);

    // The front end as start-up makes it, with the window's keyboard for the command.
    sOutput.busy = 1;
    rtl::setIoHook(ConsoleIoHook);
    static char startup[] = "";
    hostRun().slpCmdLine = startup;
    if (!RegisterWindowClasses(1) || !CreateMainWindow(1, SW_SHOWNORMAL)) return 1;
    headless::Pump();
    rtl::setKeySource(plat::WindowKeySource());

    bool right = RunReport(dir, "check", 1000) >= 0;
    std::vector<double> rates;
    long lines = 0, presents = 0;
    for (int r = 0; right && r < runs; ++r) {
        const int before = headless::PresentCount(hostRun().sMainWnd);
        const double seconds = RunReport(dir, "timed", size);
        right = seconds >= 0;
        presents = headless::PresentCount(hostRun().sMainWnd) - before;
        lines = static_cast<long>(sOutput.count);
        rates.push_back(static_cast<double>(lines) / seconds);
    }
    rtl::setKeySource(nullptr);
    rtl::setIoHook(nullptr);
    std::filesystem::remove_all(dir);
    if (!right) return bench::WrongOutput("the report is not one line for every differing byte");
    std::sort(rates.begin(), rates.end());
    const double median = rates[rates.size() / 2];
    std::printf("paged report, keys typed ahead: %ld lines, about %ld pauses, %ld presents\n", lines, lines / 22,
                presents);
    std::printf("lines per second: median %.0f, best %.0f, worst %.0f\n", median, rates.back(), rates.front());
    return bench::AtLeast("lines per second (median)", median, 300000, "lines/s") ? 0 : 1;
}
