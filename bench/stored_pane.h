// Shared by the benches of the output pane on the headless display: the main window as
// start-up makes it (capture off outside runs, console output into the pane) with a store of
// numbered lines, and its end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/headless.h"
#include "frontend/vork.h"
#include "frontend/host/state.h"
#include "frontend/window/pane.h"

namespace stored_pane {

// Stores `lines` numbered lines the way the capture does, without drawing them.
inline void StoreLines(long lines) {
    char text[64];
    for (long i = 0; i < lines; ++i) {
        const int n = std::snprintf(text, sizeof text, "%08lx: 41 42  03 65  line %ld of the output\n",
                                    static_cast<unsigned long>(i * 16), i);
        if (!sOutput.AddLine(text, static_cast<uint64_t>(n))) break;
    }
}

// Opens the main window, stores `lines` lines and shows the first of them. Returns the exit
// status for main when it cannot (2: not on the headless display, 1: no window), 0 otherwise.
inline int Open(long lines) {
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
    StoreLines(lines);
    ++sOutput.busy;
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
