// `type` of a 50 MB file of mixed scripts (German, Greek, Russian, Chinese, Japanese, emoji,
// box drawing) in a window on the headless display: in the UTF-8 mode against the same file in
// the ANSI mode. Each round runs the command line as Enter does and presents the frame; the
// rounds alternate between the modes. Checked first: every line is stored and the pane's last
// row shows the file's last line as the mode draws it. Goal: the UTF-8 mode's median at most
// 1.3 times the ANSI mode's.
// Usage: VORK_DISPLAY=headless bench_type_utf8 [megabytes] [rounds]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/goal.h"
#include "bench/own_settings.h"
#include "frontend/host/state.h"
#include "frontend/vork.h"
#include "frontend/window/console_window.h"
#include "frontend/window/menus.h"
#include "frontend/window/pane.h"
#include "platform/headless.h"

namespace {

const char* const kLines[] = {
    "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen, sch\xC3\xB6nes Wetter heute",
    "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xE1\xBD\xB3\xCF\x81\xCE\xB1 \xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5, "
    "\xCF\x84\xCE\xB9 \xCE\xBA\xCE\xAC\xCE\xBD\xCE\xB5\xCE\xB9\xCF\x82;",
    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80! \xD0\x9A\xD0\xB0\xD0\xBA "
    "\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB0?",
    "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C\xE3\x80\x82\xE4\xBB\x8A\xE5\xA4\xA9\xE5\xA4\xA9"
    "\xE6\xB0\x94\xE5\xBE\x88\xE5\xA5\xBD",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\xE3\x81\xA7"
    "\xE3\x81\x99",
    "\xF0\x9F\x98\x80 \xF0\x9F\x8E\x89 \xE2\x9C\x93 \xE2\x86\x92 done",
    "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90 \xE2\x94\x82 box \xE2\x94\x82 "
    "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x98",
    "plain ASCII line 0123456789 of the report",
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool OpenWindow() {
    static char startup[] = "";
    hostRun().slpCmdLine = startup;
    sOutput.busy = 1;
    rtl::setIoHook(ConsoleIoHook);
    if (!RegisterWindowClasses(1) || !CreateMainWindow(1, SW_SHOWNORMAL)) return false;
    headless::Pump();
    return true;
}

// Runs the line as Enter in the edit line does, and presents.
double Run(const std::string& line) {
    SetWindowText(consoleWindow().sEditWnd, line.c_str());
    const auto start = std::chrono::steady_clock::now();
    SendMessage(hostRun().sMainWnd, WM_COMMAND, ID_EDIT, MAKELONG(consoleWindow().sEditWnd, NOTIFY_RUN_LINE));
    headless::Pump();
    return Seconds(start);
}

// The pane's last text row shows `text` as the pane's font draws it.
bool LastRowShows(const std::string& text) {
    static HWND scratch = 0;
    if (!scratch) {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "TypeBenchScratch";
        RegisterClass(&wc);
        scratch = CreateWindow("TypeBenchScratch", "", WS_POPUP, 0, 0, 1200, 64, 0, 0, 0, nullptr);
    }
    const HDC dc = GetDC(scratch);
    RECT all{0, 0, 1200, 64};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, sStdoutWindow.font);
    TextOut(dc, 0, 0, text.data(), static_cast<int>(text.size()));
    ReleaseDC(scratch, dc);
    const plat::Surface* pane = headless::ClientSurface(hostRun().sPaneWnd);
    const plat::Surface* ref = headless::ClientSurface(scratch);
    const int lh = sStdoutWindow.lineHeight;
    const int rows = sStdoutWindow.bottomLimit / lh;
    for (int y = 0; y < lh; ++y)
        for (int x = 0; x < pane->width - 20; ++x)
            if (pane->at(x, (rows - 1) * lh + y) != ref->at(x, y)) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::OwnSettings settings;  // the window as it starts without a win.ini
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 50;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (!headless::Active() || megabytes <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: VORK_DISPLAY=headless %s [megabytes] [rounds]\n", argv[0]);
        return 2;
    }
    char folder[] = "/tmp/vork-type-utf8-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string path = std::string(folder) + "/mixed.txt";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    uint64_t bytes = 0;
    uint32_t lines = 0;
    std::string last;
    while (bytes < static_cast<uint64_t>(megabytes) << 20) {
        char number[24];
        std::snprintf(number, sizeof number, "%08u ", lines);
        last = number + std::string(kLines[lines % (sizeof kLines / sizeof kLines[0])]);
        std::fprintf(f, "%s\n", last.c_str());
        bytes += last.size() + 1;
        ++lines;
    }
    std::fclose(f);
    if (!OpenWindow()) {
        std::fprintf(stderr, "the window could not be made\n");
        return 1;
    }
    std::vector<double> ansi, utf8;
    bool right = true;
    std::string wrong;
    for (int round = 0; round <= rounds; ++round) {
        for (const WORD mode : {IDM_ANSI, IDM_UTF8}) {
            CharacterSetCommand(mode);
            const double t = Run("type " + path);
            right = right && sOutput.count == lines && LastRowShows(last);
            if (!right && wrong.empty() && std::getenv("VORK_BENCH_SHOT"))
                headless::WritePng(hostRun().sMainWnd, std::getenv("VORK_BENCH_SHOT"));
            if (!right && wrong.empty())
                wrong = std::string(mode == IDM_UTF8 ? "UTF-8" : "ANSI") + ": " + std::to_string(sOutput.count) + " lines";
            if (round > 0) (mode == IDM_UTF8 ? utf8 : ansi).push_back(t);  // round 0 warms the caches
        }
    }
    CharacterSetCommand(IDM_OEM);
    DestroyWindow(hostRun().sMainWnd);
    headless::Pump();
    rtl::setIoHook(nullptr);
    std::filesystem::remove_all(folder);
    std::sort(ansi.begin(), ansi.end());
    std::sort(utf8.begin(), utf8.end());
    const double a = ansi[ansi.size() / 2], u = utf8[utf8.size() / 2];
    std::printf("type of %llu bytes, %u lines of mixed scripts, %d rounds each (medians)\n",
                static_cast<unsigned long long>(bytes), lines, rounds);
    std::printf("  ANSI  mode: %.3f s (fastest %.3f, slowest %.3f)\n", a, ansi.front(), ansi.back());
    std::printf("  UTF-8 mode: %.3f s (fastest %.3f, slowest %.3f)\n", u, utf8.front(), utf8.back());
    if (!right) {
        std::printf("  WRONG: %s (wanted %u lines, the last one on the pane's last row)\n", wrong.c_str(), lines);
        return 1;
    }
    return bench::AtMost("UTF-8 against ANSI", u / a, 1.3, "times") ? 0 : 1;
}
