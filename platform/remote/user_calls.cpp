// Window calls on windows of other processes: those that answer nothing are queued with the
// drawing; those that answer are asked of the owner.
#include <algorithm>
#include <cstring>

#include "platform/kernel/kernel_internal.h"
#include "platform/remote/client.h"
#include "platform/remote/protocol.h"
#include "platform/remote/remote.h"
#include "platform/win16/constants.h"
#include "platform/win16/user.h"

namespace plat::remote {

namespace {

constexpr UINT WM_DDE_FIRST = 0x03E0;
constexpr UINT WM_DDE_LAST = 0x03E8;

// Asks the owner. The reply's first field says whether the window was there; what follows
// it is left in *fields.
bool Ask(HWND wnd, const Writer& call, std::vector<uint8_t>* fields, int fd = -1) {
    Link* link = LinkFor(wnd);
    if (!link) return false;
    std::vector<uint8_t> reply;
    if (!CallOwner(*link, call, &reply, fd)) return false;
    Reader r(reply.data(), reply.size());
    int32_t found = 0;
    if (!r.get(&found) || !found) {
        link->known.erase(wnd);
        return false;
    }
    link->known.insert(wnd);
    fields->assign(reply.begin() + 4, reply.end());
    return true;
}

// One call whose answer holds `count` 32-bit fields after the found flag.
bool AskFields(HWND wnd, const Writer& call, int32_t* fields, int count, int fd = -1) {
    std::vector<uint8_t> reply;
    if (!Ask(wnd, call, &reply, fd)) return false;
    Reader r(reply.data(), reply.size());
    for (int i = 0; i < count; ++i) r.get(&fields[i]);
    return r.ok();
}

Writer CallOn(Call call, HWND wnd) {
    Writer w;
    w.put<uint8_t>(call);
    w.put(wnd);
    return w;
}

void Queue(HWND wnd, Op op, const Writer& fields) {
    Link* link = LinkFor(wnd);
    if (!link) return;
    link->batch.put<uint8_t>(op);
    link->batch.put(wnd);
    link->batch.putBytes(fields.bytes().data(), fields.size());
    if (link->batch.size() >= kBatchLimit) Flush(*link);
}

}  // namespace

BOOL IsWindow(HWND wnd) {
    int32_t none;
    return AskFields(wnd, CallOn(CALL_ISWINDOW, wnd), &none, 0) ? TRUE : FALSE;
}

bool GetClientRect(HWND wnd, RECT* rect) {
    std::vector<uint8_t> reply;
    if (!Ask(wnd, CallOn(CALL_CLIENTRECT, wnd), &reply)) return false;
    Reader r(reply.data(), reply.size());
    RECT got{};
    if (!r.get(&got)) return false;
    if (rect) *rect = got;
    return true;
}

void InvalidateRect(HWND wnd, const RECT* rect, BOOL erase) {
    Writer w;
    w.put<uint8_t>(rect ? 1 : 0);
    w.put(rect ? *rect : RECT{});
    w.put<uint8_t>(erase ? 1 : 0);
    Queue(wnd, OP_INVALIDATE, w);
}

void ValidateRgn(HWND wnd, HRGN region) {
    // Regions are not kept as objects; only the whole client (region 0) is validated.
    if (region == 0) Queue(wnd, OP_VALIDATE, Writer());
}

void ScrollWindow(HWND wnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    Writer w;
    w.put(static_cast<int16_t>(dx));
    w.put(static_cast<int16_t>(dy));
    w.put<uint8_t>((scroll ? 1 : 0) | (clip ? 2 : 0));
    w.put(scroll ? *scroll : RECT{});
    w.put(clip ? *clip : RECT{});
    Queue(wnd, OP_SCROLL, w);
}

namespace {

// The position as the owner's scroll bar keeps it: within the range, whichever way round.
int Clamped(const ScrollBarKnown& known, int position) {
    return std::clamp(position, std::min(known.minimum, known.maximum), std::max(known.minimum, known.maximum));
}

// The vertical bar of a window this process has asked about, while the window is known to
// be there; null otherwise.
ScrollBarKnown* KnownBar(HWND wnd, int bar) {
    Link* link = LinkFor(wnd);
    if (!link || bar != SB_VERT) return nullptr;
    TakeNotices(*link);
    if (!link->known.count(wnd)) {
        link->scrollBars.erase(wnd);
        return nullptr;
    }
    auto it = link->scrollBars.find(wnd);
    return it == link->scrollBars.end() ? nullptr : &it->second;
}

}  // namespace

// A command moves the thumb as its output scrolls, and never reads the answer; asking the
// owner each time would cost a round trip per line. So the owner is asked once for a window
// (the range and the previous position), and from then on the call goes with the drawing and
// answers from what this process has told the bar since.
int SetScrollPos(HWND wnd, int bar, int position, BOOL redraw) {
    const int16_t sent = static_cast<int16_t>(position);
    if (ScrollBarKnown* known = KnownBar(wnd, bar)) {
        const int previous = known->position;
        known->position = Clamped(*known, sent);
        Writer w;
        w.put(static_cast<int16_t>(bar));
        w.put(sent);
        w.put<uint8_t>(redraw ? 1 : 0);
        Queue(wnd, OP_SCROLLPOS, w);
        return previous;
    }
    ScrollBarKnown learned;
    const bool ranged = bar == SB_VERT && GetScrollRange(wnd, bar, &learned.minimum, &learned.maximum);
    Writer call = CallOn(CALL_SETSCROLLPOS, wnd);
    call.put(static_cast<int16_t>(bar));
    call.put(sent);
    call.put<uint8_t>(redraw ? 1 : 0);
    int32_t previous = 0;
    if (!AskFields(wnd, call, &previous, 1)) return 0;
    if (ranged) {
        learned.position = Clamped(learned, sent);
        if (Link* link = LinkFor(wnd)) link->scrollBars[wnd] = learned;
    }
    return previous;
}

void SetScrollRange(HWND wnd, int bar, int minimum, int maximum, BOOL redraw) {
    Writer w;
    w.put(static_cast<int16_t>(bar));
    w.put(static_cast<int16_t>(minimum));
    w.put(static_cast<int16_t>(maximum));
    w.put<uint8_t>(redraw ? 1 : 0);
    if (ScrollBarKnown* known = KnownBar(wnd, bar)) {
        known->minimum = static_cast<int16_t>(minimum);
        known->maximum = static_cast<int16_t>(maximum);
        known->position = Clamped(*known, known->position);
    }
    Queue(wnd, OP_SCROLLRANGE, w);
}

bool GetScrollRange(HWND wnd, int bar, int* minimum, int* maximum) {
    Writer call = CallOn(CALL_SCROLLRANGE, wnd);
    call.put(static_cast<int16_t>(bar));
    int32_t fields[2] = {0, 0};
    if (!AskFields(wnd, call, fields, 2)) return false;
    if (minimum) *minimum = fields[0];
    if (maximum) *maximum = fields[1];
    return true;
}

namespace {

// WM_SETTEXT and WM_GETTEXT with their text copied across: the text to set goes in the call,
// the text got is written into the caller's buffer, never more than its size (wParam).
LRESULT SendText(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Writer call = CallOn(CALL_SENDTEXT, wnd);
    call.put(msg);
    call.put(wParam);
    char* buffer = static_cast<char*>(plat::ParamToPointer(lParam));
    if (msg == WM_SETTEXT) {
        const char* text = buffer ? buffer : "";
        const size_t length = std::strlen(text);
        // A text the record cannot hold is refused rather than cut.
        if (length > kMaxRecord - 64) return 0;
        call.put(static_cast<uint32_t>(length));
        call.putBytes(text, length);
    } else {
        if (!buffer || wParam == 0) return 0;
        buffer[0] = '\0';
        call.put<uint32_t>(0);
    }
    std::vector<uint8_t> reply;
    if (!Ask(wnd, call, &reply)) return 0;
    Reader r(reply.data(), reply.size());
    int32_t result = 0;
    uint32_t length = 0;
    if (!r.get(&result) || !r.get(&length)) return 0;
    const uint8_t* text = r.getBytes(length);
    if (msg == WM_GETTEXT) {
        if (!text) return 0;
        const size_t n = std::min<size_t>(length, static_cast<size_t>(wParam) - 1);
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    return result;
}

}  // namespace

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsTextMessage(msg)) return SendText(wnd, msg, wParam, lParam);
    // The data such a message points at cannot be copied: it is not sent, and neither is a
    // pointer token of this process in any other message.
    if (CarriesPointer(msg) || plat::ParamToPointer(lParam)) return 0;
    int fd = -1;
    DWORD size = 0;
    const bool carries = msg == WM_COMMAND || (msg >= WM_DDE_FIRST && msg <= WM_DDE_LAST);
    if (carries && !plat::kernel::GlobalSharedFd(LOWORD(static_cast<DWORD>(lParam)), &fd, &size)) fd = -1;
    Writer call = CallOn(CALL_SENDMESSAGE, wnd);
    call.put(msg);
    call.put(wParam);
    call.put(lParam);
    call.put<uint32_t>(fd >= 0 ? size : 0);
    int32_t result = 0;
    return AskFields(wnd, call, &result, 1, fd) ? result : 0;
}

}  // namespace plat::remote
