// The host clipboard on an X11 display, served by a thread of its own over a connection of its
// own: it owns the CLIPBOARD selection with a small unmapped window and answers every request
// for the text, handing text larger than one request may carry over in pieces (the INCR
// transfer), so that a copy of any size arrives whole. The window's thread only hands it the
// text; requests are answered also while a command runs.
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

using Text = std::shared_ptr<const std::string>;
using Clock = std::chrono::steady_clock;

// A requestor that stops taking pieces is given up after this long.
constexpr auto kTransferTimeout = std::chrono::seconds(30);
// How long the window's thread waits for the server thread to take the selection.
constexpr auto kOfferTimeout = std::chrono::seconds(2);

struct Transfer {
    Window requestor = 0;
    Atom property = 0;
    Atom type = 0;
    Text data;
    size_t offset = 0;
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
    Text latin1;   // `current` as STRING, made when first asked for
    size_t piece = 0;
    std::vector<Transfer> transfers;
};

// Never destroyed: the thread may still be answering while the process ends.
Server& S() {
    static Server* s = new Server;
    return *s;
}

// UTF-8 to ISO 8859-1 for requestors that ask for STRING; what it lacks becomes "?".
std::string ToLatin1(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        size_t k = 1;
        for (; k <= static_cast<size_t>(extra) && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        out.push_back(c >= 0x80 && extra == 0 ? '?' : cp < 0x100 ? static_cast<char>(cp) : '?');
        i += k;
    }
    return out;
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

// Puts `data` on the requestor's property at once, or starts an INCR transfer when it is
// larger than one piece.
void SendText(Window requestor, Atom property, Atom type, const Text& data) {
    Server& s = S();
    if (data->size() <= s.piece) {
        SetProperty(requestor, property, type, 8, data->data(), data->size());
        return;
    }
    // The requestor takes the pieces by deleting the property each time.
    XSelectInput(s.display, requestor, PropertyChangeMask);
    const long lowerBound = static_cast<long>(std::min<size_t>(data->size(), INT_MAX));
    SetProperty(requestor, property, s.incr, 32, &lowerBound, 1);
    // A new request for the same property replaces one that was given up on.
    std::erase_if(s.transfers, [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
    s.transfers.push_back({requestor, property, type, data, 0, Clock::now()});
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
            SendText(r.requestor, property, r.target == s.text ? s.utf8 : r.target, s.current);
            reply.xselection.property = property;
        } else if (r.target == XA_STRING) {
            if (!s.latin1) s.latin1 = std::make_shared<const std::string>(ToLatin1(*s.current));
            SendText(r.requestor, property, XA_STRING, s.latin1);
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
    const size_t n = std::min(s.piece, t.data->size() - t.offset);
    SetProperty(t.requestor, t.property, t.type, 8, t.data->data() + t.offset, n);
    t.offset += n;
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
                s.current.reset();
                s.latin1.reset();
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
        s.current = text;
        s.latin1.reset();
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
    s.piece = std::clamp<size_t>(static_cast<size_t>(maxRequest) * 4, 4096, 1 << 20) - 1024;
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

bool offerClipboard(const std::shared_ptr<const std::string>& utf8) {
    if (!Start() || !utf8) return false;
    Server& s = S();
    const Text text = utf8;  // served as it is: no copy of a text of any size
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

bool ownClipboardText(std::string* utf8) {
    Server& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.usable || !s.owned) return false;
    *utf8 = *s.owned;
    return true;
}

}  // namespace plat::x11
