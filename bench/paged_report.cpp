// A paged report in the window with the keys typed ahead: the comparison of two files that
// differ at every position pauses at "-- more --" after every 21 lines, and each pause is
// answered by a key already queued. Reports lines per second and how many times the window was
// presented (a whole present per pause would be one per page).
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

#include "platform/headless.h"
#include "frontend/host/runner.h"
#include "frontend/vork.h"
#include "frontend/window/console_window.h"
#include "frontend/host/state.h"

int main(int argc, char** argv) {
    const long kilobytes = argc > 1 ? std::atol(argv[1]) : 256;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (!headless::Active()) {
        std::fprintf(stderr, "run with VORK_DISPLAY=headless\n");
        return 2;
    }
    char folder[] = "/tmp/vork-paged-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = folder;
    const std::size_t size = static_cast<std::size_t>(kilobytes) * 1024;
    std::ofstream(dir + "/m.bin", std::ios::binary) << std::string(size, 'a');
    std::ofstream(dir + "/c.bin", std::ios::binary) << std::string(size, 'b');

    // The front end as start-up makes it, with the window's keyboard for the command.
    sOutput.busy = 1;
    rtl::setIoHook(ConsoleIoHook);
    static char startup[] = "";
    hostRun().slpCmdLine = startup;
    if (!RegisterWindowClasses(1) || !CreateMainWindow(1, SW_SHOWNORMAL)) return 1;
    headless::Pump();
    rtl::setKeySource(plat::WindowKeySource());
    const std::string line = dir + "/m.bin " + dir + "/c.bin";

    std::vector<double> rates;
    long pages = 0, lines = 0, presents = 0;
    for (int r = 0; r < runs; ++r) {
        // One key for every pause, and some to spare (they stay for the edit line).
        const long pauses = static_cast<long>(size / 21) + 2;
        for (long i = 0; i < pauses; ++i) headless::KeyPress(' ', headless::MOD_NONE, ' ');
        const int before = headless::PresentCount(hostRun().sMainWnd);
        std::vector<char> text(line.begin(), line.end());
        text.push_back('\0');
        const auto t0 = std::chrono::steady_clock::now();
        RunCommandLine(text.data());
        const auto t1 = std::chrono::steady_clock::now();
        presents = headless::PresentCount(hostRun().sMainWnd) - before;
        lines = static_cast<long>(sOutput.count);
        pages = lines / 22;
        rates.push_back(static_cast<double>(lines) / std::chrono::duration<double>(t1 - t0).count());
        // The keys left over go to the edit line; clear it for the next run.
        headless::Pump();
        SetWindowText(consoleWindow().sEditWnd, "");
    }
    rtl::setKeySource(nullptr);
    rtl::setIoHook(nullptr);
    std::sort(rates.begin(), rates.end());
    std::printf("paged report, keys typed ahead: %ld lines, about %ld pauses, %ld presents\n", lines, pages, presents);
    std::printf("lines per second: median %.0f, best %.0f, worst %.0f (goal: at least 300000)\n", rates[rates.size() / 2],
                rates.back(), rates.front());
    std::filesystem::remove_all(dir);
    return 0;
}
