// `type` of a long file in the window on the headless display: from the run line's start
// (Enter) to the end of the run with the last page drawn and the frame presented. Two files of
// 35-byte lines, 1,388,888 lines (48.6 MB) and 10,000,000 lines, written into a folder of the
// bench's own; beside each, `wc -l` of the same file (warm), the floor of reading it once.
// Checked first: the store holds every line and its last line is the file's; after the first
// and the last run, every stored line is the file's, byte for byte, and the pane shows what a
// repaint draws.
// Goals: 0.10 s for 1,388,888 lines and 0.8 s for 10,000,000 (the median of 5 runs); exit 1 when
// one is missed or the output is wrong.
// With "wrap" the window wraps long lines (the lines are shorter than the pane, so the picture
// is the same and the figures compare with the plain run's); "long" types a file of 300-byte
// lines instead (200,000 of them, several rows each when wrapped), with no goal of its own.
// Usage: VORK_DISPLAY=headless bench_type_file [runs] [wrap] [long]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/goal.h"
#include "bench/own_settings.h"
#include "bench/stored_pane.h"
#include "console/console.h"
#include "frontend/host/linestore.h"
#include "frontend/host/runner.h"
#include "frontend/host/state.h"
#include "frontend/window/window.h"
#include "frontend/window/wrap_rows.h"
#include "platform/headless.h"
#include "platform/win16.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string sReport;

void Say(const char* format, double a, double b = 0, double c = 0) {
    char line[256];
    std::snprintf(line, sizeof line, format, a, b, c);
    sReport += line;
}

// The length of a line with its line feed: 35 bytes, or 300 with "long".
std::size_t sLineBytes = 35;

// A line of sLineBytes bytes with its line feed; line i.
void MakeLine(long i, char* out) {
    std::snprintf(out, 40, "%08ld line %06ld of the file..\n", i % 100000000, i % 1000000);
    if (sLineBytes <= 35) return;
    // A long line: the same start, then letters up to its line feed.
    for (std::size_t k = 34; k + 1 < sLineBytes; ++k) out[k] = static_cast<char>('a' + (i + k) % 26);
    out[sLineBytes - 1] = '\n';
}

bool WriteFile(const std::string& path, long lines) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::vector<char> line(sLineBytes + 8);
    for (long i = 0; i < lines; ++i) {
        MakeLine(i, line.data());
        std::fwrite(line.data(), 1, sLineBytes, f);
    }
    return std::fclose(f) == 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// wc -l of the file, warm: the median of `runs`; a negative figure when it does not count right.
double TimeWc(const std::string& path, long lines, int runs) {
    std::vector<double> times;
    const std::string command = "wc -l < " + path;
    for (int i = 0; i <= runs; ++i) {
        const auto start = Clock::now();
        std::FILE* out = popen(command.c_str(), "r");
        if (!out) return -1;
        long counted = -1;
        if (std::fscanf(out, "%ld", &counted) != 1) counted = -1;
        pclose(out);
        if (i > 0) times.push_back(Seconds(start));
        if (counted != lines) return -1;
    }
    return Median(times);
}

// Whether every stored line is the file's, byte for byte, and the pane shows what a repaint of
// the same view draws.
bool AllLinesAndPicture(long lines) {
    std::vector<char> expected(sLineBytes + 8);
    for (long i = 0; i < lines; ++i) {
        MakeLine(i, expected.data());
        const auto at = static_cast<uint32_t>(i);
        if (sOutput.LineLength(at) != sLineBytes || std::memcmp(sOutput.lines[at], expected.data(), sLineBytes) != 0)
            return false;
    }
    return stored_pane::PictureIsRepaint();
}

// One `type` of the file in the window; its time, or a negative figure when the store does
// not hold the file's lines (with `whole`, checked line by line, and the picture too).
double TimeType(const std::string& path, long lines, bool whole) {
    std::string text = "type " + path;
    std::vector<char> line(text.begin(), text.end());
    line.push_back(0);
    const auto start = Clock::now();
    RunCommandLine(line.data());
    headless::Pump();  // the last page drawn and presented
    const double took = Seconds(start);
    std::vector<char> last(sLineBytes + 8);
    MakeLine(lines - 1, last.data());
    if (sOutput.count != static_cast<uint32_t>(lines)) return -1;
    if (sOutput.LineLength(sOutput.count - 1) != sLineBytes ||
        std::memcmp(sOutput.lines[sOutput.count - 1], last.data(), sLineBytes) != 0)
        return -1;
    if (whole && !AllLinesAndPicture(lines)) return -1;
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::OwnSettings settings;  // the window as it starts without a win.ini
    bool wrap = false, longLines = false;
    for (int i = 1; i < argc; ++i) {
        wrap |= std::strcmp(argv[i], "wrap") == 0;
        longLines |= std::strcmp(argv[i], "long") == 0;
    }
    const int given = argc > 1 ? std::atoi(argv[1]) : 0;
    const int runs = given > 0 ? given : 5;
    if (longLines) sLineBytes = 300;
    if (!headless::Active()) {
        std::fprintf(stderr, "run with VORK_DISPLAY=headless\n");
        return 2;
    }
    char folder[] = "/tmp/bench-type-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    static char startup[] = "cls";
    hostRun().slpCmdLine = startup;
    sOutput.busy = 1;
    rtl::setIoHook(ConsoleIoHook);
    if (!RegisterWindowClasses(1) || !CreateMainWindow(1, SW_SHOWNORMAL)) return 1;
    headless::Pump();
    SetWrapLongLines(wrap ? TRUE : FALSE);

    bool met = true, right = true;
    struct Verdict {
        std::string what;
        double value, goal;
    };
    std::vector<Verdict> verdicts;  // said once the pane no longer takes standard output
    struct Case {
        long lines;
        double goal;
    };
    if (wrap) sReport += "long lines wrapped\n";
    std::vector<Case> cases{Case{1388888, 0.10}, Case{10000000, 0.8}};
    if (longLines) cases = {Case{200000, 0}};
    for (const Case c : cases) {
        const std::string path = std::string(folder) + "/lines" + std::to_string(c.lines) + ".txt";
        if (!WriteFile(path, c.lines)) return 1;
        std::vector<double> times;
        for (int i = 0; i <= runs && right; ++i) {
            // The first run and the last are checked line by line and against a repaint.
            const double t = TimeType(path, c.lines, i == 0 || i == runs);
            right = t >= 0;
            if (i > 0) times.push_back(t);  // the first warms the cache
        }
        const double wc = TimeWc(path, c.lines, runs);
        std::remove(path.c_str());
        if (!right || wc < 0) {
            sReport += !right ? "type: the store does not hold the file's lines: WRONG OUTPUT\n" : "wc -l: wrong count\n";
            right = false;
            break;
        }
        const double t = Median(times);
        Say("type of %.0f lines: median %.3f s; wc -l of the file %.4f s", static_cast<double>(c.lines), t, wc);
        Say(" (%.1f times)\n", t / wc);
        if (c.goal > 0) verdicts.push_back({"type of " + std::to_string(c.lines) + " lines", t, c.goal});
    }
    rmdir(folder);
    DestroyWindow(hostRun().sMainWnd);
    headless::Pump();
    rtl::setIoHook(nullptr);
    std::fputs(sReport.c_str(), stdout);
    for (const Verdict& v : verdicts) met &= bench::AtMost(v.what.c_str(), v.value, v.goal, "s");
    if (!right) return bench::WrongOutput("type did not store the file's lines");
    return right && met ? 0 : 1;
}
