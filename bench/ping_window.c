/* Asks a window whether its program answers, the way a window manager does (_NET_WM_PING), and
 * prints how long each answer took, in milliseconds, one line each ("timeout" after 5 s).
 *   usage: ping_window <window id> [count] [interval ms] */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <time.h>

/* Milliseconds on the monotonic clock, which setting the system time doesn't move; only the
   difference of two readings means anything. */
static double NowMs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: ping_window <window id> [count] [interval ms]\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "ping_window: cannot open the display\n");
        return 1;
    }
    /* Base 0 takes the id in decimal or, with 0x in front, in hexadecimal. */
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const int count = argc > 2 ? atoi(argv[2]) : 1;
    const int interval = argc > 3 ? atoi(argv[3]) : 100;
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    /* Clients answer a ping by sending it to the root window under the substructure masks, so
       without this selection no answer would arrive here. */
    XSelectInput(display, root, SubstructureNotifyMask);
    for (int i = 0; i < count; ++i) {
        XEvent event = {0};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)ping;
        /* Each round has its own stamp: in round 2 only 1002 counts, so a late answer to 1001 is
           dropped. */
        event.xclient.data.l[1] = 1000 + i; /* the stamp the answer carries back */
        event.xclient.data.l[2] = (long)window;
        const double sent = NowMs();
        /* With an empty event mask the server delivers the event to the client that created the
           window. */
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        int answered = 0;
        while (!answered && NowMs() - sent < 5000) {
            /* Empties Xlib's own queue before the select, which sees only unread socket data;
               other root events are discarded. */
            while (XPending(display)) {
                XEvent reply;
                XNextEvent(display, &reply);
                if (reply.type == ClientMessage && reply.xclient.window == root &&
                    (Atom)reply.xclient.data.l[0] == ping && reply.xclient.data.l[1] == 1000 + i)
                    answered = 1;
            }
            if (answered) break;
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(ConnectionNumber(display), &fds);
            /* Waits at most 10 ms, so the 5 s limit is checked again even when nothing arrives. */
            struct timeval tv = {0, 10000};
            select(ConnectionNumber(display) + 1, &fds, NULL, NULL, &tv);
        }
        if (answered)
            printf("%.1f\n", NowMs() - sent);
        else
            printf("timeout\n");
        fflush(stdout);
        /* Split because tv_nsec must stay below one second: 1500 ms gives 1 s and 500000000 ns. */
        struct timespec pause = {interval / 1000, (long)(interval % 1000) * 1000000L};
        nanosleep(&pause, NULL);
    }
    XCloseDisplay(display);
    return 0;
}
