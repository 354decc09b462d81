// Shared by the benches of the output pane on the headless display: the main window as
// start-up makes it (capture off outside runs, console output into the pane) with a store of
// numbered lines, and its end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/headless.h"
#include "frontend/vork.h"
#include "frontend/host/state.h"
#include "frontend/window/pane.h"
#include "frontend/window/wrap_rows.h"

namespace stored_pane {

// Stores `lines` numbered lines the way the capture does, without drawing them. With `longLines`
// every 50th line is 600 bytes long (several rows when long lines are wrapped).
inline void StoreLines(long lines, bool longLines = false) {
    char text[700];
    for (long i = 0; i < lines; ++i) {
        int n = std::snprintf(text, 64, "%08lx: 41 42  03 65  line %ld of the output\n",
                              static_cast<unsigned long>(i * 16), i);
        if (longLines && i % 50 == 0) {
            for (--n; n < 600; ++n) text[n] = static_cast<char>('a' + n % 26);
            text[n++] = '\n';
        }
        if (!sOutput.AddLine(text, static_cast<uint64_t>(n))) break;
    }
}

// Whether the command line asks for the run with long lines wrapped ("wrap" among the arguments).
inline bool WrapAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "wrap") == 0) return true;
    return false;
}

// The view's place as one number that grows downwards: the top line, then its row.
inline uint64_t ViewPlace() { return (static_cast<uint64_t>(pane().topLine) << 32) | pane().topRow; }

// Opens the main window, stores `lines` lines and shows the first of them. Returns the exit
// status for main when it cannot (2: not on the headless display, 1: no window), 0 otherwise.
// With `wrap` the window wraps long lines and every 50th stored line is long.
inline int Open(long lines, bool wrap = false) {
    if (!headless::Active()) {
        std::fprintf(stderr, "run with VORK_DISPLAY=headless\n");
        return 2;
    }
    static char startup[] = "cls";
    hostRun().slpCmdLine = startup;
    sOutput.busy = 1;
    rtl::setIoHook(ConsoleIoHook);
    if (!RegisterWindowClasses(1) || !CreateMainWindow(1, SW_SHOWNORMAL)) return 1;
    MouseEnable();
    MouseSetHandler(7, SelectionMouseHandler);
    headless::Pump();

    --sOutput.busy;  // the store takes lines only while capture is on
    StoreLines(lines, wrap);
    ++sOutput.busy;
    SetWrapLongLines(wrap ? TRUE : FALSE);
    UpdateMaxTopLine();
    SetTopLine(0);
    RepaintPane();
    headless::Pump();
    return 0;
}

// Whether the pane's picture, as the last step left it, is the one a whole repaint of the same
// view draws: the check, before timing, that a step drew what it should.
inline bool PictureIsRepaint() {
    headless::Pump();
    const auto picture = [] {
        std::vector<uint32_t> pixels;
        const plat::Surface* s = headless::ClientSurface(hostRun().sPaneWnd);
        for (int y = 0; s && y < s->height; ++y) pixels.insert(pixels.end(), s->row(y), s->row(y) + s->width);
        return pixels;
    };
    const std::vector<uint32_t> stepped = picture();
    InvalidateRect(hostRun().sPaneWnd, nullptr, TRUE);
    headless::Pump();
    return !stepped.empty() && stepped == picture();
}

inline void Close() {
    DestroyWindow(hostRun().sMainWnd);
    headless::Pump();
    MouseDisable();
    rtl::setIoHook(nullptr);
}

}  // namespace stored_pane
