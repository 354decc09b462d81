// A thumb drag over the output pane with 2,000,000 stored lines on the headless display: the
// pointer moves the thumb one row of the track at a time, down the whole track and back, and
// the text follows at every row. Each figure is the time from the mouse move to the frame
// presented, and the lines the view moved per row. Before timing, a drag to the middle of the
// track is seen to move the view and draw what a whole repaint draws. The goal: a row at most
// 5 ms, mouse move to frame presented, on the 99th percentile (exit 1 when missed).
// With "wrap" the window wraps long lines and every 50th line is long enough to take several
// rows. Usage: VORK_DISPLAY=headless bench_pane_thumb_drag [lines] [wrap]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/goal.h"
#include "bench/own_settings.h"
#include "bench/stored_pane.h"
#include "frontend/host/state.h"
#include "frontend/window/pane.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double At(std::vector<double> v, double fraction) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(v.size() * fraction))];
}

}  // namespace

int main(int argc, char** argv) {
    const bench::OwnSettings settings;  // the window as it starts without a win.ini
    const bool wrap = stored_pane::WrapAsked(argc, argv);
    const long given = argc > 1 ? std::atol(argv[1]) : 0;
    const long lines = given > 0 ? given : 2000000;
    if (const int status = stored_pane::Open(lines, wrap)) return status;

    RECT r;
    GetClientRect(hostRun().sPaneWnd, &r);
    const int x = r.right + 8;
    const int room = r.bottom - 3 * 16;  // the thumb's travel: arrows and thumb of 16 rows
    const int top = 16 + 8;

    // Once, untimed: the text follows the thumb to the middle, drawn as a repaint draws it.
    headless::MouseDown(hostRun().sPaneWnd, x, top);
    headless::Pump();
    headless::MouseMove(hostRun().sPaneWnd, x, top + room / 2);
    headless::Pump();
    const uint32_t middle = pane().topLine;
    const bool drawn = stored_pane::PictureIsRepaint();
    headless::MouseUp(hostRun().sPaneWnd, x, top + room / 2);
    headless::Pump();
    if (middle == 0 || !drawn) {
        stored_pane::Close();  // standard error is the pane's until then
        return bench::WrongOutput("the text did not follow the thumb, or was drawn wrong");
    }
    SetTopLine(0);
    RepaintPane();
    headless::Pump();
    std::vector<double> ms;
    std::vector<double> step;
    headless::MouseDown(hostRun().sPaneWnd, x, top);
    headless::Pump();
    uint32_t before = pane().topLine;
    int distinct = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 1; i <= room; ++i) {
            const int y = pass == 0 ? top + i : top + room - i;
            const auto t0 = Clock::now();
            headless::MouseMove(hostRun().sPaneWnd, x, y);
            headless::Pump();
            ms.push_back(Ms(t0, Clock::now()));
            const uint32_t now = pane().topLine;
            step.push_back(static_cast<double>(now > before ? now - before : before - now));
            if (now != before) ++distinct;
            before = now;
        }
    }
    headless::MouseUp(hostRun().sPaneWnd, x, top);
    headless::Pump();
    const uint32_t stored = sOutput.count, largest = pane().maxTopLine;
    stored_pane::Close();

    std::printf("%u stored lines%s (largest top line %u), %d rows of thumb travel\n", stored,
                wrap ? " (every 50th of 600 bytes, long lines wrapped)" : "", largest, room);
    std::printf("%d drag rows, %d of them moved the text\n", static_cast<int>(ms.size()), distinct);
    std::printf("lines moved per row: median %.0f, worst %.0f (a hundredth of the store: %u)\n", At(step, 0.5),
                At(step, 1.0), largest / 100);
    std::printf("mouse move to frame presented: median %.3f ms, p99 %.3f ms, worst %.3f ms\n", At(ms, 0.5),
                At(ms, 0.99), At(ms, 1.0));
    return bench::AtMost("a row, presented, p99", At(ms, 0.99), 5.0, "ms") ? 0 : 1;
}
