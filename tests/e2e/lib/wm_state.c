/* Asks the window manager to add or remove a state of a window, as its title bar's buttons do:
 * a _NET_WM_STATE client message to the root window (xdotool of Debian 12 has no such command).
 *   usage: wm_state <window id> add|remove maximize|fullscreen */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 4 || (strcmp(argv[2], "add") && strcmp(argv[2], "remove")) ||
        (strcmp(argv[3], "maximize") && strcmp(argv[3], "fullscreen"))) {
        fprintf(stderr, "usage: wm_state <window id> add|remove maximize|fullscreen\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "wm_state: cannot open the display\n");
        return 1;
    }
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const int maximize = strcmp(argv[3], "maximize") == 0;
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = strcmp(argv[2], "add") == 0 ? 1 : 0;
    event.xclient.data.l[1] =
        (long)XInternAtom(display, maximize ? "_NET_WM_STATE_MAXIMIZED_VERT" : "_NET_WM_STATE_FULLSCREEN", False);
    event.xclient.data.l[2] = maximize ? (long)XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False) : 0;
    event.xclient.data.l[3] = 1; /* a request from an application */
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
