// X error handling for the whole process once SDL runs on an X11 display. Xlib's own handlers
// print to standard error (the pane's while the console hook is installed) and end the
// process with status 1; a display that goes away is said on the real standard error instead,
// the open streams are flushed so the redirect file keeps its finished lines, what a close keeps
// is kept, and the process ends with status 255.
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/display/x11_display.h"
#include "platform/display/x11_internal.h"
#include "platform/internal/descriptor2.h"
#include "platform/internal/display_lost.h"
#include "platform/internal/library_call.h"

namespace plat::x11 {

namespace {

std::atomic<Display*> sClipboardDisplay{nullptr};
XErrorHandler sPreviousErrorHandler = nullptr;
std::atomic<bool> sEnding{false};

int OnXError(Display* display, XErrorEvent* error) {
    // The clipboard server's requests may name requestor windows that are gone meanwhile.
    if (display == sClipboardDisplay.load()) return 0;
    // One of our windows destroyed by another client (a window manager's kill): requests that
    // still name it fail until its destruction is handled, and the program goes on.
    if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
    return sPreviousErrorHandler ? sPreviousErrorHandler(display, error) : 0;
}

[[noreturn]] void ParkForever() {
    for (;;) pause();
}

int OnXIOError(Display* display) {
    if (display == sClipboardDisplay.load()) {
        // Only the clipboard's connection: the window's own connection tells whether the
        // display itself is gone. This thread has nothing left to do.
        ClipboardConnectionBroken();
        ParkForever();
    }
    if (sEnding.exchange(true)) ParkForever();
    const char* name = DisplayString(display);
    const std::string shown = name && *name ? name : (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    rtl::writeToDescriptor2("vork: the display " + shown + " went away; ending.\n");
    // What is still buffered for the pane cannot be shown any more; every other open stream
    // (a redirect file among them) is written out. What a close keeps is kept (the window's
    // size and place), and the window server's socket and claims go.
    rtl::abandonIoHook();
    std::fflush(nullptr);
    RunDisplayLostHooks();
    _exit(255);
}

}  // namespace

void NoteClipboardDisplay(Display* display) { sClipboardDisplay.store(display); }

void watchDisplay() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    sPreviousErrorHandler = XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
}

size_t maxPropertyBytes(void* display) {
    auto* d = static_cast<Display*>(display);
    long units = XExtendedMaxRequestSize(d);
    if (units <= 0) units = XMaxRequestSize(d);
    // The request's own header and the property's fields take a few units.
    return units > 16 ? static_cast<size_t>(units - 16) * 4 : 0;
}

}  // namespace plat::x11
