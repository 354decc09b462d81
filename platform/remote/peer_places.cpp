// Asking the other live processes of the session for their shown windows of a class: one
// call each, with a short time-out, so a process that is busy with a command (and serves no
// calls until it waits again) holds the asker up only briefly.
#include <algorithm>
#include <cstring>

#include "platform/remote/client.h"
#include "platform/remote/records.h"
#include "platform/remote/registry.h"
#include "platform/remote/remote.h"
#include "platform/win16/user.h"

namespace plat::remote {

namespace {

// How long one process may take to answer, and all of them together.
constexpr int kPeerTimeoutMs = 250;
constexpr int kAllPeersMs = 600;
// The most processes asked.
constexpr size_t kMaxPeersAsked = 32;

}  // namespace

int PeerWindows(const char* className, const std::string& desktop, plat::PeerWindow* out, int max) {
    const size_t nameLength = className ? std::strlen(className) : 0;
    if (!out || max <= 0 || nameLength == 0 || nameLength > 255 || desktop.size() > kMaxDesktopName) return 0;
    const int64_t deadline = NowMs() + kAllPeersMs;
    int n = 0;
    std::vector<Peer> peers = LivePeers();
    if (peers.size() > kMaxPeersAsked) peers.resize(kMaxPeersAsked);
    for (const Peer& peer : peers) {
        const int left = RemainingMs(deadline);
        if (left == 0 || n >= max) break;
        Link* link = LinkFor(peer.handle);
        if (!link) continue;
        Writer call;
        Put(call, ShownWindowsCall{{reinterpret_cast<const uint8_t*>(className), static_cast<uint16_t>(nameLength)},
                                   {reinterpret_cast<const uint8_t*>(desktop.data()), static_cast<uint16_t>(desktop.size())}});
        std::vector<uint8_t> bytes;
        if (!CallOwner(*link, call, &bytes, -1, std::min(left, kPeerTimeoutMs))) continue;
        Reader r(bytes.data(), bytes.size());
        ShownWindowsReply reply;
        if (!GetFields(r, &reply) || !reply.found || reply.windows.length % sizeof(ShownWindow) != 0) continue;
        const size_t count = std::min<size_t>(reply.windows.length / sizeof(ShownWindow), kMaxShownWindows);
        for (size_t i = 0; i < count && n < max; ++i) {
            ShownWindow shown;
            std::memcpy(&shown, reply.windows.data + i * sizeof(ShownWindow), sizeof shown);
            if (shown.rect.right <= shown.rect.left || shown.rect.bottom <= shown.rect.top) continue;
            out[n].rect = shown.rect;
            out[n].titleBar = std::clamp<int>(shown.titleBar, 0, 200);
            ++n;
        }
    }
    return n;
}

}  // namespace plat::remote
