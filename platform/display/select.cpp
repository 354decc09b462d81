// Choosing the display back end at start-up, and the host clipboard and primary selection
// through it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display/backend.h"
#include "platform/internal/bridge.h"
#include "platform/internal/descriptor2.h"

namespace plat {

namespace {

// Written to the real descriptor 2: the streams may be the pane's already, and there is no
// display to show them.
[[noreturn]] void CannotStart(const std::string& why) {
    const std::string text = "vork: cannot open a display: " + why +
                             "\n"
                             "Start it on an X11 or Wayland desktop, or under a virtual X server, for example\n"
                             "`xvfb-run -a vork`.\n";
    rtl::writeToDescriptor2(text);
    std::exit(255);
}

// Returns only with a back end whose start succeeded; every other path ends the process in
// CannotStart, so callers need no failure check.
const Backend& Choose() {
    const Backend* table[] = {&SdlBackend(), &HeadlessBackend()};
    const char* wanted = std::getenv("VORK_DISPLAY");
    // An empty VORK_DISPLAY counts as unset. A name that is set is binding: if that back end
    // fails, no other is tried.
    if (wanted && *wanted) {
        for (const Backend* b : table) {
            if (std::strcmp(b->name, wanted) != 0) continue;
            std::string error;
            // When available() is false, start is never called, error stays empty and the message
            // ends at "is not available".
            if (!b->available() || !b->start(&error))
                CannotStart(std::string("the display \"") + wanted + "\" is not available" +
                            (error.empty() ? "" : ": " + error));
            return *b;
        }
        CannotStart(std::string("VORK_DISPLAY names no display back end (\"") + wanted +
                    "\"; known: sdl, headless)");
    }
    std::string error;
    // Table order is the preference: sdl is tried before headless, and the first to start wins.
    for (const Backend* b : table) {
        if (!b->available()) {
            // Only the first reason is kept, and a back end may leave unavailableReason null.
            if (error.empty() && b->unavailableReason) error = b->unavailableReason();
            continue;
        }
        if (b->start(&error)) return *b;
    }
    // No back end gave a reason, so one is derived from the environment; with DISPLAY=:0 it reads
    // "DISPLAY=:0 could not be used".
    if (error.empty()) {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (x11 && *x11)
            error = std::string("DISPLAY=") + x11 + " could not be used";
        else if (wayland && *wayland)
            error = std::string("WAYLAND_DISPLAY=") + wayland + " could not be used";
        else
            error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    CannotStart(error);
}

}  // namespace

const Backend& ActiveBackend() {
    // The static runs Choose once, on the first call from anywhere; later changes to VORK_DISPLAY
    // have no effect.
    static const Backend& chosen = Choose();
    return chosen;
}

void SetHostClipboardText(HostTextRef text) { ActiveBackend().setClipboard(text); }

bool ForeignHostClipboardText(std::string* utf8) { return ActiveBackend().foreignClipboard(utf8); }

std::string GetHostClipboardText() { return ActiveBackend().getClipboard(); }

std::string GetHostPrimarySelectionText() { return ActiveBackend().getPrimarySelection(); }

size_t HostPrimarySelectionLimit() {
    // A back end without this optional function sets no limit, hence SIZE_MAX.
    return ActiveBackend().primarySelectionLimit ? ActiveBackend().primarySelectionLimit() : SIZE_MAX;
}

void SetHostPrimarySelectionText(const std::string& utf8) {
    // Without a setter the text is silently dropped.
    if (ActiveBackend().setPrimarySelection) ActiveBackend().setPrimarySelection(utf8);
}

}  // namespace plat
