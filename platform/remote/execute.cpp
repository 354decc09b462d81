// The owner's side: executing the drawing and the calls that other processes send, in the
// main thread, on this process's own windows.
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/internal/bridge.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/remote/protocol.h"
#include "platform/remote/remote.h"
#include "platform/remote/server.h"
#include "platform/remote/wire.h"
#include "platform/win16/constants.h"
#include "platform/win16/gdi.h"
#include "platform/win16/user.h"

namespace plat::remote {

namespace {

// The most fonts one caller may define at a time; a caller that defines more is dropped.
constexpr size_t kMaxFonts = 256;

// How deep window procedures run for calls of other processes (nested calls count again).
int sServingDepth = 0;

// A window procedure called for another process: while it runs, no modal box is shown.
LRESULT SendForPeer(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    struct Depth {
        Depth() { ++sServingDepth; }
        ~Depth() { --sServingDepth; }  // also when the procedure is left by a Throw
    } depth;
    return ::SendMessage(wnd, msg, wParam, lParam);
}

// Messages a peer may not send: those whose lParam this process would take for a pointer, and
// a WM_DROPFILES whose handle is not a drop of this process's (its receiver would read and
// free whatever block the number names).
bool RefusedFromPeer(UINT msg, WPARAM wParam) {
    return CarriesPointer(msg) || (msg == WM_DROPFILES && !plat::IsDrop(wParam));
}

struct Caller {
    std::map<uint16_t, HFONT> fonts;  // fonts the caller defined; created ones are deleted
    std::set<HWND> goneSent;
};

// Keyed by connection number, which (unlike a socket's descriptor) is never used again.
std::map<uint32_t, Caller>& Callers() {
    static std::map<uint32_t, Caller> callers;
    return callers;
}

void ForgetCaller(uint32_t connection) {
    auto& callers = Callers();
    auto it = callers.find(connection);
    if (it == callers.end()) return;
    for (auto& [index, font] : it->second.fonts) DeleteObject(font);  // stock fonts stay
    callers.erase(it);
    // The faces and glyphs realised for them go too, unless this process uses them.
    plat::ForgetUnusedFonts();
}

void Reply(int socket, uint32_t seq, const Writer& payload) {
    Writer record;
    BeginRecord(record, REC_REPLY, seq);
    record.putBytes(payload.bytes().data(), payload.size());
    SendReply(socket, record.bytes());
}

// Tells the caller, once, that a window it draws into is gone. Never waits: a caller that
// does not read its notices just misses them.
void NoticeGone(int socket, Caller& caller, HWND wnd) {
    // Bounded: past that a notice may just come again.
    if (caller.goneSent.size() >= 1024) caller.goneSent.clear();
    if (!caller.goneSent.insert(wnd).second) return;
    Writer record;
    BeginRecord(record, REC_GONE, 0);
    record.put(wnd);
    SendRecord(socket, record.bytes().data(), record.size(), -1, 0);
}

// A solid brush of a colour, kept for the next fill of the same colour (a few colours at most).
HBRUSH BrushOf(uint32_t color) {
    static std::map<uint32_t, HBRUSH> brushes;
    if (auto it = brushes.find(color); it != brushes.end()) return it->second;
    if (brushes.size() >= 32) {
        for (auto& [c, brush] : brushes) DeleteObject(brush);
        brushes.clear();
    }
    return brushes[color] = CreateSolidBrush(color);
}

// The device context that drawing on one window goes through, kept while consecutive
// operations name the same window, and given back on every way out of a record.
struct Target {
    HWND wnd = 0;
    HDC dc = 0;
    bool drew = false;
    Target() = default;
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    ~Target() { end(); }
    void end() {
        if (dc) DestroyDC(dc);
        if (drew) NoteDrawn(wnd);
        wnd = 0;
        dc = 0;
        drew = false;
    }
    HDC on(HWND w) {
        if (w != wnd) {
            end();
            wnd = w;
            dc = CreateWindowDC(w);
        }
        return dc;
    }
};

enum class Ops { DONE, MALFORMED, PAUSED };

// Executes a sequence of drawing operations. Past `deadline` (steady ms; at least one is
// executed) it pauses before the next one: r.position() is where that one starts.
Ops ExecuteOps(Reader& r, int socket, Caller& caller, int64_t deadline) {
    Target target;
    bool first = true;
    auto gone = [&](HWND wnd) {
        if (!WindowSurface(wnd)) {
            NoticeGone(socket, caller, wnd);
            return true;
        }
        return false;
    };
    while (r.ok() && !r.atEnd()) {
        if (!first && NowMs() >= deadline) return Ops::PAUSED;
        first = false;
        uint8_t op;
        HWND wnd = 0;
        if (!r.get(&op)) break;
        if (op == OP_FONT) {
            uint16_t index;
            uint8_t stock;
            if (!r.get(&index) || !r.get(&stock)) break;
            HFONT font = 0;
            if (stock) {
                int16_t id;
                if (!r.get(&id)) break;
                font = GetStockObject(id);
                if (!font) font = GetStockObject(SYSTEM_FONT);
            } else {
                LOGFONT lf;
                if (!r.get(&lf)) break;
                font = CreateFontIndirect(&lf);
            }
            auto slot = caller.fonts.find(index);
            if (slot == caller.fonts.end() && caller.fonts.size() >= kMaxFonts) {
                DeleteObject(font);
                return Ops::MALFORMED;
            }
            // The context may have the font that is replaced selected.
            target.end();
            if (slot != caller.fonts.end()) {
                DeleteObject(slot->second);
                slot->second = font;
            } else {
                caller.fonts[index] = font;
            }
            continue;
        }
        if (!r.get(&wnd)) break;
        switch (op) {
            case OP_TEXT: {
                int16_t x, y;
                uint16_t font, length;
                uint32_t fg, bg;
                uint8_t transparent;
                if (!r.get(&x) || !r.get(&y) || !r.get(&font) || !r.get(&fg) || !r.get(&bg) ||
                    !r.get(&transparent) || !r.get(&length))
                    return Ops::MALFORMED;
                const uint8_t* text = r.getBytes(length);
                if (!text) return Ops::MALFORMED;
                if (gone(wnd)) break;
                const HDC dc = target.on(wnd);
                auto f = caller.fonts.find(font);
                SelectObject(dc, f != caller.fonts.end() ? f->second : GetStockObject(SYSTEM_FONT));
                SetTextColor(dc, fg);
                SetBkColor(dc, bg);
                SetBkMode(dc, transparent ? TRANSPARENT : OPAQUE);
                ::TextOut(dc, x, y, reinterpret_cast<const char*>(text), length);
                target.drew = true;
                break;
            }
            case OP_FILL: {
                RECT rect;
                uint32_t color;
                if (!r.get(&rect) || !r.get(&color)) return Ops::MALFORMED;
                if (gone(wnd)) break;
                ::FillRect(target.on(wnd), &rect, BrushOf(color));
                target.drew = true;
                break;
            }
            case OP_INVERT: {
                RECT rect;
                if (!r.get(&rect)) return Ops::MALFORMED;
                if (gone(wnd)) break;
                ::InvertRect(target.on(wnd), &rect);
                target.drew = true;
                break;
            }
            case OP_SCROLL: {
                int16_t dx, dy;
                uint8_t flags;
                RECT scroll, clip;
                if (!r.get(&dx) || !r.get(&dy) || !r.get(&flags) || !r.get(&scroll) || !r.get(&clip))
                    return Ops::MALFORMED;
                if (gone(wnd)) break;
                ::ScrollWindow(wnd, dx, dy, (flags & 1) ? &scroll : nullptr, (flags & 2) ? &clip : nullptr);
                target.drew = target.drew || target.wnd == wnd;
                if (target.wnd != wnd) NoteDrawn(wnd);
                break;
            }
            case OP_VALIDATE:
                if (!gone(wnd)) ::ValidateRgn(wnd, 0);
                break;
            case OP_INVALIDATE: {
                uint8_t hasRect, erase;
                RECT rect;
                if (!r.get(&hasRect) || !r.get(&rect) || !r.get(&erase)) return Ops::MALFORMED;
                if (!gone(wnd)) ::InvalidateRect(wnd, hasRect ? &rect : nullptr, erase);
                break;
            }
            case OP_SCROLLRANGE: {
                int16_t bar, minimum, maximum;
                uint8_t redraw;
                if (!r.get(&bar) || !r.get(&minimum) || !r.get(&maximum) || !r.get(&redraw)) return Ops::MALFORMED;
                if (!gone(wnd)) ::SetScrollRange(wnd, bar, minimum, maximum, redraw);
                break;
            }
            case OP_SCROLLPOS: {
                int16_t bar, position;
                uint8_t redraw;
                if (!r.get(&bar) || !r.get(&position) || !r.get(&redraw)) return Ops::MALFORMED;
                if (!gone(wnd)) ::SetScrollPos(wnd, bar, position, redraw);
                break;
            }
            default:
                return Ops::MALFORMED;
        }
    }
    return r.ok() ? Ops::DONE : Ops::MALFORMED;
}

// Measurements of a caller's font: the metrics and every byte's advance.
void FontInfoReply(Caller& caller, uint16_t index, Writer& out) {
    auto f = caller.fonts.find(index);
    Surface scratch;
    scratch.resize(1, 1);
    const HDC dc = CreateSurfaceDC(&scratch);
    SelectObject(dc, f != caller.fonts.end() ? f->second : GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm{};
    const bool ok = dc && ::GetTextMetrics(dc, &tm);
    out.put<int32_t>(ok ? 1 : 0);
    out.put(tm);
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        out.put(static_cast<int16_t>(LOWORD(::GetTextExtent(dc, &c, 1))));
    }
    DestroyDC(dc);
}

// Executes one call and writes its answer; false when it is malformed. A message that lends
// a block takes over `*fd` (and sets it to -1); the descriptor is otherwise left to the caller.
bool ExecuteCall(Reader& r, Caller& caller, int* fd, Writer& out) {
    uint8_t call;
    if (!r.get(&call)) return false;
    if (call == CALL_FONTINFO) {
        uint16_t index;
        if (!r.get(&index)) return false;
        FontInfoReply(caller, index, out);
        return true;
    }
    HWND wnd;
    if (!r.get(&wnd)) return false;
    const bool found = WindowSurface(wnd) != nullptr;
    switch (call) {
        case CALL_ISWINDOW:
            out.put<int32_t>(found ? 1 : 0);
            return true;
        case CALL_CLIENTRECT: {
            RECT rect{};
            if (found) ::GetClientRect(wnd, &rect);
            out.put<int32_t>(found ? 1 : 0);
            out.put(rect);
            return true;
        }
        case CALL_SCROLLRANGE: {
            int16_t bar;
            if (!r.get(&bar)) return false;
            int minimum = 0, maximum = 0;
            if (found) ::GetScrollRange(wnd, bar, &minimum, &maximum);
            out.put<int32_t>(found ? 1 : 0);
            out.put<int32_t>(minimum);
            out.put<int32_t>(maximum);
            return true;
        }
        case CALL_SETSCROLLPOS: {
            int16_t bar, position;
            uint8_t redraw;
            if (!r.get(&bar) || !r.get(&position) || !r.get(&redraw)) return false;
            const int previous = found ? ::SetScrollPos(wnd, bar, position, redraw) : 0;
            out.put<int32_t>(found ? 1 : 0);
            out.put<int32_t>(previous);
            return true;
        }
        case CALL_SENDMESSAGE: {
            UINT msg;
            WPARAM wParam;
            LPARAM lParam;
            uint32_t blockSize;
            if (!r.get(&msg) || !r.get(&wParam) || !r.get(&lParam) || !r.get(&blockSize)) return false;
            if (!found) {
                out.put<int32_t>(0);
                out.put<int32_t>(0);
                return true;
            }
            // Refused, whatever the numbers: the answer says the message did nothing.
            if (RefusedFromPeer(msg, wParam)) {
                out.put<int32_t>(1);
                out.put<int32_t>(0);
                return true;
            }
            // The lent block becomes a handle of this process's own, for this message only
            // (0 in lParam's low word when it cannot be mapped).
            HGLOBAL loan = 0;
            int loanFd = -1;
            if (*fd >= 0 && blockSize > 0) {
                loanFd = std::exchange(*fd, -1);
                loan = plat::kernel::GlobalAdoptShared(loanFd, blockSize);
                lParam = MAKELONG(loan, HIWORD(static_cast<DWORD>(lParam)));
            }
            const LRESULT result = SendForPeer(wnd, msg, wParam, lParam);
            if (loan) plat::kernel::GlobalEndLoan(loan, loanFd);
            out.put<int32_t>(1);
            out.put<int32_t>(result);
            return true;
        }
        case CALL_SENDTEXT: {
            UINT msg;
            WPARAM wParam;
            uint32_t length;
            if (!r.get(&msg) || !r.get(&wParam) || !r.get(&length)) return false;
            const uint8_t* bytes = r.getBytes(length);
            if (!bytes || !IsTextMessage(msg) || (msg == WM_GETTEXT && length != 0)) return false;
            out.put<int32_t>(found ? 1 : 0);
            if (!found) {
                out.put<int32_t>(0);
                out.put<uint32_t>(0);
                return true;
            }
            if (msg == WM_SETTEXT) {
                // The text as a C string: it ends at its first NUL, as the caller's would.
                const std::string text(reinterpret_cast<const char*>(bytes), length);
                out.put<int32_t>(SendForPeer(wnd, WM_SETTEXT, wParam, PointerToParam(text.c_str())));
                out.put<uint32_t>(0);
                return true;
            }
            // A buffer of the caller's size; what comes back is bounded by it.
            std::vector<char> buffer(wParam ? wParam : 1, '\0');
            const LRESULT result =
                wParam ? SendForPeer(wnd, WM_GETTEXT, wParam, PointerToParam(buffer.data())) : 0;
            buffer.back() = '\0';
            const size_t n = std::strlen(buffer.data());
            out.put<int32_t>(result);
            out.put<uint32_t>(static_cast<uint32_t>(n));
            out.putBytes(buffer.data(), n);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

bool Execute(Incoming& in, int64_t deadline) {
    if (in.closed) {
        ForgetCaller(in.connection);
        CloseConnection(in.socket);
        return true;
    }
    if (Dropped(in.socket)) {
        if (in.fd >= 0) close(in.fd);
        in.fd = -1;
        return true;
    }
    Caller& caller = Callers()[in.connection];
    Reader r(in.bytes.data(), in.bytes.size());
    uint8_t kind = 0;
    uint32_t seq = 0;
    bool ok = r.get(&kind) && r.get(&seq);
    Writer out;
    // The drawing part, [opsStart, opsEnd) of the record, from where a pause left it.
    size_t opsStart = r.position(), opsEnd = in.bytes.size();
    if (ok && kind == REC_CALL) {
        uint32_t opsLength = 0;
        ok = r.get(&opsLength) && r.getBytes(opsLength);
        opsStart = r.position() - opsLength;
        opsEnd = r.position();
    }
    if (ok && (kind == REC_BATCH || kind == REC_CALL)) {
        const size_t from = in.resumeAt ? in.resumeAt : opsStart;
        Reader ops(in.bytes.data() + from, opsEnd - from);
        const Ops done = ExecuteOps(ops, in.socket, caller, deadline);
        if (done == Ops::PAUSED && Callers().count(in.connection)) {
            in.resumeAt = from + ops.position();
            return false;
        }
        ok = done == Ops::DONE;
        if (ok && kind == REC_CALL) ok = ExecuteCall(r, caller, &in.fd, out);
    } else {
        ok = false;
    }
    // A descriptor that no message took.
    if (in.fd >= 0) close(in.fd);
    in.fd = -1;
    // A caller may have gone while its message was handled: its entry is gone then, and its
    // socket may already serve another caller.
    if (!Callers().count(in.connection)) return true;
    if (!ok) DropConnection(in.socket);
    else if (kind == REC_CALL) Reply(in.socket, seq, out);
    return true;
}

}  // namespace plat::remote

bool plat::ServingPeer() { return plat::remote::sServingDepth > 0; }
