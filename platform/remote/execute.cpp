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
#include "platform/remote/records.h"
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
    PutFields(record, GoneNotice{wnd});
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
    // Defines font `index` of the caller; false past the caller's limit.
    auto define = [&](uint16_t index, HFONT font) {
        auto slot = caller.fonts.find(index);
        if (slot == caller.fonts.end() && caller.fonts.size() >= kMaxFonts) {
            DeleteObject(font);
            return false;
        }
        // The context may have the font that is replaced selected.
        target.end();
        if (slot != caller.fonts.end()) {
            DeleteObject(slot->second);
            slot->second = font;
        } else {
            caller.fonts[index] = font;
        }
        return true;
    };
    while (r.ok() && !r.atEnd()) {
        if (!first && NowMs() >= deadline) return Ops::PAUSED;
        first = false;
        uint8_t code;
        if (!r.get(&code)) break;
        switch (code) {
            case OP_STOCK_FONT: {
                StockFontOp op;
                if (!GetFields(r, &op)) return Ops::MALFORMED;
                HFONT font = GetStockObject(op.id);
                if (!font) font = GetStockObject(SYSTEM_FONT);
                if (!define(op.index, font)) return Ops::MALFORMED;
                break;
            }
            case OP_FONT: {
                FontOp op;
                if (!GetFields(r, &op)) return Ops::MALFORMED;
                if (!define(op.index, CreateFontIndirect(&op.logFont))) return Ops::MALFORMED;
                break;
            }
            case OP_TEXT: {
                TextOp op;
                if (!GetFields(r, &op)) return Ops::MALFORMED;
                if (gone(op.wnd)) break;
                const HDC dc = target.on(op.wnd);
                auto f = caller.fonts.find(op.font);
                SelectObject(dc, f != caller.fonts.end() ? f->second : GetStockObject(SYSTEM_FONT));
                SetTextColor(dc, op.textColor);
                SetBkColor(dc, op.bkColor);
                SetBkMode(dc, op.transparent ? TRANSPARENT : OPAQUE);
                ::TextOut(dc, op.x, op.y, reinterpret_cast<const char*>(op.text.data), op.text.length);
                target.drew = true;
                break;
            }
            case OP_FILL: {
                FillOp op;
                if (!GetFields(r, &op)) return Ops::MALFORMED;
                if (gone(op.wnd)) break;
                ::FillRect(target.on(op.wnd), &op.rect, BrushOf(op.color));
                target.drew = true;
                break;
            }
            case OP_INVERT: {
                InvertOp op;
                if (!GetFields(r, &op)) return Ops::MALFORMED;
                if (gone(op.wnd)) break;
                ::InvertRect(target.on(op.wnd), &op.rect);
                target.drew = true;
                break;
            }
            case OP_SCROLL: {
                ScrollOp op;
                if (!GetFields(r, &op)) return Ops::MALFORMED;
                if (gone(op.wnd)) break;
                ::ScrollWindow(op.wnd, op.dx, op.dy, (op.flags & 1) ? &op.scroll : nullptr,
                               (op.flags & 2) ? &op.clip : nullptr);
                target.drew = target.drew || target.wnd == op.wnd;
                if (target.wnd != op.wnd) NoteDrawn(op.wnd);
                break;
            }
            case OP_VALIDATE: {
                ValidateOp op;
                if (!GetFields(r, &op)) return Ops::MALFORMED;
                if (!gone(op.wnd)) ::ValidateRgn(op.wnd, 0);
                break;
            }
            case OP_INVALIDATE: {
                InvalidateOp op;
                if (!GetFields(r, &op)) return Ops::MALFORMED;
                if (!gone(op.wnd)) ::InvalidateRect(op.wnd, op.hasRect ? &op.rect : nullptr, op.erase);
                break;
            }
            case OP_SCROLLRANGE: {
                ScrollRangeOp op;
                if (!GetFields(r, &op)) return Ops::MALFORMED;
                if (!gone(op.wnd)) ::SetScrollRange(op.wnd, op.bar, op.minimum, op.maximum, op.redraw);
                break;
            }
            case OP_SCROLLPOS: {
                ScrollPosOp op;
                if (!GetFields(r, &op)) return Ops::MALFORMED;
                if (!gone(op.wnd)) ::SetScrollPos(op.wnd, op.bar, op.position, op.redraw);
                break;
            }
            default:
                return Ops::MALFORMED;
        }
    }
    return r.ok() ? Ops::DONE : Ops::MALFORMED;
}

// Measurements of a caller's font: the metrics and every byte's advance.
FontInfoReply MeasureFont(Caller& caller, uint16_t index) {
    auto f = caller.fonts.find(index);
    Surface scratch;
    scratch.resize(1, 1);
    const HDC dc = CreateSurfaceDC(&scratch);
    SelectObject(dc, f != caller.fonts.end() ? f->second : GetStockObject(SYSTEM_FONT));
    FontInfoReply reply;
    reply.found = dc && ::GetTextMetrics(dc, &reply.metrics) ? 1 : 0;
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        reply.advances[static_cast<size_t>(b)] = static_cast<int16_t>(LOWORD(::GetTextExtent(dc, &c, 1)));
    }
    DestroyDC(dc);
    return reply;
}

// Reads a call of kind Call and writes its reply, which `answer(call, &reply)` fills; false
// when the call is malformed or `answer` refuses it.
template <class CallKind, class Answer>
bool Answered(Reader& r, Writer& out, Answer&& answer) {
    CallKind call;
    typename CallKind::Reply reply;
    if (!GetFields(r, &call) || !answer(call, reply)) return false;
    PutFields(out, reply);
    return true;
}

// Executes one call and writes its answer; false when it is malformed. A message that lends
// a block takes over `*fd` (and sets it to -1); the descriptor is otherwise left to the caller.
bool ExecuteCall(Reader& r, Caller& caller, int* fd, Writer& out) {
    uint8_t code;
    if (!r.get(&code)) return false;
    auto found = [](HWND wnd) { return WindowSurface(wnd) != nullptr; };
    switch (code) {
        case CALL_FONTINFO:
            return Answered<FontInfoCall>(r, out, [&](const FontInfoCall& c, FontInfoReply& reply) {
                reply = MeasureFont(caller, c.font);
                return true;
            });
        case CALL_ISWINDOW:
            return Answered<IsWindowCall>(r, out, [&](const IsWindowCall& c, FoundReply& reply) {
                reply.found = found(c.wnd);
                return true;
            });
        case CALL_CLIENTRECT:
            return Answered<ClientRectCall>(r, out, [&](const ClientRectCall& c, ClientRectReply& reply) {
                reply.found = found(c.wnd);
                if (reply.found) ::GetClientRect(c.wnd, &reply.rect);
                return true;
            });
        case CALL_SCROLLRANGE:
            return Answered<ScrollRangeCall>(r, out, [&](const ScrollRangeCall& c, ScrollRangeReply& reply) {
                reply.found = found(c.wnd);
                int minimum = 0, maximum = 0;
                if (reply.found) ::GetScrollRange(c.wnd, c.bar, &minimum, &maximum);
                reply.minimum = minimum;
                reply.maximum = maximum;
                return true;
            });
        case CALL_SETSCROLLPOS:
            return Answered<SetScrollPosCall>(r, out, [&](const SetScrollPosCall& c, SetScrollPosReply& reply) {
                reply.found = found(c.wnd);
                reply.previous = reply.found ? ::SetScrollPos(c.wnd, c.bar, c.position, c.redraw) : 0;
                return true;
            });
        case CALL_SENDMESSAGE:
            return Answered<SendMessageCall>(r, out, [&](const SendMessageCall& c, SendMessageReply& reply) {
                reply.found = found(c.wnd);
                // Refused, whatever the numbers: the answer says the message did nothing.
                if (!reply.found || RefusedFromPeer(c.msg, c.wParam)) return true;
                // The lent block becomes a handle of this process's own, for this message only
                // (0 in lParam's low word when it cannot be mapped).
                LPARAM lParam = c.lParam;
                HGLOBAL loan = 0;
                int loanFd = -1;
                if (*fd >= 0 && c.blockSize > 0) {
                    loanFd = std::exchange(*fd, -1);
                    loan = plat::kernel::GlobalAdoptShared(loanFd, c.blockSize);
                    lParam = MAKELONG(loan, HIWORD(static_cast<DWORD>(lParam)));
                }
                reply.result = SendForPeer(c.wnd, c.msg, c.wParam, lParam);
                if (loan) plat::kernel::GlobalEndLoan(loan, loanFd);
                return true;
            });
        case CALL_SENDTEXT: {
            std::vector<char> got;  // outlives the reply that points at it
            return Answered<SendTextCall>(r, out, [&](const SendTextCall& c, SendTextReply& reply) {
                if (!IsTextMessage(c.msg) || (c.msg == WM_GETTEXT && c.text.length != 0)) return false;
                reply.found = found(c.wnd);
                if (!reply.found) return true;
                if (c.msg == WM_SETTEXT) {
                    // The text as a C string: it ends at its first NUL, as the caller's would.
                    const std::string text(reinterpret_cast<const char*>(c.text.data), c.text.length);
                    reply.result = SendForPeer(c.wnd, WM_SETTEXT, c.wParam, PointerToParam(text.c_str()));
                    return true;
                }
                // A buffer of the caller's size; what comes back is bounded by it.
                got.assign(c.wParam ? c.wParam : 1, '\0');
                reply.result = c.wParam ? SendForPeer(c.wnd, WM_GETTEXT, c.wParam, PointerToParam(got.data())) : 0;
                got.back() = '\0';
                reply.text.data = reinterpret_cast<const uint8_t*>(got.data());
                reply.text.length = static_cast<uint32_t>(std::strlen(got.data()));
                return true;
            });
        }
        case CALL_SHOWNWINDOWS: {
            std::vector<ShownWindow> shown;  // outlives the reply that points at it
            return Answered<ShownWindowsCall>(r, out, [&](const ShownWindowsCall& c, ShownWindowsReply& reply) {
                // A class name as RegisterClass takes one: short, and ending at its first NUL.
                if (c.className.length > 255 || c.desktop.length > kMaxDesktopName) return false;
                const std::string name(reinterpret_cast<const char*>(c.className.data), c.className.length);
                const std::string desktop(reinterpret_cast<const char*>(c.desktop.data), c.desktop.length);
                // Windows on another desktop (another X display) are not where the caller's
                // windows are: none are told of.
                plat::PeerWindow found[kMaxShownWindows];
                const int n = desktop == plat::DesktopName() ? plat::OwnShownWindows(name.c_str(), found, kMaxShownWindows) : 0;
                for (int i = 0; i < n; ++i)
                    shown.push_back(ShownWindow{found[i].rect, static_cast<int16_t>(found[i].titleBar)});
                reply.found = 1;
                reply.windows.data = reinterpret_cast<const uint8_t*>(shown.data());
                reply.windows.length = static_cast<uint32_t>(shown.size() * sizeof(ShownWindow));
                return true;
            });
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
