// The session registry: a folder of this user's (`$XDG_RUNTIME_DIR/vork/`, or `/tmp/vork-<uid>/`
// when XDG_RUNTIME_DIR is not set) in which every process that creates windows claims blocks
// of window handle numbers and names the socket it serves its windows on.
//
// A claim is the file "block-<n>", held locked (flock) by its owner for as long as it lives
// and holding "<pid> <socket name>". A block whose file nobody holds locked is free: the
// claims of dead processes are reclaimed without any clean-up, and their sockets are removed
// by whoever claims the block next, when their owner is gone (no process has its id, or the
// socket refuses a connection): a claim file alone never gets a live socket removed. A process
// that ends normally removes its own claims and socket.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/win16/types.h"

namespace plat::remote {

// Handles come in blocks of 128; block n holds n * 128 up to n * 128 + 127. Blocks 0 and 1
// (handles below 0x100) are never used, so 510 processes fit in one session.
constexpr int kBlockBits = 7;
constexpr int kFirstBlock = 0x100 >> kBlockBits;
constexpr int kBlockCount = 0x10000 >> kBlockBits;
inline int BlockOf(HWND wnd) { return wnd >> kBlockBits; }

// The registry folder for a value of XDG_RUNTIME_DIR (null or empty: unset), created when
// missing. Empty, with the reason in *error, when the folder is not a directory of this user's
// that only this user can enter.
std::string RegistryFolder(const char* runtimeDir, std::string* error);

// The folder this process uses; empty when the registry cannot be used.
const std::string& Folder();

// Claims a free block for this process; -1 when none is left, the folder's file system
// takes no claim, or there is no registry, with the reason in *error. `socketName` is written
// into the claim. Files in the folder that are not claims as this registry makes them (not a
// regular file of this user's, or naming a socket of another form) are passed over.
int ClaimBlock(const std::string& socketName, std::string* error);
// Removes this process's claims (when it ends normally); called by the process that claimed.
void ReleaseClaims();
bool IsOwnBlock(int block);

struct Owner {
    pid_t pid = 0;
    std::string socketPath;
};
// The live process that holds the block of `wnd` (not this one); false when there is none.
bool FindOwner(HWND wnd, Owner* out);

// The other live processes that hold claims: each once, with a handle of one of its blocks
// (the block's first), in no particular order.
struct Peer {
    Owner owner;
    HWND handle = 0;
};
std::vector<Peer> LivePeers();

}  // namespace plat::remote
