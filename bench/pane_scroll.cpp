// The output pane with 1,000,000 stored lines on the headless display: page down, page up and a
// thumb release (each redraws every visible line), a one-line scroll (moves the picture and
// draws one line), and a drag step along one line (inverts one changed rectangle).
// Each figure is the time of the window procedure's handling, and the same with the frame
// composed and presented afterwards. Before timing, a page step, a line step and a thumb
// release are each seen to move the view and draw what a whole repaint draws. Goals, on the
// 99th percentile with the frame presented: a page step at most 5 ms, a line step at most
// 0.2 ms (exit 1 when one is missed). With "wrap" the window wraps long lines and every 50th
// line is long enough to take several rows; the steps then go by rows.
// Usage: VORK_DISPLAY=headless bench_pane_scroll [lines] [wrap]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/goal.h"
#include "bench/own_settings.h"
#include "bench/stored_pane.h"
#include "frontend/window/console_window.h"
#include "frontend/host/state.h"
#include "frontend/window/pane.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figure {
    std::string name;
    std::vector<double> handled;    // ms
    std::vector<double> presented;  // ms, handling plus compose and present
};

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double P99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() * 99 / 100];
}
double Worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

void Measure(Figure& f, int rounds, const std::function<void(int)>& step) {
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        step(i);
        const auto t1 = Clock::now();
        headless::Pump();
        const auto t2 = Clock::now();
        f.handled.push_back(Ms(t0, t1));
        f.presented.push_back(Ms(t0, t2));
    }
}

void VScroll(WPARAM code, int position = 0) {
    SendMessage(hostRun().sPaneWnd, WM_VSCROLL, code, MAKELONG(static_cast<WORD>(position), hostRun().sPaneWnd));
}

}  // namespace

int main(int argc, char** argv) {
    const bench::OwnSettings settings;  // the window as it starts without a win.ini
    const bool wrap = stored_pane::WrapAsked(argc, argv);
    const long given = argc > 1 ? std::atol(argv[1]) : 0;
    const long lines = given > 0 ? given : 1000000;
    if (const int status = stored_pane::Open(lines, wrap)) return status;
    const uint32_t v = sStdoutWindow.bottomLimit / sStdoutWindow.lineHeight;

    // Each kind of step once, untimed: the view moves and the picture is a repaint's.
    const struct {
        const char* name;
        WPARAM code;
        int position;
        bool down;  // the top line goes down (else up)
    } checks[] = {{"page down", SB_PAGEDOWN, 0, true},
                  {"line down", SB_LINEDOWN, 0, true},
                  {"line up", SB_LINEUP, 0, false},
                  {"page up", SB_PAGEUP, 0, false},
                  {"thumb release", SB_THUMBPOSITION, 50, true}};
    for (const auto& c : checks) {
        const uint64_t top = stored_pane::ViewPlace();
        VScroll(c.code, c.position);
        const uint64_t now = stored_pane::ViewPlace();
        if ((c.down ? now <= top : now >= top) || !stored_pane::PictureIsRepaint()) {
            stored_pane::Close();  // standard error is the pane's until then
            std::fprintf(stderr, "%s: top line %u row %u to line %u row %u\n", c.name, static_cast<unsigned>(top >> 32),
                         static_cast<unsigned>(top & 0xFFFFFFFF), static_cast<unsigned>(now >> 32),
                         static_cast<unsigned>(now & 0xFFFFFFFF));
            return bench::WrongOutput("a step of the pane did not move the view or draw it as a repaint does");
        }
    }
    SetTopLine(0);
    RepaintPane();
    headless::Pump();

    std::vector<Figure> figures(5);
    figures[0].name = "page down";
    Measure(figures[0], 400, [](int) { VScroll(SB_PAGEDOWN); });
    figures[1].name = "page up";
    Measure(figures[1], 400, [](int) { VScroll(SB_PAGEUP); });
    figures[2].name = "thumb release";
    Measure(figures[2], 200, [](int i) { VScroll(SB_THUMBPOSITION, (i * 37) % 101); });
    SetTopLine(lines / 2);
    RepaintPane();
    figures[3].name = "one-line scroll";
    Measure(figures[3], 2000, [](int i) { VScroll(i % 2 ? SB_LINEUP : SB_LINEDOWN); });

    // A stream selection along one row: every step moves its end by one cell, so one rectangle
    // changes. The steps are mouse moves with the left button held, as the pane receives them.
    const int cw = sStdoutWindow.charWidth, lh = sStdoutWindow.lineHeight;
    const int row = 5 * lh + 2;
    SendMessage(hostRun().sPaneWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(static_cast<WORD>(2 * cw + 1), static_cast<WORD>(row)));
    figures[4].name = "drag step (one rectangle)";
    Measure(figures[4], 2000, [cw, row](int i) {
        const int col = 3 + i % 40;
        SendMessage(hostRun().sPaneWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(static_cast<WORD>(col * cw + 1), static_cast<WORD>(row)));
    });
    SendMessage(hostRun().sPaneWnd, WM_LBUTTONUP, 0, MAKELONG(static_cast<WORD>(cw + 1), static_cast<WORD>(row)));

    const uint32_t stored = sOutput.count;
    stored_pane::Close();

    std::printf("%u stored lines%s, %u visible rows, pane %d x %d\n", stored,
                wrap ? " (every 50th of 600 bytes, long lines wrapped)" : "", v, consoleWindow().sPaneWidth,
                consoleWindow().sPaneHeight);
    std::printf("%-28s %10s %10s %10s %14s %14s\n", "", "median ms", "p99 ms", "worst ms", "+present med",
                "+present p99");
    for (const Figure& f : figures)
        std::printf("%-28s %10.4f %10.4f %10.4f %14.4f %14.4f\n", f.name.c_str(), Median(f.handled), P99(f.handled),
                    Worst(f.handled), Median(f.presented), P99(f.presented));
    bool met = bench::AtMost("page down, presented, p99", P99(figures[0].presented), 5.0, "ms");
    met &= bench::AtMost("page up, presented, p99", P99(figures[1].presented), 5.0, "ms");
    met &= bench::AtMost("one-line scroll, presented, p99", P99(figures[3].presented), 0.2, "ms");
    return met ? 0 : 1;
}
