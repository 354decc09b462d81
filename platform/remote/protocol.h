// The records between a window's owner and its callers: their kinds and codes. The fields of
// each kind are declared once, in records.h.
//
// Every record starts with its kind (one byte) and a sequence number (four bytes).
// - BATCH (caller to owner): drawing operations, executed in order.
// - CALL (caller to owner): the length (four bytes) of the drawing operations still pending,
//   those operations, then one call whose answer comes back as a REPLY with the same sequence
//   number. A SEND_MESSAGE call may carry the descriptor of a shared memory block (see
//   SendMessage in remote.h).
// - GONE (owner to caller, unasked): a window that a drawing operation named no longer exists.
#pragma once

#include <cstdint>

#include "platform/remote/wire.h"
#include "platform/win16/constants.h"
#include "platform/win16/types.h"

namespace plat::remote {

enum RecordKind : uint8_t { REC_BATCH = 1, REC_CALL = 2, REC_REPLY = 11, REC_GONE = 12 };

enum Op : uint8_t {
    OP_FONT = 1,
    OP_TEXT = 2,
    OP_FILL = 3,
    OP_INVERT = 4,
    OP_SCROLL = 5,
    OP_VALIDATE = 6,
    OP_INVALIDATE = 7,
    OP_SCROLLRANGE = 8,
    OP_SCROLLPOS = 9,
    OP_STOCK_FONT = 10,
};

enum Call : uint8_t {
    CALL_ISWINDOW = 1,
    CALL_CLIENTRECT = 2,
    CALL_SCROLLRANGE = 3,
    CALL_SETSCROLLPOS = 4,
    CALL_SENDMESSAGE = 5,
    CALL_FONTINFO = 6,
    CALL_SENDTEXT = 7,
    CALL_SHOWNWINDOWS = 8,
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
