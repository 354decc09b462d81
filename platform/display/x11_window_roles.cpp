// What the sdl back end tells the window manager through Xlib where SDL has no call for it: a
// dialog box's window type and task-bar state, mapping a popup menu without moving the input
// focus, the display's bell, and the end of a window that another client destroyed.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

#include "platform/display/x11_display.h"

namespace plat::x11 {

namespace {

Atom Intern(Display* d, const char* name) { return XInternAtom(d, name, False); }

// The atoms of an ATOM list property (empty when it is not set).
std::vector<Atom> AtomList(Display* d, ::Window w, Atom property) {
    std::vector<Atom> atoms;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data && type == XA_ATOM && format == 32) {
        const auto* list = reinterpret_cast<const Atom*>(data);
        atoms.assign(list, list + count);
    }
    if (data) XFree(data);
    return atoms;
}

}  // namespace

void MarkDialog(void* display, unsigned long window) {
    auto* d = static_cast<Display*>(display);
    if (!d || !window) return;
    // Read by the window manager when the window is mapped: set while it is still hidden.
    const Atom type = Intern(d, "_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(d, window, Intern(d, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    const Atom stateProperty = Intern(d, "_NET_WM_STATE");
    std::vector<Atom> state = AtomList(d, window, stateProperty);
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const Atom a = Intern(d, name);
        bool present = false;
        for (Atom s : state) present = present || s == a;
        if (!present) state.push_back(a);
    }
    XChangeProperty(d, window, stateProperty, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state.data()), static_cast<int>(state.size()));
    XFlush(d);
}

void MapPopup(void* display, unsigned long window) {
    auto* d = static_cast<Display*>(display);
    if (!d || !window) return;
    XMapRaised(d, window);
    XFlush(d);
}

void QueueUnmapOfDestroyed(void* display, unsigned long window) {
    auto* d = static_cast<Display*>(display);
    if (!d || !window) return;
    XEvent event{};
    event.type = UnmapNotify;
    event.xunmap.display = d;
    event.xunmap.event = window;
    event.xunmap.window = window;
    XPutBackEvent(d, &event);
}

void RingBell(void* display, unsigned long window) {
    auto* d = static_cast<Display*>(display);
    if (!d) return;
    // XkbBell names the window, so that a desktop can flash it in place of a sound; a server
    // without the keyboard extension rings its plain bell.
    if (!XkbBell(d, window, 0, None)) XBell(d, 0);
    XFlush(d);
}

}  // namespace plat::x11
