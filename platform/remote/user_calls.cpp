// Window calls on windows of other processes: those that answer nothing are queued with the
// drawing; those that answer are asked of the owner.
#include <algorithm>
#include <cstring>

#include "platform/kernel/kernel_internal.h"
#include "platform/remote/client.h"
#include "platform/remote/protocol.h"
#include "platform/remote/records.h"
#include "platform/remote/remote.h"
#include "platform/win16/constants.h"
#include "platform/win16/user.h"

namespace plat::remote {

namespace {

constexpr UINT WM_DDE_FIRST = 0x03E0;
constexpr UINT WM_DDE_LAST = 0x03E8;

// Asks the owner: `call` goes with the pending drawing, and its reply is read into *reply (whose
// Bytes fields point into *kept when given). False when the owner did not answer, the reply is
// malformed, or its window is not there.
template <class CallKind>
bool Ask(HWND wnd, const CallKind& call, typename CallKind::Reply* reply, int fd = -1,
         std::vector<uint8_t>* kept = nullptr) {
    Link* link = LinkFor(wnd);
    if (!link) return false;
    Writer w;
    Put(w, call);
    std::vector<uint8_t> own;
    std::vector<uint8_t>& bytes = kept ? *kept : own;
    if (!CallOwner(*link, w, &bytes, fd)) return false;
    Reader r(bytes.data(), bytes.size());
    if (!GetFields(r, reply) || !reply->found) {
        link->known.erase(wnd);
        return false;
    }
    link->known.insert(wnd);
    return true;
}

// Queues a drawing operation (or a window call that answers nothing) with the drawing.
template <class OpKind>
void Queue(const OpKind& op) {
    Link* link = LinkFor(op.wnd);
    if (!link) return;
    Put(link->batch, op);
    if (link->batch.size() >= kBatchLimit) Flush(*link);
}

}  // namespace

BOOL IsWindow(HWND wnd) {
    FoundReply reply;
    return Ask(wnd, IsWindowCall{wnd}, &reply) ? TRUE : FALSE;
}

bool GetClientRect(HWND wnd, RECT* rect) {
    ClientRectReply reply;
    if (!Ask(wnd, ClientRectCall{wnd}, &reply)) return false;
    if (rect) *rect = reply.rect;
    return true;
}

void InvalidateRect(HWND wnd, const RECT* rect, BOOL erase) {
    Queue(InvalidateOp{wnd, static_cast<uint8_t>(rect ? 1 : 0), rect ? *rect : RECT{}, static_cast<uint8_t>(erase ? 1 : 0)});
}

void ValidateRgn(HWND wnd, HRGN region) {
    // Regions are not kept as objects; only the whole client (region 0) is validated.
    if (region == 0) Queue(ValidateOp{wnd});
}

void ScrollWindow(HWND wnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    Queue(ScrollOp{wnd, static_cast<int16_t>(dx), static_cast<int16_t>(dy),
                   static_cast<uint8_t>((scroll ? 1 : 0) | (clip ? 2 : 0)), scroll ? *scroll : RECT{},
                   clip ? *clip : RECT{}});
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
        Queue(ScrollPosOp{wnd, static_cast<int16_t>(bar), sent, static_cast<uint8_t>(redraw ? 1 : 0)});
        return previous;
    }
    ScrollBarKnown learned;
    const bool ranged = bar == SB_VERT && GetScrollRange(wnd, bar, &learned.minimum, &learned.maximum);
    SetScrollPosReply reply;
    if (!Ask(wnd, SetScrollPosCall{wnd, static_cast<int16_t>(bar), sent, static_cast<uint8_t>(redraw ? 1 : 0)}, &reply))
        return 0;
    if (ranged) {
        learned.position = Clamped(learned, sent);
        if (Link* link = LinkFor(wnd)) link->scrollBars[wnd] = learned;
    }
    return reply.previous;
}

void SetScrollRange(HWND wnd, int bar, int minimum, int maximum, BOOL redraw) {
    if (ScrollBarKnown* known = KnownBar(wnd, bar)) {
        known->minimum = static_cast<int16_t>(minimum);
        known->maximum = static_cast<int16_t>(maximum);
        known->position = Clamped(*known, known->position);
    }
    Queue(ScrollRangeOp{wnd, static_cast<int16_t>(bar), static_cast<int16_t>(minimum), static_cast<int16_t>(maximum),
                        static_cast<uint8_t>(redraw ? 1 : 0)});
}

bool GetScrollRange(HWND wnd, int bar, int* minimum, int* maximum) {
    ScrollRangeReply reply;
    if (!Ask(wnd, ScrollRangeCall{wnd, static_cast<int16_t>(bar)}, &reply)) return false;
    if (minimum) *minimum = reply.minimum;
    if (maximum) *maximum = reply.maximum;
    return true;
}

namespace {

// WM_SETTEXT and WM_GETTEXT with their text copied across: the text to set goes in the call,
// the text got is written into the caller's buffer, never more than its size (wParam).
LRESULT SendText(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    SendTextCall call{wnd, msg, wParam, {}};
    char* buffer = static_cast<char*>(plat::ParamToPointer(lParam));
    if (msg == WM_SETTEXT) {
        const char* text = buffer ? buffer : "";
        const size_t length = std::strlen(text);
        // A text the record cannot hold is refused rather than cut.
        if (length > kMaxRecord - 64) return 0;
        call.text = {reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(length)};
    } else {
        if (!buffer || wParam == 0) return 0;
        buffer[0] = '\0';
    }
    // The reply's text is a view into the record it came in, kept here.
    SendTextReply reply;
    std::vector<uint8_t> bytes;
    if (!Ask(wnd, call, &reply, -1, &bytes)) return 0;
    if (msg == WM_GETTEXT) {
        const size_t n = std::min<size_t>(reply.text.length, static_cast<size_t>(wParam) - 1);
        std::memcpy(buffer, reply.text.data, n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    return reply.result;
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
    SendMessageReply reply;
    return Ask(wnd, SendMessageCall{wnd, msg, wParam, lParam, fd >= 0 ? static_cast<uint32_t>(size) : 0u}, &reply, fd)
               ? reply.result
               : 0;
}

}  // namespace plat::remote
