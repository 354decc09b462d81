/* What the end-to-end scripts read of the X server that xprop does not show plainly.
 *   x11_watch bells            prints "bell <window id>" for every XkbBell rung on the display
 *                              (one line each, flushed) until it is killed
 *   x11_watch urgent <window>  status 0 when the window's WM_HINTS carry the urgency hint
 *   x11_watch decoy            maps a small window of its own, gives it the input focus,
 *                              prints its id and stays until it is killed */
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int bells(Display* d) {
    int opcode, event, error, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(d, &opcode, &event, &error, &major, &minor)) {
        fprintf(stderr, "x11_watch: the server has no keyboard extension\n");
        return 1;
    }
    XkbSelectEvents(d, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    printf("watching\n");
    fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != event) continue;
        const XkbEvent* k = (const XkbEvent*)&e;
        if (k->any.xkb_type != XkbBellNotify) continue;
        printf("bell 0x%lx\n", (unsigned long)k->bell.window);
        fflush(stdout);
    }
}

static int urgent(Display* d, Window w) {
    XWMHints* hints = XGetWMHints(d, w);
    const int on = hints && (hints->flags & XUrgencyHint);
    if (hints) XFree(hints);
    return on ? 0 : 1;
}

static int decoy(Display* d) {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 900, 700, 60, 40, 0, 0, 0);
    XSelectInput(d, w, ExposureMask | StructureNotifyMask);
    XMapWindow(d, w);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify) break;
    }
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    printf("0x%lx\n", (unsigned long)w);
    fflush(stdout);
    for (;;) pause();
}

int main(int argc, char** argv) {
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "x11_watch: cannot open the display\n");
        return 2;
    }
    if (argc == 2 && strcmp(argv[1], "bells") == 0) return bells(d);
    if (argc == 3 && strcmp(argv[1], "urgent") == 0) return urgent(d, (Window)strtoul(argv[2], NULL, 0));
    if (argc == 2 && strcmp(argv[1], "decoy") == 0) return decoy(d);
    fprintf(stderr, "usage: x11_watch bells | urgent <window> | decoy\n");
    return 2;
}
