// Connections to the owners of other processes' windows: one link per owner process, with
// the drawing batch waiting to be sent, the windows known to be alive and the fonts defined.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/remote/wire.h"
#include "platform/win16/types.h"

namespace plat::remote {

// How long a caller waits for an owner's answer (an owner that dies is noticed at once).
constexpr int kCallTimeoutMs = 30000;
// The batch is sent once it holds this much, whether or not a context is released.
constexpr size_t kBatchLimit = 64 * 1024;
// Drawing of a released context is held back for batching while the batch is younger and
// smaller than this (see Drawn).
constexpr int kHoldMs = 20;
constexpr size_t kHoldLimit = 16 * 1024;

struct FontInfo {
    TEXTMETRIC metrics{};
    std::array<int16_t, 256> advances{};
};

// What a caller knows of the vertical scroll bar of an owner's window: the range and the
// position as the owner keeps them, after the calls this process made.
struct ScrollBarKnown {
    int minimum = 0, maximum = 0, position = 0;
};

struct Link {
    pid_t pid = 0;
    int fd = -1;
    bool dead = false;
    uint32_t nextSeq = 1;
    Writer batch;
    int64_t heldSince = -1;  // when a released context's drawing was first held (steady ms)
    std::set<HWND> known;                      // windows the owner said are alive
    std::map<std::string, uint16_t> fontIndex; // font description -> index defined with OP_FONT
    std::map<uint16_t, FontInfo> fontInfo;     // measurements the owner gave
    std::map<HWND, ScrollBarKnown> scrollBars; // bars whose position calls go with the drawing
    std::set<uint32_t> waiting;  // calls waiting for their reply (nested waits)
    std::map<uint32_t, std::vector<uint8_t>> stashed;  // replies for outer waits
    int64_t noticesTaken = 0;  // when TakeNotices last looked (steady ms)
};

// The live link to the owner of `wnd` (a dead one is replaced by a new connection); null when
// no other live process owns its block or it cannot be reached.
Link* LinkFor(HWND wnd);
// Takes what the owner sent (notices of windows gone, and replies, kept in `stashed` for the
// call that waits for them) and notices a closed connection; looks at most once a
// millisecond unless `now`.
void TakeNotices(Link& link, bool now = false);
// Sends the pending drawing.
void Flush(Link& link);
// Sends the pending drawing and `call`, and waits for the answer up to `timeoutMs`; false when
// the owner is gone or did not answer in time (the link is given up then). Requests to this
// process are served meanwhile.
bool CallOwner(Link& link, const Writer& call, std::vector<uint8_t>* reply, int fd = -1,
               int timeoutMs = kCallTimeoutMs);

}  // namespace plat::remote
