// The byte view on the headless display, over two files of 2 GiB + 1 MiB that differ at 0x64
// and, past 2 GiB of equal bytes, at 0x80003039, warm in the cache: the view opened at the
// first difference (after the comparison ran in the window), the next difference (F3, past
// 2 GiB of equal bytes) and the way back (Shift+F3), as the edit line gets the keys, and a
// page of rows drawn. Goals: the next
// difference under 0.1 s, a page under 2 ms. Writes the files into the folder given when they
// are not there yet (4 GiB of disk); each figure is the fastest and the median of its rounds.
// The view's title row is read back through its Copy after every step; exits 1 when it does
// not name the difference expected or when a goal is missed.
// Usage: VORK_DISPLAY=headless bench_byte_view folder
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/goal.h"
#include "bench/stored_pane.h"
#include "compare/tessarin.h"
#include "frontend/host/runner.h"
#include "frontend/window/byte_view.h"
#include "frontend/window/find.h"
#include "bench/difference_files.h"
#include "platform/rtl.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kSize = (2ull << 30) + (1 << 20);
constexpr std::uint64_t kFirst = 0x64;
constexpr std::uint64_t kFar = (2ull << 30) + 12345;
constexpr double kNextGoal = 0.1;   // s
constexpr double kPageGoal = 2.0;   // ms

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Figures {
    double fastest, median;
};
Figures Of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return Figures{v.front(), v[v.size() / 2]};
}

// The view's title row, through its Copy.
std::string Title() {
    CopyByteView();
    std::string text;
    if (!OpenClipboard(hostRun().sMainWnd)) return text;
    for (const UINT format : {CF_OEMTEXT, CF_TEXT}) {
        const HANDLE block = GetClipboardData(format);
        if (!block) continue;
        const char* p = static_cast<const char*>(GlobalLock(block));
        if (p) text = std::string(p, std::strcspn(p, "\r\n"));
        GlobalUnlock(block);
        break;
    }
    CloseClipboard();
    return text;
}

bool TitleSays(const char* what, std::uint64_t at) {
    char tail[48];
    std::snprintf(tail, sizeof tail, "  Difference at %llX", static_cast<unsigned long long>(at));
    const std::string title = Title();
    if (title.size() >= std::strlen(tail) && title.compare(title.size() - std::strlen(tail), std::string::npos, tail) == 0)
        return true;
    std::fprintf(stderr, "%s: the title row says \"%s\"\n", what, title.c_str());
    return false;
}

// A key as the window gets it: in the edit line, which hands it to the view.
void Key(WPARAM key, int mods) {
    headless::KeyPress(key, mods, 0);
    headless::Pump();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: VORK_DISPLAY=headless %s folder\n", argv[0]);
        return 2;
    }
    const std::string master = std::string(argv[1]) + "/view_m.bin", check = std::string(argv[1]) + "/view_c.bin";
    if (!benchfiles::MakeDifferenceFiles(master, check, kSize, {kFirst, kFar}, 0x2545F4914F6CDD1Dull)) {
        std::perror("writing the benchmark files");
        return 2;
    }
    if (const int status = stored_pane::Open(0)) return status;
    // The comparison in the window: its report holds both differences; it also warms the files.
    std::string line = master + " " + check;
    if (RunCommandLine(line.data()) != 0) return 1;
    headless::Pump();

    std::vector<double> open, next, back, page;
    bool right = true;
    for (int round = 0; round < 9 && right; ++round) {
        CloseByteView();
        headless::Pump();
        auto t0 = Clock::now();
        ViewBytesCommand();
        open.push_back(Seconds(t0, Clock::now()));
        right = right && TitleSays("view open", kFirst);
        t0 = Clock::now();
        Key(VK_F3, headless::MOD_NONE);
        next.push_back(Seconds(t0, Clock::now()));
        right = right && TitleSays("next difference", kFar);
        t0 = Clock::now();
        Key(VK_F3, headless::MOD_SHIFT);  // the previous one, back past the 2 GiB
        back.push_back(Seconds(t0, Clock::now()));
        right = right && TitleSays("previous difference", kFirst);
    }
    for (int i = 0; i < 300 && right; ++i) {
        const auto t0 = Clock::now();
        PaintByteView();
        page.push_back(1000 * Seconds(t0, Clock::now()));
    }
    CloseByteView();
    stored_pane::Close();
    if (!right) return bench::WrongOutput("the view's title row did not name the difference expected");

    const Figures o = Of(open), n = Of(next), b = Of(back), p = Of(page);
    std::printf("view open at a difference: fastest %.4f s, median %.4f s\n", o.fastest, o.median);
    std::printf("next difference past 2 GiB of equal bytes (warm): fastest %.4f s, median %.4f s (goal under %.1f s)\n",
                n.fastest, n.median, kNextGoal);
    std::printf("previous difference, back past 2 GiB of equal bytes (warm): fastest %.4f s, median %.4f s\n", b.fastest,
                b.median);
    std::printf("a page of rows drawn: fastest %.3f ms, median %.3f ms (goal under %.0f ms)\n", p.fastest, p.median,
                kPageGoal);
    const bool nextMet = bench::AtMost("next difference past 2 GiB, fastest of 9", n.fastest, kNextGoal, "s");
    const bool pageMet = bench::AtMost("a page of rows drawn, median", p.median, kPageGoal, "ms");
    const int status = nextMet && pageMet ? 0 : 1;
    return status;
}
