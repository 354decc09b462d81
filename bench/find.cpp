// Find over a store of 10,000,000 lines: the time to reach the only match, at line 9,000,000,
// searching downwards from the end of the store (the view after a run; the search goes round
// to the top) and upwards from the last line, for a text of small letters (case ignored), one
// with a capital (case heeded), and in the UTF-8 mode a text with other characters (case
// ignored in every script). Each search is repeated and the slowest and the median time are
// printed; the goal is 30 ms (60 ms for the UTF-8 text). On the headless display it also times
// Enter in the find line of a real window, from the view at the end of the output: the search,
// the scroll to the match, the repaint of the pane and the marked match, and the frame
// presented. Beside it, grep -n and grep -c of the same lines in a file (warm; the median of 5).
// Usage: [VORK_DISPLAY=headless] bench_find [lines] [match-line]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/goal.h"
#include "bench/own_settings.h"
#include "frontend/window/find.h"
#include "frontend/window/prompt_line.h"
#include "frontend/vork.h"
#include "frontend/window/selection.h"
#include "frontend/host/state.h"
#include "frontend/window/pane.h"
#include "platform/headless.h"

#include <unistd.h>

namespace {

constexpr double kGoalMs = 30.0;
constexpr double kUtf8GoalMs = 2 * kGoalMs;

// What is printed at the end: while the window is up, standard output is its pane's.
std::string sReport;

template <typename... Args>
void Report(const char* format, Args... args) {
    if constexpr (sizeof...(Args) == 0) {
        sReport += format;
    } else {
        char line[256];
        std::snprintf(line, sizeof line, format, args...);
        sReport += line;
    }
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void Store(const char* text) {
    CaptureOutput(text, static_cast<WORD>(std::strlen(text)), PIECE_TEXT);
    CaptureOutput("", 0, PIECE_NEWLINE);
}

// Times one search, repeated; false when it found the wrong line or missed the goal.
bool Measure(const char* what, const char* text, uint32_t line, std::size_t from, BOOL down, uint32_t expected,
             double goalMs = kGoalMs) {
    std::vector<double> times;
    FindMatch match{};
    for (int i = 0; i < 9; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const BOOL found = FindInStore(text, std::strlen(text), FindHeedsCase(text, std::strlen(text)), line, from,
                                       down, &match);
        times.push_back(Milliseconds(start));
        if (!found || match.line != expected) {
            Report("%-40s FAILED: %s line %u\n", what, found ? "found" : "not found", match.line);
            return false;
        }
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2], slowest = times.back();
    const bool met = slowest < goalMs * bench::GoalScale();
    Report("%-40s median %6.2f ms, slowest %6.2f ms  %s\n", what, median, slowest, met ? "ok" : "GOAL MISSED");
    return met;
}

// grep of the same lines in a file, warm: the median wall time of 5 runs; false when it does
// not say what is expected.
bool MeasureGrep(const std::string& file, const char* options, const char* text, const char* expected) {
    const std::string command = std::string("grep ") + options + " -- '" + text + "' " + file;
    std::vector<double> times;
    for (int i = 0; i < 6; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::FILE* out = popen(command.c_str(), "r");
        if (!out) return false;
        char said[256] = "";
        if (!std::fgets(said, sizeof said, out)) said[0] = 0;
        while (std::fgetc(out) != EOF) {
        }
        pclose(out);
        if (i > 0) times.push_back(Milliseconds(start));  // the first warms the cache
        if (std::strncmp(said, expected, std::strlen(expected)) != 0) {
            Report("%-40s FAILED: said %s\n", command.c_str(), said);
            return false;
        }
    }
    std::sort(times.begin(), times.end());
    Report("%-40s median %6.2f ms (for comparison)\n", (std::string("grep ") + options + ", the file").c_str(),
           times[times.size() / 2]);
    return true;
}

// Enter in the find line of a window showing the end of the store; false when the goal is missed.
// The window as start-up makes it; its start-up run (an empty line) is over when this returns
// and what it printed is gone.
bool OpenWindow() {
    static char startup[] = "";
    hostRun().slpCmdLine = startup;
    sOutput.busy = 1;
    rtl::setIoHook(ConsoleIoHook);
    if (!RegisterWindowClasses(1) || !CreateMainWindow(1, SW_SHOWNORMAL)) return false;
    headless::Pump();
    sOutput.Clear();   // the start-up run's lines go
    sOutput.busy = 0;  // the store takes the lines below
    return true;
}

bool MeasureWindow(const char* what, const char* text, uint32_t expected, double goalMs = kGoalMs) {
    FindCommand();
    SetWindowText(GetDlgItem(hostRun().sMainWnd, ID_FINDEDIT), text);
    std::vector<double> handled, presented;

    bool right = true;
    for (int i = 0; i < 9; ++i) {
        UpdateMaxTopLine();
        SetTopLine(pane().maxTopLine);
        RepaintPane();
        headless::Pump();
        const auto start = std::chrono::steady_clock::now();
        headless::KeyPress(VK_RETURN, headless::MOD_NONE, '\r');
        headless::Pump();
        presented.push_back(Milliseconds(start));
        right = right && selection().markLastX != -1 && static_cast<uint32_t>(selection().markFirstY / sStdoutWindow.lineHeight) == expected;
    }
    ClosePromptLine();
    std::sort(presented.begin(), presented.end());
    const double median = presented[presented.size() / 2], slowest = presented.back();
    const bool met = right && slowest < goalMs * bench::GoalScale();
    Report("%-40s median %6.2f ms, slowest %6.2f ms  %s\n", what, median,
                slowest, !right ? "WRONG MATCH" : met ? "ok" : "GOAL MISSED");
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::OwnSettings settings;  // the window as it starts without a win.ini
    const long lines = argc > 1 ? std::atol(argv[1]) : 10000000;
    const long target = argc > 2 ? std::atol(argv[2]) : 9000000;
    if (lines <= 0 || target < 0 || target >= lines) {
        std::fprintf(stderr, "usage: %s [lines] [match-line < lines]\n", argv[0]);
        return 2;
    }
    const bool window = headless::Active();
    if (window && !OpenWindow()) {
        std::fprintf(stderr, "the window could not be made\n");
        return 1;
    }
    // Lines as a long comparison report writes them; the match line also holds a word of its own.
    char text[96];
    for (long i = 0; i < lines; ++i) {
        std::snprintf(text, sizeof text, "%08lX: %02lX %02lX  %02lX %3ld   line %07ld of the report%s", i * 16,
                      i & 0xFF, (i >> 3) & 0xFF, (i ^ (i >> 3)) & 0xFF, (i ^ (i >> 3)) & 0xFF, i,
                      i == target ? " needle N\xC3\x84HNADEL" : "");
        Store(text);
    }
    // Outside a run nothing is captured: the window's repaints print the lines again.
    sOutput.busy = 1;
    const uint32_t last = sOutput.count - 1;
    const auto expected = static_cast<uint32_t>(target);
    char number[32];
    std::snprintf(number, sizeof number, "line %07ld", target);
    char capital[32];
    std::snprintf(capital, sizeof capital, "%08lX:", target * 16);
    Report("%u lines stored, %llu bytes; the match is at line %ld\n", sOutput.count,
           static_cast<unsigned long long>(sOutput.TotalLength()), target);

    bool met = true;
    met &= Measure("down from the end, \"needle\"", "needle", last, SIZE_MAX, TRUE, expected);
    met &= Measure("down from the end, line number", number, last, SIZE_MAX, TRUE, expected);
    met &= Measure("down from the top, line number", number, 0, 0, TRUE, expected);
    met &= Measure("up from the end, line number", number, last, SIZE_MAX, FALSE, expected);
    met &= Measure("down from the end, with a capital", capital, last, SIZE_MAX, TRUE, expected);
    if (window) met &= MeasureWindow("window: Enter to the match presented", number, expected);

    // The UTF-8 mode: a text with a character outside ASCII, case ignored in every script.
    const char* const utf8 = "n\xC3\xA4hnadel";
    if (window) SendMessage(hostRun().sMainWnd, WM_COMMAND, IDM_UTF8, 0);
    else toggles().sCharSetMode = IDM_UTF8;
    met &= Measure("UTF-8: down from the end, \"n\xC3\xA4hnadel\"", utf8, last, SIZE_MAX, TRUE, expected, kUtf8GoalMs);
    met &= Measure("UTF-8: down from the end, line number", number, last, SIZE_MAX, TRUE, expected, kUtf8GoalMs);
    if (window) met &= MeasureWindow("UTF-8 window: Enter to the match", utf8, expected, kUtf8GoalMs);
    if (window) {
        DestroyWindow(hostRun().sMainWnd);
        headless::Pump();
        rtl::setIoHook(nullptr);
    } else {
        toggles().sCharSetMode = 0;
        Report("(with VORK_DISPLAY=headless also Enter in the find line of a window)\n");
    }

    // grep on the same lines, as a file.
    char folder[] = "/tmp/bench-find-XXXXXX";
    if (mkdtemp(folder)) {
        const std::string file = std::string(folder) + "/lines.txt";
        if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
            for (uint32_t i = 0; i < sOutput.count; ++i) std::fwrite(sOutput.lines[i], 1, sOutput.LineLength(i), f);
            std::fclose(f);
            char lineNumber[32];
            std::snprintf(lineNumber, sizeof lineNumber, "%ld:", target + 1);
            met &= MeasureGrep(file, "-n", number, lineNumber);
            met &= MeasureGrep(file, "-c", number, "1");
            met &= MeasureGrep(file, "-n -i", number, lineNumber);
        }
        std::remove(file.c_str());
        rmdir(folder);
    }
    sOutput.Clear();
    std::fputs(sReport.c_str(), stdout);
    return met ? 0 : 1;
}
