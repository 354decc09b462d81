// The fields of every record kind between a window's owner and its callers, declared once:
// each kind is a struct whose Fields() lists its members in their order on the wire. The
// writers (gdi/remote_dc.cpp, remote/user_calls.cpp, the owner's replies) and the readers
// (remote/execute.cpp, the callers' replies) all go through Put and Get below, so a field
// added to a kind is written and read alike, or by neither.
//
// A field is any trivially copyable value, in the machine's own byte order, or Bytes: a length
// (16 or 32 bits) and that many bytes. A drawing operation and a call start with their code
// (one byte, protocol.h); a reply has no code: it answers the call of its sequence number.
#pragma once

#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "platform/remote/protocol.h"
#include "platform/remote/wire.h"
#include "platform/win16/types.h"

namespace plat::remote {

// Bytes with their length before them. Written from `data`; read as a view into the record.
template <class Length>
struct Bytes {
    const uint8_t* data = nullptr;
    Length length = 0;
};
using Bytes16 = Bytes<uint16_t>;
using Bytes32 = Bytes<uint32_t>;

// ---- Drawing operations (in REC_BATCH, and before the call of a REC_CALL) --------------------

struct StockFontOp {  // defines font `index` as a stock font
    static constexpr uint8_t kCode = OP_STOCK_FONT;
    uint16_t index = 0;
    int16_t id = 0;
    static constexpr auto Fields() { return std::tuple{&StockFontOp::index, &StockFontOp::id}; }
};
struct FontOp {  // defines font `index` by its description
    static constexpr uint8_t kCode = OP_FONT;
    uint16_t index = 0;
    LOGFONT logFont{};
    static constexpr auto Fields() { return std::tuple{&FontOp::index, &FontOp::logFont}; }
};
struct TextOp {
    static constexpr uint8_t kCode = OP_TEXT;
    HWND wnd = 0;
    int16_t x = 0, y = 0;
    uint16_t font = 0;  // an index defined before; another draws with SYSTEM_FONT
    uint32_t textColor = 0, bkColor = 0;
    uint8_t transparent = 0;
    Bytes16 text;
    static constexpr auto Fields() {
        return std::tuple{&TextOp::wnd,     &TextOp::x,       &TextOp::y,           &TextOp::font,
                          &TextOp::textColor, &TextOp::bkColor, &TextOp::transparent, &TextOp::text};
    }
};
struct FillOp {
    static constexpr uint8_t kCode = OP_FILL;
    HWND wnd = 0;
    RECT rect{};
    uint32_t color = 0;
    static constexpr auto Fields() { return std::tuple{&FillOp::wnd, &FillOp::rect, &FillOp::color}; }
};
struct InvertOp {
    static constexpr uint8_t kCode = OP_INVERT;
    HWND wnd = 0;
    RECT rect{};
    static constexpr auto Fields() { return std::tuple{&InvertOp::wnd, &InvertOp::rect}; }
};
struct ScrollOp {
    static constexpr uint8_t kCode = OP_SCROLL;
    HWND wnd = 0;
    int16_t dx = 0, dy = 0;
    uint8_t flags = 0;  // 1: `scroll` is given, 2: `clip` is given
    RECT scroll{}, clip{};
    static constexpr auto Fields() {
        return std::tuple{&ScrollOp::wnd, &ScrollOp::dx, &ScrollOp::dy, &ScrollOp::flags, &ScrollOp::scroll,
                          &ScrollOp::clip};
    }
};
struct ValidateOp {  // the whole client
    static constexpr uint8_t kCode = OP_VALIDATE;
    HWND wnd = 0;
    static constexpr auto Fields() { return std::tuple{&ValidateOp::wnd}; }
};
struct InvalidateOp {
    static constexpr uint8_t kCode = OP_INVALIDATE;
    HWND wnd = 0;
    uint8_t hasRect = 0;
    RECT rect{};
    uint8_t erase = 0;
    static constexpr auto Fields() {
        return std::tuple{&InvalidateOp::wnd, &InvalidateOp::hasRect, &InvalidateOp::rect, &InvalidateOp::erase};
    }
};
struct ScrollRangeOp {
    static constexpr uint8_t kCode = OP_SCROLLRANGE;
    HWND wnd = 0;
    int16_t bar = 0, minimum = 0, maximum = 0;
    uint8_t redraw = 0;
    static constexpr auto Fields() {
        return std::tuple{&ScrollRangeOp::wnd, &ScrollRangeOp::bar, &ScrollRangeOp::minimum, &ScrollRangeOp::maximum,
                          &ScrollRangeOp::redraw};
    }
};
struct ScrollPosOp {
    static constexpr uint8_t kCode = OP_SCROLLPOS;
    HWND wnd = 0;
    int16_t bar = 0, position = 0;
    uint8_t redraw = 0;
    static constexpr auto Fields() {
        return std::tuple{&ScrollPosOp::wnd, &ScrollPosOp::bar, &ScrollPosOp::position, &ScrollPosOp::redraw};
    }
};

using OpKinds = std::tuple<StockFontOp, FontOp, TextOp, FillOp, InvertOp, ScrollOp, ValidateOp, InvalidateOp,
                           ScrollRangeOp, ScrollPosOp>;

// ---- Calls (the last part of a REC_CALL) and their replies (REC_REPLY) ------------------------
// Every reply but FontInfo's begins with `found`: whether the window named is there.

struct FoundReply {
    int32_t found = 0;
    static constexpr auto Fields() { return std::tuple{&FoundReply::found}; }
};
struct IsWindowCall {
    static constexpr uint8_t kCode = CALL_ISWINDOW;
    using Reply = FoundReply;
    HWND wnd = 0;
    static constexpr auto Fields() { return std::tuple{&IsWindowCall::wnd}; }
};
struct ClientRectReply {
    int32_t found = 0;
    RECT rect{};
    static constexpr auto Fields() { return std::tuple{&ClientRectReply::found, &ClientRectReply::rect}; }
};
struct ClientRectCall {
    static constexpr uint8_t kCode = CALL_CLIENTRECT;
    using Reply = ClientRectReply;
    HWND wnd = 0;
    static constexpr auto Fields() { return std::tuple{&ClientRectCall::wnd}; }
};
struct ScrollRangeReply {
    int32_t found = 0, minimum = 0, maximum = 0;
    static constexpr auto Fields() {
        return std::tuple{&ScrollRangeReply::found, &ScrollRangeReply::minimum, &ScrollRangeReply::maximum};
    }
};
struct ScrollRangeCall {
    static constexpr uint8_t kCode = CALL_SCROLLRANGE;
    using Reply = ScrollRangeReply;
    HWND wnd = 0;
    int16_t bar = 0;
    static constexpr auto Fields() { return std::tuple{&ScrollRangeCall::wnd, &ScrollRangeCall::bar}; }
};
struct SetScrollPosReply {
    int32_t found = 0, previous = 0;
    static constexpr auto Fields() { return std::tuple{&SetScrollPosReply::found, &SetScrollPosReply::previous}; }
};
struct SetScrollPosCall {
    static constexpr uint8_t kCode = CALL_SETSCROLLPOS;
    using Reply = SetScrollPosReply;
    HWND wnd = 0;
    int16_t bar = 0, position = 0;
    uint8_t redraw = 0;
    static constexpr auto Fields() {
        return std::tuple{&SetScrollPosCall::wnd, &SetScrollPosCall::bar, &SetScrollPosCall::position,
                          &SetScrollPosCall::redraw};
    }
};
struct SendMessageReply {
    int32_t found = 0, result = 0;
    static constexpr auto Fields() { return std::tuple{&SendMessageReply::found, &SendMessageReply::result}; }
};
// A message with plain numbers; a shared memory block of `blockSize` bytes may come with the
// record as a descriptor (remote.h, SendMessage).
struct SendMessageCall {
    static constexpr uint8_t kCode = CALL_SENDMESSAGE;
    using Reply = SendMessageReply;
    HWND wnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint32_t blockSize = 0;  // 0: no block
    static constexpr auto Fields() {
        return std::tuple{&SendMessageCall::wnd, &SendMessageCall::msg, &SendMessageCall::wParam,
                          &SendMessageCall::lParam, &SendMessageCall::blockSize};
    }
};
struct FontInfoReply {
    int32_t found = 0;  // whether the font could be measured
    TEXTMETRIC metrics{};
    std::array<int16_t, 256> advances{};  // every byte's advance
    static constexpr auto Fields() {
        return std::tuple{&FontInfoReply::found, &FontInfoReply::metrics, &FontInfoReply::advances};
    }
};
struct FontInfoCall {  // the measurements of a font the caller defined
    static constexpr uint8_t kCode = CALL_FONTINFO;
    using Reply = FontInfoReply;
    uint16_t font = 0;
    static constexpr auto Fields() { return std::tuple{&FontInfoCall::font}; }
};
struct SendTextReply {
    int32_t found = 0, result = 0;
    Bytes32 text;  // the text got (WM_GETTEXT), without its terminator
    static constexpr auto Fields() { return std::tuple{&SendTextReply::found, &SendTextReply::result, &SendTextReply::text}; }
};
// WM_SETTEXT with the text to set, or WM_GETTEXT (no text; wParam is the caller's buffer size).
struct SendTextCall {
    static constexpr uint8_t kCode = CALL_SENDTEXT;
    using Reply = SendTextReply;
    HWND wnd = 0;
    UINT msg = 0;
    WPARAM wParam = 0;
    Bytes32 text;
    static constexpr auto Fields() {
        return std::tuple{&SendTextCall::wnd, &SendTextCall::msg, &SendTextCall::wParam, &SendTextCall::text};
    }
};

// One window in a ShownWindowsReply.
struct ShownWindow {
    RECT rect{};
    int16_t titleBar = 0;
};
struct ShownWindowsReply {
    int32_t found = 0;  // always 1: the call names no window
    Bytes32 windows;    // ShownWindow records, one after another
    static constexpr auto Fields() { return std::tuple{&ShownWindowsReply::found, &ShownWindowsReply::windows}; }
};
// The owner's shown, restored top-level windows of a class on the caller's desktop
// (plat::PeerWindows): none when the owner's windows lie on another.
struct ShownWindowsCall {
    static constexpr uint8_t kCode = CALL_SHOWNWINDOWS;
    using Reply = ShownWindowsReply;
    Bytes16 className;
    Bytes16 desktop;  // the caller's desktop name, as the display spells it
    static constexpr auto Fields() { return std::tuple{&ShownWindowsCall::className, &ShownWindowsCall::desktop}; }
};
// The longest desktop name a call carries (an X display name is far shorter).
constexpr size_t kMaxDesktopName = 255;
// The most windows an owner tells of in one reply.
constexpr int kMaxShownWindows = 16;

using CallKinds = std::tuple<IsWindowCall, ClientRectCall, ScrollRangeCall, SetScrollPosCall, SendMessageCall,
                             FontInfoCall, SendTextCall, ShownWindowsCall>;

// ---- Notices ------------------------------------------------------------------------------------

struct GoneNotice {  // REC_GONE: a window that a drawing operation named no longer exists
    HWND wnd = 0;
    static constexpr auto Fields() { return std::tuple{&GoneNotice::wnd}; }
};

// ---- Writing and reading ------------------------------------------------------------------------

namespace field {
template <class T>
void Put(Writer& w, const T& value) {
    w.put(value);
}
template <class L>
void Put(Writer& w, const Bytes<L>& bytes) {
    w.put(bytes.length);
    w.putBytes(bytes.data, bytes.length);
}
template <class T>
bool Get(Reader& r, T* value) {
    return r.get(value);
}
template <class L>
bool Get(Reader& r, Bytes<L>* bytes) {
    if (!r.get(&bytes->length)) return false;
    bytes->data = r.getBytes(bytes->length);
    return bytes->data != nullptr;
}
}  // namespace field

// The fields of `record`, in order.
template <class Record>
void PutFields(Writer& w, const Record& record) {
    std::apply([&](auto... member) { (field::Put(w, record.*member), ...); }, Record::Fields());
}
// Reads the fields of a record; false when the record ends before them (then nothing more can
// be read: see Reader).
template <class Record>
bool GetFields(Reader& r, Record* record) {
    return std::apply([&](auto... member) { return (field::Get(r, &(record->*member)) && ...); }, Record::Fields());
}
// An operation or a call: its code, then its fields.
template <class Record>
void Put(Writer& w, const Record& record) {
    w.put<uint8_t>(Record::kCode);
    PutFields(w, record);
}

// Every kind in a list has a code of its own.
template <class Kinds, size_t... I>
constexpr bool CodesDistinct(std::index_sequence<I...>) {
    constexpr uint8_t codes[] = {std::tuple_element_t<I, Kinds>::kCode...};
    for (size_t a = 0; a < sizeof...(I); ++a)
        for (size_t b = a + 1; b < sizeof...(I); ++b)
            if (codes[a] == codes[b]) return false;
    return true;
}
static_assert(CodesDistinct<OpKinds>(std::make_index_sequence<std::tuple_size_v<OpKinds>>()));
static_assert(CodesDistinct<CallKinds>(std::make_index_sequence<std::tuple_size_v<CallKinds>>()));

}  // namespace plat::remote
