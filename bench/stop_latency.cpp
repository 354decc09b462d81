// How soon a stop takes effect in the front end on the headless display: a stop is asked for
// (as Ctrl+C's key or a signal asks) while `type /dev/zero` stores one line that never ends,
// after it has grown for 0.5 s and for 3 s, and while `type` waits for a FIFO that has no
// writer; the figure is the time from the request to the end of the run. The key itself is
// read at most 16 ms later in the window (the serving's interval), which is not counted here.
// Goal: every stop within 100 ms. Checks first that each run stored what it should (a line
// of zero bytes, nothing from the FIFO) and ended at the stop.
//   usage: VORK_DISPLAY=headless build/bench/bench_stop_latency [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/goal.h"
#include "bench/stored_pane.h"
#include "frontend/host/runner.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs `line`, asks for a stop once it has run for `wait`; the milliseconds from the request to the run's end.
double StopAfter(const std::string& line, std::chrono::milliseconds wait) {
    Clock::time_point asked{};
    std::thread stopper([&] {
        // From the moment the run may be stopped (the store's earlier gigabytes are freed first).
        while (!rtl::stoppable()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(wait);
        asked = Clock::now();
        rtl::requestStop(rtl::STOP_KEY, rtl::STOP_STATUS);
    });
    std::vector<char> copy(line.begin(), line.end());
    copy.push_back('\0');
    RunCommandLine(copy.data());
    const Clock::time_point ended = Clock::now();
    stopper.join();
    return std::chrono::duration<double, std::milli>(ended - asked).count();
}

// The run stored one line of `at least` zero bytes and nothing else.
bool OneLineOfZeros(uint64_t atLeast) {
    if (sOutput.count != 1 || sOutput.LineLength(0) < atLeast) return false;
    const char* line = sOutput.lines[0];
    for (std::size_t i = 0; i < 4096; ++i)
        if (line[i] != 0) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (const int status = stored_pane::Open(1)) return status;
    std::string folder = (std::filesystem::temp_directory_path() / "vork-stop-XXXXXX").string();
    if (!mkdtemp(folder.data())) return bench::WrongOutput("no folder for the FIFO");
    const std::string fifo = folder + "/fifo";
    if (mkfifo(fifo.c_str(), 0600) != 0) return bench::WrongOutput("no FIFO");

    struct Case {
        std::string name, line;
        std::chrono::milliseconds wait;
        std::vector<double> ms;
        bool stored = true;
    };
    std::vector<Case> cases = {
        {"type /dev/zero, after 0.5 s of growth", "type /dev/zero", std::chrono::milliseconds(500), {}},
        {"type /dev/zero, after 3 s of growth", "type /dev/zero", std::chrono::milliseconds(3000), {}},
        {"type of a FIFO with no writer", "type " + fifo, std::chrono::milliseconds(300), {}},
    };
    for (Case& c : cases) {
        for (int i = 0; i < runs; ++i) {
            c.ms.push_back(StopAfter(c.line, c.wait));
            const bool zeros = c.line == "type /dev/zero";
            if (zeros ? !OneLineOfZeros(1 << 20) : sOutput.count != 0) c.stored = false;
            rtl::clearStop();
        }
    }
    stored_pane::Close();  // standard output is the pane's until then
    std::filesystem::remove_all(folder);

    bool met = true;
    for (Case& c : cases) {
        if (!c.stored) return bench::WrongOutput(("the run did not store what it should: " + c.name).c_str());
        std::sort(c.ms.begin(), c.ms.end());
        std::printf("%s: stop to the end of the run, median %.2f ms, worst %.2f ms (%d runs)\n", c.name.c_str(),
                    c.ms[c.ms.size() / 2], c.ms.back(), runs);
        met = bench::AtMost(("worst stop, " + c.name).c_str(), c.ms.back(), 100, "ms") && met;
    }
    return met ? 0 : 1;
}
