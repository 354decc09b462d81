// Choosing the display back end at start-up, and the host clipboard and primary selection
// through it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display/backend.h"
#include "platform/internal/bridge.h"

namespace plat {

namespace {

[[noreturn]] void CannotStart(const std::string& why) {
    std::fprintf(stderr,
                 "vork: cannot open a display: %s\n"
                 "Run it under a virtual X server, for example `xvfb-run -a build/vork`,\n"
                 "or without any display with VORK_DISPLAY=headless.\n",
                 why.c_str());
    std::exit(255);
}

const Backend& Choose() {
    const Backend* table[] = {&SdlBackend(), &HeadlessBackend()};
    const char* wanted = std::getenv("VORK_DISPLAY");
    if (wanted && *wanted) {
        for (const Backend* b : table) {
            if (std::strcmp(b->name, wanted) != 0) continue;
            std::string error;
            if (!b->available() || !b->start(&error))
                CannotStart(std::string("the display \"") + wanted + "\" is not available" +
                            (error.empty() ? "" : ": " + error));
            return *b;
        }
        CannotStart(std::string("VORK_DISPLAY names no display back end (\"") + wanted +
                    "\"; known: sdl, headless)");
    }
    std::string error;
    for (const Backend* b : table) {
        if (!b->available()) continue;
        if (b->start(&error)) return *b;
    }
    if (error.empty()) {
        const bool anyDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
        error = anyDisplay ? "the display could not be used" : "no X11 or Wayland display (DISPLAY is not set)";
    }
    CannotStart(error);
}

}  // namespace

const Backend& ActiveBackend() {
    static const Backend& chosen = Choose();
    return chosen;
}

void SetHostClipboardText(const std::string& utf8) { ActiveBackend().setClipboard(utf8); }

std::string GetHostClipboardText() { return ActiveBackend().getClipboard(); }

std::string GetHostPrimarySelectionText() { return ActiveBackend().getPrimarySelection(); }

}  // namespace plat
