// What the records between a window's owner and its callers hold.
//
// Every record starts with its kind (one byte) and a sequence number (four bytes).
// - BATCH (caller to owner): drawing operations, executed in order.
// - CALL (caller to owner): drawing operations still pending, then one call whose answer comes
//   back as a REPLY with the same sequence number. A SEND_MESSAGE call may carry the
//   descriptor of a shared memory block (see SendMessage in remote.h).
// - GONE (owner to caller, unasked): a window that a drawing operation named no longer exists.
// Operations and calls are an opcode byte followed by their fields; a RECT is its four i16
// fields (left, top, right, bottom) as the record holds them.
#pragma once

#include <cstdint>

#include "platform/remote/wire.h"
#include "platform/win16/constants.h"
#include "platform/win16/types.h"

namespace plat::remote {

enum RecordKind : uint8_t { REC_BATCH = 1, REC_CALL = 2, REC_REPLY = 11, REC_GONE = 12 };

enum Op : uint8_t {
    // index u16, stock u8; then the stock id i16, or a LOGFONT
    OP_FONT = 1,
    // hwnd u16, x i16, y i16, font u16, text colour u32, background u32, mode u8, length u16, bytes
    OP_TEXT = 2,
    OP_FILL = 3,        // hwnd u16, RECT, colour u32
    OP_INVERT = 4,      // hwnd u16, RECT
    OP_SCROLL = 5,      // hwnd u16, dx i16, dy i16, flags u8 (1 scroll rect, 2 clip rect), RECT, RECT
    OP_VALIDATE = 6,    // hwnd u16 (the whole client)
    OP_INVALIDATE = 7,  // hwnd u16, has rect u8, RECT, erase u8
    OP_SCROLLRANGE = 8, // hwnd u16, bar i16, minimum i16, maximum i16, redraw u8
};

enum Call : uint8_t {
    CALL_ISWINDOW = 1,      // hwnd -> i32 result
    CALL_CLIENTRECT = 2,    // hwnd -> i32 found, RECT
    CALL_SCROLLRANGE = 3,   // hwnd, bar i16 -> i32 found, i32 minimum, i32 maximum
    CALL_SETSCROLLPOS = 4,  // hwnd, bar i16, position i16, redraw u8 -> i32 found, i32 previous
    // hwnd, message u16, wParam u16, lParam i32, block size u32 (0: no block) -> i32 found, i32 result
    CALL_SENDMESSAGE = 5,
    CALL_FONTINFO = 6,      // font u16 -> TEXTMETRIC, 256 advances i16
    // hwnd, message u16 (WM_SETTEXT or WM_GETTEXT), wParam u16, length u32, bytes (the text to
    // set; none for WM_GETTEXT, whose wParam is the caller's buffer size)
    //   -> i32 found, i32 result, length u32, bytes (the text got, without its terminator)
    CALL_SENDTEXT = 7,
};

// Messages whose lParam points at data. WM_SETTEXT and WM_GETTEXT cross processes with their
// text copied in the records (CALL_SENDTEXT); the others are refused between processes, and
// no pointer or pointer token is ever sent as a number.
inline bool IsTextMessage(UINT msg) { return msg == WM_SETTEXT || msg == WM_GETTEXT; }
inline bool CarriesPointer(UINT msg) {
    return IsTextMessage(msg) || msg == WM_CREATE || msg == WM_NCCREATE || msg == WM_GETMINMAXINFO;
}

// A record's kind and sequence number, which it starts with.
inline void BeginRecord(Writer& w, RecordKind kind, uint32_t seq) {
    w.put<uint8_t>(kind);
    w.put<uint32_t>(seq);
}

}  // namespace plat::remote
