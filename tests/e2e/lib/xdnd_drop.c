/* Drops a file on a window as a file manager does, through the XDND protocol: the source owns
 * the XdndSelection, sends XdndEnter and XdndPosition, waits for XdndStatus, sends XdndDrop,
 * answers the target's request for the file's URI (text/uri-list) and waits for XdndFinished.
 * xdotool cannot drop.
 *   usage: xdnd_drop <window id> <root x> <root y> <absolute path>
 * Status 0 when the target took the drop and finished it; 1 otherwise (with the reason). */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>

/* Plays the source side of one drag and drop in a single pass: main reads the target's version,
   creates its own window, claims the selection, announces the drag and then answers events until
   the target finishes or goes quiet. The display, both windows and the atoms are shared state that
   main must fill before the first Send, which builds its messages from them. */
static Display* display;
static Window source, target;
static Atom aAware, aEnter, aPosition, aStatus, aDrop, aFinished, aLeave, aSelection, aCopy, aUriList;

/* Slot 0 of these messages names the source window, so callers pass only the other four. Format 32
   data travels in longs, even where a long has 64 bits. */
static void Send(Atom type, long l1, long l2, long l3, long l4) {
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)source;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &e);
    XFlush(display);
}

/* The next event within `ms` milliseconds; 0 when none came. */
static int NextEvent(XEvent* e, int ms) {
    /* Polls in 10 ms steps, with a first check even when ms is 0. The timeval is set afresh each
       turn because select may change it. */
    for (int waited = 0; waited <= ms; waited += 10) {
        if (XPending(display)) {
            XNextEvent(display, e);
            return 1;
        }
        struct timeval tv = {0, 10000};
        select(0, NULL, NULL, NULL, &tv);
    }
    return 0;
}

/* "file://" and the path with every byte but the unreserved ones and '/' percent-encoded. */
static char* Uri(const char* path) {
    char* uri = malloc(strlen(path) * 3 + 16);
    char* at = uri + sprintf(uri, "file://");
    /* Unsigned bytes keep values from 0x80 up positive, so 0xC3 prints as %C3 and not
       sign-extended. */
    for (const unsigned char* p = (const unsigned char*)path; *p; ++p) {
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || strchr("/-._~", *p))
            *at++ = (char)*p;
        else
            at += sprintf(at, "%%%02X", *p);
    }
    strcpy(at, "\r\n");
    return uri;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: xdnd_drop <window id> <root x> <root y> <absolute path>\n");
        return 2;
    }
    display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xdnd_drop: cannot open the display\n");
        return 1;
    }
    target = (Window)strtoul(argv[1], NULL, 0);
    const long x = atol(argv[2]), y = atol(argv[3]);
    char* uri = Uri(argv[4]);
    aAware = XInternAtom(display, "XdndAware", False);
    aEnter = XInternAtom(display, "XdndEnter", False);
    aPosition = XInternAtom(display, "XdndPosition", False);
    aStatus = XInternAtom(display, "XdndStatus", False);
    aDrop = XInternAtom(display, "XdndDrop", False);
    aFinished = XInternAtom(display, "XdndFinished", False);
    aLeave = XInternAtom(display, "XdndLeave", False);
    aSelection = XInternAtom(display, "XdndSelection", False);
    aCopy = XInternAtom(display, "XdndActionCopy", False);
    aUriList = XInternAtom(display, "text/uri-list", False);

    /* The target says which version it speaks. */
    Atom type;
    int format;
    unsigned long count, rest;
    unsigned char* data = NULL;
    /* A missing property also returns Success, with no data, so the result code alone does not
       prove support. */
    if (XGetWindowProperty(display, target, aAware, 0, 1, False, AnyPropertyType, &type, &format, &count, &rest,
                           &data) != Success || !data || count < 1) {
        fprintf(stderr, "xdnd_drop: window 0x%lx takes no drops (no XdndAware)\n", (unsigned long)target);
        return 1;
    }
    /* Xlib returns format 32 properties as an array of longs, hence the read through an Atom
       pointer. */
    long version = (long)*(Atom*)data;
    XFree(data);
    if (version > 5) version = 5;

    /* Never mapped: it only owns the selection and gets the replies, which arrive without an event
       mask. */
    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    /* Ownership comes before XdndEnter, since the target may ask for the data as soon as it knows
       of the drag. */
    XSetSelectionOwner(display, aSelection, source, CurrentTime);
    /* The version sits in the top byte, so 5 gives 0x05000000. The clear low bit says that the
       types all fit in the three slots that follow. */
    Send(aEnter, version << 24, (long)aUriList, None, None);
    /* Root x goes in the high 16 bits and y in the low: 300,200 packs to 0x012C00C8. The mask
       keeps a negative y out of x. */
    Send(aPosition, 0, (x << 16) | (y & 0xFFFF), CurrentTime, (long)aCopy);

    XEvent e;
    int accepted = 0, dropped = 0;
    /* The 5 seconds limit each wait, not the whole exchange; any event starts the count again. */
    while (NextEvent(&e, 5000)) {
        /* Once the drop is sent, further status messages are ignored, so it goes out only once. */
        if (e.type == ClientMessage && e.xclient.message_type == aStatus && !dropped) {
            accepted = (e.xclient.data.l[1] & 1) != 0;
            if (!accepted) {
                Send(aLeave, 0, 0, 0, 0);
                fprintf(stderr, "xdnd_drop: the target refused the drop\n");
                return 1;
            }
            Send(aDrop, 0, CurrentTime, 0, 0);
            dropped = 1;
        } else if (e.type == SelectionRequest) {
            XSelectionRequestEvent* r = &e.xselectionrequest;
            XEvent reply;
            memset(&reply, 0, sizeof reply);
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r->requestor;
            reply.xselection.selection = r->selection;
            reply.xselection.target = r->target;
            reply.xselection.time = r->time;
            /* None tells the requestor that the conversion failed; it stays so for any target but
               the URI list. */
            reply.xselection.property = None;
            if (r->target == aUriList) {
                /* Older requestors may name no property; the convention is then to use the target
                   atom as its name. */
                const Atom property = r->property != None ? r->property : r->target;
                /* The data must be stored before the notify goes out, because the requestor reads
                   it on that event. */
                XChangeProperty(display, r->requestor, property, r->target, 8, PropModeReplace,
                                (const unsigned char*)uri, (int)strlen(uri));
                reply.xselection.property = property;
            }
            XSendEvent(display, r->requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (e.type == ClientMessage && e.xclient.message_type == aFinished) {
            XCloseDisplay(display);
            free(uri);
            return 0;
        }
    }
    fprintf(stderr, "xdnd_drop: %s\n", !accepted ? "no XdndStatus came" : "no XdndFinished came");
    return 1;
}
