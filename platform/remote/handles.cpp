// Window handles unique in the user's session, taken from the blocks this process claims.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/internal/descriptor2.h"
#include "platform/remote/registry.h"
#include "platform/remote/remote.h"
#include "platform/remote/server.h"

namespace plat::remote {

namespace {

struct Handles {
    bool tried = false;
    bool ok = false;
    bool fullReported = false;
    std::vector<int> blocks;
    size_t cursor = 0;  // index into the handles of `blocks`, where the search goes on
};

Handles& H() {
    static Handles h;
    return h;
}

HWND HandleAt(const Handles& h, size_t index) {
    const size_t perBlock = size_t{1} << kBlockBits;
    return static_cast<HWND>((h.blocks[index / perBlock] << kBlockBits) + index % perBlock);
}

}  // namespace

HWND NewWindowHandle(bool (*inUse)(HWND)) {
    Handles& h = H();
    if (!h.tried) {
        h.tried = true;
        // The socket comes first: a claim names it, and other processes may look for it as
        // soon as the claim is there.
        if (StartServer()) {
            std::string error;
            const int block = ClaimBlock(ServerSocketName(), &error);
            if (block >= 0) {
                h.blocks.push_back(block);
                h.ok = true;
            } else {
                rtl::writeToDescriptor2("vork: no block of window handles can be claimed, so other processes "
                                        "cannot reach this one's windows: " + error + "\n");
            }
        }
    }
    if (!h.ok) return 0;
    for (;;) {
        const size_t total = h.blocks.size() << kBlockBits;
        // Handles are handed out round the blocks before one is used again, so a stale
        // handle is unlikely to name a new window.
        for (size_t n = 0; n < total; ++n) {
            const size_t index = (h.cursor + n) % total;
            const HWND wnd = HandleAt(h, index);
            if (wnd == 0xFFFF || inUse(wnd)) continue;
            h.cursor = (index + 1) % total;
            return wnd;
        }
        std::string error;
        const int block = ClaimBlock(ServerSocketName(), &error);
        if (block < 0) {
            if (!h.fullReported) rtl::writeToDescriptor2("vork: no further window handles: " + error + "\n");
            h.fullReported = true;
            return 0;
        }
        h.cursor = h.blocks.size() << kBlockBits;
        h.blocks.push_back(block);
    }
}

}  // namespace plat::remote
