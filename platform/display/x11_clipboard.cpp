// The host clipboard on an X11 display, served by a thread of its own over a connection of its
// own: it owns the CLIPBOARD selection with a small unmapped window and answers every request
// for the text, handing text larger than one request may carry over in pieces (the INCR
// transfer), so that a copy of any size arrives whole. The window's thread only hands it the
// text, which stays in the bytes of the clipboard's block: each piece is converted as it is
// sent, and a transfer holds the bytes it serves until its end, whatever the clipboard does
// meanwhile. Requests are answered also while a command runs.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/display/x11_display.h"
#include "platform/display/x11_internal.h"
#include "platform/internal/library_call.h"

namespace plat::x11 {

namespace {

using Text = HostTextRef;
using Clock = std::chrono::steady_clock;

// A requestor that stops taking pieces is given up after this long.
constexpr auto kTransferTimeout = std::chrono::seconds(30);
// The largest piece of an INCR transfer, in bytes.
constexpr size_t kLargestPiece = (1 << 20) - 1024;
// How long the window's thread waits for the server thread to take the selection.
constexpr auto kOfferTimeout = std::chrono::seconds(2);

struct Transfer {
    Window requestor = 0;
    Atom property = 0;
    Atom type = 0;
    Text text;
    HostForm form = HostForm::UTF8;
    size_t from = 0;  // where the next piece starts in the text's bytes
    Clock::time_point last;
};

struct Server {
    // Shared with the window's thread, under `mutex`.
    std::mutex mutex;
    std::condition_variable answered;
    Text wanted;                // the text to offer next
    unsigned long asked = 0;    // offers made
    unsigned long taken = 0;    // offers the thread has dealt with
    bool lastTaken = false;     // the last offer got the selection
    Text owned;                 // the selection's text while it is ours
    bool started = false;
    bool usable = false;        // the thread runs and its connection holds

    // The thread's own.
    Display* display = nullptr;
    Window window = 0;
    int wakeRead = -1, wakeWrite = -1;
    Atom clipboard = 0, targets = 0, utf8 = 0, text = 0, plainUtf8 = 0, incr = 0, timestamp = 0, stamp = 0;
    Time ownedSince = CurrentTime;
    Text current;  // what requestors get
    // The length of each host form of `current`, counted when first asked for (0: not yet).
    size_t sizes[2] = {0, 0};
    size_t piece = 0;
    std::vector<char> buffer;  // one piece (kLargestPiece bytes)
    std::vector<Transfer> transfers;
};

// Never destroyed: the thread may still be answering while the process ends.
Server& S() {
    static Server* s = new Server;
    return *s;
}

void SetProperty(Window w, Atom property, Atom type, int format, const void* data, size_t count) {
    XChangeProperty(S().display, w, property, type, format, PropModeReplace,
                    static_cast<const unsigned char*>(data), static_cast<int>(count));
}

// A server time stamp for taking the selection: the time of a property change on our window.
Time ServerTime() {
    Server& s = S();
    XChangeProperty(s.display, s.window, s.stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent ev;
    XWindowEvent(s.display, s.window, PropertyChangeMask, &ev);
    return ev.xproperty.time;
}

// A new text for requestors; the counted sizes were the old one's.
void SetCurrent(const Text& text) {
    Server& s = S();
    s.current = text;
    s.sizes[0] = s.sizes[1] = 0;
}

// The length of `current` in `form`, counted once: a lower bound the INCR transfer announces.
size_t CurrentSize(HostForm form) {
    Server& s = S();
    size_t& size = s.sizes[form == HostForm::Latin1 ? 1 : 0];
    if (size == 0) size = HostTextSize(*s.current, form) + 1;
    return size - 1;
}

// Puts `current` in `form` on the requestor's property at once, or starts an INCR transfer
// when it is larger than one piece.
void SendText(Window requestor, Atom property, Atom type, HostForm form) {
    Server& s = S();
    size_t from = 0;
    const size_t n = HostTextPiece(*s.current, form, &from, s.buffer.data(), s.piece);
    if (from >= s.current->length) {
        SetProperty(requestor, property, type, 8, s.buffer.data(), n);
        return;
    }
    // The requestor takes the pieces by deleting the property each time.
    XSelectInput(s.display, requestor, PropertyChangeMask);
    const long lowerBound = static_cast<long>(std::min<size_t>(CurrentSize(form), INT_MAX));
    SetProperty(requestor, property, s.incr, 32, &lowerBound, 1);
    // A new request for the same property replaces one that was given up on.
    std::erase_if(s.transfers, [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
    s.transfers.push_back({requestor, property, type, s.current, form, 0, Clock::now()});
}

void Answer(const XSelectionRequestEvent& r) {
    Server& s = S();
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = s.display;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.property = None;
    reply.xselection.time = r.time;
    // Obsolete requestors name no property: the target's name is used.
    const Atom property = r.property != None ? r.property : r.target;
    const bool ours = s.current && r.selection == s.clipboard && r.owner == s.window &&
                      (r.time == CurrentTime || r.time >= s.ownedSince);
    if (ours) {
        if (r.target == s.targets) {
            const Atom list[] = {s.targets, s.timestamp, s.utf8, s.plainUtf8, s.text, XA_STRING};
            SetProperty(r.requestor, property, XA_ATOM, 32, list, sizeof list / sizeof list[0]);
            reply.xselection.property = property;
        } else if (r.target == s.timestamp) {
            const long time = static_cast<long>(s.ownedSince);
            SetProperty(r.requestor, property, XA_INTEGER, 32, &time, 1);
            reply.xselection.property = property;
        } else if (r.target == s.utf8 || r.target == s.plainUtf8 || r.target == s.text) {
            SendText(r.requestor, property, r.target == s.text ? s.utf8 : r.target, HostForm::UTF8);
            reply.xselection.property = property;
        } else if (r.target == XA_STRING) {
            SendText(r.requestor, property, XA_STRING, HostForm::Latin1);
            reply.xselection.property = property;
        }
    }
    XSendEvent(s.display, r.requestor, False, NoEventMask, &reply);
}

// The requestor took a piece (deleted the property): the next one, or the empty piece that
// ends the transfer.
void NextPiece(const XPropertyEvent& e) {
    Server& s = S();
    if (e.state != PropertyDelete) return;
    auto it = std::find_if(s.transfers.begin(), s.transfers.end(),
                           [&](const Transfer& t) { return t.requestor == e.window && t.property == e.atom; });
    if (it == s.transfers.end()) return;
    Transfer& t = *it;
    const size_t n = HostTextPiece(*t.text, t.form, &t.from, s.buffer.data(), s.piece);
    SetProperty(t.requestor, t.property, t.type, 8, s.buffer.data(), n);
    t.last = Clock::now();
    if (n == 0) {
        const Window requestor = t.requestor;
        s.transfers.erase(it);
        const bool more = std::any_of(s.transfers.begin(), s.transfers.end(),
                                      [&](const Transfer& other) { return other.requestor == requestor; });
        if (!more) XSelectInput(s.display, requestor, NoEventMask);
    }
}

void Handle(const XEvent& ev) {
    Server& s = S();
    switch (ev.type) {
        case SelectionRequest:
            Answer(ev.xselectionrequest);
            break;
        case SelectionClear:
            if (ev.xselectionclear.selection == s.clipboard && ev.xselectionclear.window == s.window) {
                // Another program's text is the clipboard's now; transfers under way finish.
                SetCurrent(nullptr);
                std::lock_guard<std::mutex> lock(s.mutex);
                s.owned.reset();
            }
            break;
        case PropertyNotify:
            NextPiece(ev.xproperty);
            break;
        default:
            break;
    }
}

// Takes the selection for the text the window's thread offered last.
void TakeOffer() {
    Server& s = S();
    Text text;
    unsigned long serial;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.taken == s.asked) return;
        text = s.wanted;
        serial = s.asked;
        s.wanted.reset();
    }
    const Time time = ServerTime();
    XSetSelectionOwner(s.display, s.clipboard, s.window, time);
    const bool got = XGetSelectionOwner(s.display, s.clipboard) == s.window;
    if (got) {
        SetCurrent(text);
        s.ownedSince = time;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!got && s.owned == text) s.owned.reset();
    s.taken = serial;
    s.lastTaken = got;
    s.answered.notify_all();
}

void Run() {
    Server& s = S();
    rtl::LibraryCall scope;  // nothing this thread does belongs in the pane
    for (;;) {
        while (XPending(s.display)) {
            XEvent ev;
            XNextEvent(s.display, &ev);
            Handle(ev);
        }
        TakeOffer();
        const auto now = Clock::now();
        std::erase_if(s.transfers, [&](const Transfer& t) { return now - t.last > kTransferTimeout; });
        XFlush(s.display);
        pollfd fds[2] = {{ConnectionNumber(s.display), POLLIN, 0}, {s.wakeRead, POLLIN, 0}};
        if (poll(fds, 2, s.transfers.empty() ? -1 : 1000) < 0 && errno != EINTR) {
            // Not expected; do not spin.
            usleep(100000);
        }
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (read(s.wakeRead, drain, sizeof drain) > 0) {
            }
        }
    }
}

Atom Intern(const char* name) { return XInternAtom(S().display, name, False); }

// Opens the connection, the window and the thread once; false when any of them cannot be had.
bool Start() {
    Server& s = S();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.started) return s.usable;
        s.started = true;
    }
    try {
        s.buffer.resize(kLargestPiece);
    } catch (const std::bad_alloc&) {
        return false;
    }
    s.display = XOpenDisplay(nullptr);
    if (!s.display) return false;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        XCloseDisplay(s.display);
        s.display = nullptr;
        return false;
    }
    s.wakeRead = pipeFds[0];
    s.wakeWrite = pipeFds[1];
    s.window = XCreateSimpleWindow(s.display, DefaultRootWindow(s.display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(s.display, s.window, PropertyChangeMask);
    s.clipboard = Intern("CLIPBOARD");
    s.targets = Intern("TARGETS");
    s.utf8 = Intern("UTF8_STRING");
    s.text = Intern("TEXT");
    s.plainUtf8 = Intern("text/plain;charset=utf-8");
    s.incr = Intern("INCR");
    s.timestamp = Intern("TIMESTAMP");
    s.stamp = Intern("VORK_CLIPBOARD_TIME");
    // Pieces well inside the smallest request every server takes.
    const long maxRequest = XMaxRequestSize(s.display);
    s.piece = std::clamp<size_t>(static_cast<size_t>(maxRequest) * 4, 4096, kLargestPiece + 1024) - 1024;

    XFlush(s.display);
    NoteClipboardDisplay(s.display);
    try {
        std::thread(Run).detach();
    } catch (...) {
        NoteClipboardDisplay(nullptr);
        XCloseDisplay(s.display);
        s.display = nullptr;
        return false;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    s.usable = true;
    return true;
}

}  // namespace

void ClipboardConnectionBroken() {
    Server& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.usable = false;
    s.owned.reset();
    s.answered.notify_all();
}

bool offerClipboard(const HostTextRef& text) {
    if (!Start() || !text) return false;
    Server& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.usable) return false;
    s.wanted = text;
    // From now on a paste reads what the program set, also before the thread has taken the
    // selection for it.
    s.owned = text;
    const unsigned long serial = ++s.asked;
    lock.unlock();
    const char one = 1;
    if (write(s.wakeWrite, &one, 1) < 0) {
        // The pipe is full: the thread is awake already.
    }
    lock.lock();
    s.answered.wait_for(lock, kOfferTimeout, [&] { return s.taken >= serial || !s.usable; });
    return s.usable && s.taken >= serial && s.lastTaken;
}

bool ownsClipboard() {
    Server& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.usable && s.owned;
}

bool ownClipboardText(std::string* utf8) {
    Text owned;
    {
        Server& s = S();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.usable || !s.owned) return false;
        owned = s.owned;
    }
    *utf8 = HostTextString(*owned);
    return true;
}

}  // namespace plat::x11
