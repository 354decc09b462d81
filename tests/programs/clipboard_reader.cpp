// Reads the X11 CLIPBOARD selection as a requestor does, taking a large text in INCR pieces,
// and writes it to standard output. With --hold FILE it stops after the first piece of an
// INCR transfer, says "first piece" on standard error and goes on only once FILE exists, so a
// test can change the clipboard or end its owner in the middle of a transfer. Status 0 when
// the whole text came, 1 when it did not (no owner, a refusal, the owner gone, no answer
// within --timeout seconds, 10 by default), 2 for bad arguments.
//   usage: clipboard_reader [--target NAME] [--hold FILE] [--timeout SECONDS]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

Display* sDisplay = nullptr;
Clock::time_point sDeadline;

// The next event for `window` of one of the types given, or false at the deadline.
bool NextEvent(Window window, int typeA, int typeB, XEvent* out) {
    for (;;) {
        while (XPending(sDisplay)) {
            XNextEvent(sDisplay, out);
            if (out->xany.window == window && (out->type == typeA || out->type == typeB)) return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(sDeadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fd{ConnectionNumber(sDisplay), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
}

// Takes the property off the window (deleting it): its bytes appended to `out`, its type.
bool TakeProperty(Window window, Atom property, std::string* out, Atom* type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(sDisplay, window, property, 0, 0x7FFFFFFF, True, AnyPropertyType, &actual, &format, &count,
                           &after, &data) != Success)
        return false;
    if (data) {
        out->append(reinterpret_cast<const char*>(data), count * static_cast<unsigned long>(format / 8));
        XFree(data);
    }
    *type = actual;
    return true;
}

void WaitForFile(const char* path) {
    while (access(path, F_OK) != 0 && Clock::now() < sDeadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace

int main(int argc, char** argv) {
    const char* targetName = "UTF8_STRING";
    const char* hold = nullptr;
    int seconds = 10;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--target") == 0) targetName = argv[++i];
        else if (i + 1 < argc && std::strcmp(argv[i], "--hold") == 0) hold = argv[++i];
        else if (i + 1 < argc && std::strcmp(argv[i], "--timeout") == 0) seconds = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: clipboard_reader [--target NAME] [--hold FILE] [--timeout SECONDS]\n");
            return 2;
        }
    }
    sDeadline = Clock::now() + std::chrono::seconds(seconds);
    sDisplay = XOpenDisplay(nullptr);
    if (!sDisplay) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const Window window = XCreateSimpleWindow(sDisplay, DefaultRootWindow(sDisplay), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(sDisplay, window, PropertyChangeMask);
    const Atom clipboard = XInternAtom(sDisplay, "CLIPBOARD", False);
    const Atom target = XInternAtom(sDisplay, targetName, False);
    const Atom property = XInternAtom(sDisplay, "CLIPBOARD_READER", False);
    const Atom incr = XInternAtom(sDisplay, "INCR", False);
    XConvertSelection(sDisplay, clipboard, target, property, window, CurrentTime);
    XFlush(sDisplay);

    XEvent ev;
    if (!NextEvent(window, SelectionNotify, SelectionNotify, &ev)) {
        std::fprintf(stderr, "no answer\n");
        return 1;
    }
    if (ev.xselection.property == None) {
        std::fprintf(stderr, "refused\n");
        return 1;
    }
    std::string text, bound;
    Atom type = None;
    if (!TakeProperty(window, property, &bound, &type)) return 1;
    if (type == incr) {
        // The owner sends a piece each time the property is deleted, an empty one last.
        bool first = true;
        for (;;) {
            do {
                if (!NextEvent(window, PropertyNotify, PropertyNotify, &ev)) {
                    std::fprintf(stderr, "the transfer stopped after %zu bytes\n", text.size());
                    return 1;
                }
            } while (ev.xproperty.atom != property || ev.xproperty.state != PropertyNewValue);
            if (first && hold) {
                std::fprintf(stderr, "first piece\n");
                WaitForFile(hold);
            }
            first = false;
            const size_t before = text.size();
            if (!TakeProperty(window, property, &text, &type)) return 1;
            XFlush(sDisplay);
            if (text.size() == before) break;
        }
    } else {
        text = bound;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    XCloseDisplay(sDisplay);
    return 0;
}
