// The output pane with long lines wrapped over a store that is one long line (128 MB by
// default, between a short line above and one below) on the headless display. The first view
// lays the whole line out once, to know where the last page starts (its figure is said, with
// its rate);
// after that a page, a row and a thumb release anywhere in the line are timed from the message
// to the frame presented. Before timing, a step is seen to draw what a whole repaint draws.
// Goals: page up or down and a thumb release at most 5 ms, one row at most 0.2 ms, presented,
// on the 99th percentile; the one pass over the line at least 200 MB/s (exit 1 when missed).
// Usage: VORK_DISPLAY=headless bench_pane_long_line [megabytes]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/goal.h"
#include "bench/stored_pane.h"
#include "frontend/host/state.h"
#include "frontend/window/pane.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double At(std::vector<double> v, double fraction) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(v.size() * fraction))];
}

// The times of `rounds` steps, each from the step to the frame presented.
std::vector<double> Timed(int rounds, const std::function<void(int)>& step) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        step(i);
        headless::Pump();
        times.push_back(Ms(t0, Clock::now()));
    }
    return times;
}

void VScroll(WPARAM code, int position = 0) {
    SendMessage(hostRun().sPaneWnd, WM_VSCROLL, code, MAKELONG(static_cast<WORD>(position), hostRun().sPaneWnd));
}

}  // namespace

int main(int argc, char** argv) {
    const long given = argc > 1 ? std::atol(argv[1]) : 0;
    const std::size_t bytes = static_cast<std::size_t>(given > 0 ? given : 128) * 1000 * 1000;
    if (const int status = stored_pane::Open(0, true)) return status;

    // The store: a short line, the long line, a short line.
    std::string line(bytes + 1, '\n');
    for (std::size_t i = 0; i < bytes; ++i) line[i] = static_cast<char>('a' + i % 26);
    --sOutput.busy;
    const bool stored = sOutput.AddLine("before\n", 7) && sOutput.AddLine(line.data(), line.size()) &&
                        sOutput.AddLine("after\n", 6);
    ++sOutput.busy;
    std::string().swap(line);
    if (!stored) return bench::WrongOutput("the store did not take the long line");
    // The first view: where the last page starts is known once the line is laid out, the one
    // pass over it.
    const auto t0 = Clock::now();
    UpdateMaxTopLine();
    SetTopLine(0);
    RepaintPane();
    headless::Pump();
    const double pass = Ms(t0, Clock::now());
    ScrollPaneToLastPage();
    headless::Pump();
    const uint32_t rows = LineRows(1);
    const bool atEnd = pane().topLine == 1 && rows > 1000 && stored_pane::PictureIsRepaint();

    const std::vector<double> pageUp = Timed(300, [](int) { VScroll(SB_PAGEUP); });
    // Three quarters down the thumb: the long line is the second of three, so its middle row.
    VScroll(SB_THUMBPOSITION, pane().scrollSpan * 3 / 4);
    headless::Pump();
    const bool middle = pane().topLine == 1 && pane().topRow > rows / 3 && pane().topRow < rows * 2 / 3 &&
                        stored_pane::PictureIsRepaint();
    const std::vector<double> pageDown = Timed(300, [](int) { VScroll(SB_PAGEDOWN); });
    const std::vector<double> lineDown = Timed(300, [](int) { VScroll(SB_LINEDOWN); });
    const std::vector<double> thumb =
        Timed(300, [](int i) { VScroll(SB_THUMBPOSITION, (i * 37) % (pane().scrollSpan + 1)); });
    stored_pane::Close();

    std::printf("one line of %zu bytes (%u rows) between two short ones, long lines wrapped\n", bytes, rows);
    std::printf("the first view (the line laid out once): %.1f ms, %.0f MB/s\n", pass,
                bytes / 1e6 / (pass / 1000));
    std::printf("                         median ms     p99 ms   worst ms (presented)\n");
    const struct {
        const char* name;
        const std::vector<double>& v;
    } figures[] = {{"page up", pageUp}, {"page down", pageDown}, {"one row down", lineDown}, {"thumb release", thumb}};
    for (const auto& f : figures)
        std::printf("%-22s %10.4f %10.4f %10.4f\n", f.name, At(f.v, 0.5), At(f.v, 0.99), At(f.v, 1.0));
    if (!atEnd || !middle) return bench::WrongOutput("a step did not show the line's rows as a repaint does");
    bool met = bench::AtLeast("the one pass over the line", bytes / 1e6 / (pass / 1000), 200, "MB/s");
    met &= bench::AtMost("page up, presented, p99", At(pageUp, 0.99), 5, "ms");
    met &= bench::AtMost("page down, presented, p99", At(pageDown, 0.99), 5, "ms");
    met &= bench::AtMost("one row, presented, p99", At(lineDown, 0.99), 0.2, "ms");
    met &= bench::AtMost("thumb release, presented, p99", At(thumb, 0.99), 5, "ms");
    return met ? 0 : 1;
}
