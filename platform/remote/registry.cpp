// The session registry: the folder, block claims and finding the owner of a handle.
#include "platform/internal/descriptor2.h"
#include "platform/remote/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plat::remote {

namespace {

// A folder that exists, is no link, belongs to this user and lets nobody else in.
bool CheckFolder(const std::string& path, std::string* error) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = path + " is not a folder";
        return false;
    }
    if (st.st_uid != geteuid()) {
        *error = path + " belongs to another user";
        return false;
    }
    if (st.st_mode & 077) {
        *error = path + " can be entered by other users (its mode must be 0700)";
        return false;
    }
    return true;
}

struct State {
    bool resolved = false;
    std::string folder;
    std::vector<int> claimFds = std::vector<int>(kBlockCount, -1);
};

State& S() {
    static State s;
    return s;
}

std::string ClaimPath(int block) { return Folder() + "/block-" + std::to_string(block); }

// A socket name as the server makes them, "<pid>-<8 hex digits>.sock", of the claim's pid:
// a claim naming any other file is not this registry's and names nothing to remove.
bool OwnSocketName(const std::string& name, pid_t pid) {
    const std::string prefix = std::to_string(pid) + "-";
    if (name.size() != prefix.size() + 13 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 5, 5, ".sock") != 0)
        return false;
    for (size_t i = prefix.size(); i < prefix.size() + 8; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

bool ReadClaim(int fd, pid_t* pid, std::string* socketName) {
    char text[128] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return false;
    long value = 0;
    char name[96] = {};
    if (std::sscanf(text, "%ld %95s", &value, name) != 2 || value <= 0 || value > INT32_MAX) return false;
    *pid = static_cast<pid_t>(value);
    *socketName = name;
    return OwnSocketName(*socketName, *pid);
}

// Opens a claim file without ever waiting (a FIFO put there would block an open) or following
// a link; -1 unless it is a regular file of this user's. *created tells whether it was made.
// When making the file fails, errno says why; for a file that is there but is not taken, it
// is EINVAL.
int OpenClaim(const std::string& path, int flags, bool* created) {
    const int base = flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = -1;
    *created = false;
    if (flags & O_CREAT) {
        fd = open(path.c_str(), base | O_EXCL, 0600);
        *created = fd >= 0;
        if (fd < 0 && errno != EEXIST) return -1;
    }
    if (fd < 0) fd = open(path.c_str(), base & ~O_CREAT);
    if (fd < 0) {
        // A file that is there but cannot be opened is passed over like any other junk.
        errno = EINVAL;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Whether `fd` is still the file at `path`: a claim removed by its ending owner after this
// process opened it must be opened afresh, or two processes would hold the same block.
bool StillAt(int fd, const std::string& path) {
    struct stat held, named;
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Whether a socket's owner is gone: no process has its id, or nobody takes a connection on
// it. A claim that is not locked says nothing about its socket (anyone may write such a file),
// so a socket that still answers is kept whatever the claim says.
bool OwnerGone(pid_t pid, const std::string& path) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    const bool refused = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                         errno == ECONNREFUSED;
    close(fd);
    return refused;
}

// Removes the socket a dead owner left, when it is one and its owner is gone.
void RemoveStaleSocket(pid_t pid, const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid() && OwnerGone(pid, path))
        unlink(path.c_str());
}

}  // namespace

std::string RegistryFolder(const char* runtimeDir, std::string* error) {
    std::string base;
    if (runtimeDir && runtimeDir[0] == '/') {
        base = std::string(runtimeDir) + "/vork";
    } else {
        base = "/tmp/vork-" + std::to_string(geteuid());
    }
    if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = base + ": " + std::strerror(errno);
        return "";
    }
    if (!CheckFolder(base, error)) return "";
    return base;
}

const std::string& Folder() {
    State& s = S();
    if (!s.resolved) {
        s.resolved = true;
        std::string error;
        s.folder = RegistryFolder(std::getenv("XDG_RUNTIME_DIR"), &error);
        if (s.folder.empty())
            rtl::writeToDescriptor2("vork: windows of other processes cannot be reached: " + error + "\n");
    }
    return s.folder;
}

int ClaimBlock(const std::string& socketName, std::string* error) {
    State& s = S();
    if (Folder().empty()) {
        *error = "there is no session folder";
        return -1;
    }
    error->clear();
    // Start at a place that depends on the process, so that processes starting together
    // rarely try the same files.
    const int span = kBlockCount - kFirstBlock;
    const int start = static_cast<int>(getpid() % span);
    for (int i = 0; i < span; ++i) {
        const int block = kFirstBlock + (start + i) % span;
        if (s.claimFds[block] >= 0) continue;
        const std::string path = ClaimPath(block);
        bool created;
        const int fd = OpenClaim(path, O_RDWR | O_CREAT, &created);
        if (fd < 0) {
            if (errno == ENOSPC || errno == EDQUOT || errno == EROFS || errno == EACCES) {
                *error = path + ": " + std::strerror(errno);
                return -1;
            }
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !StillAt(fd, path)) {
            close(fd);
            continue;
        }
        // The previous holder let go of the claim: its socket goes too once its owner is gone.
        pid_t oldPid;
        std::string oldSocket;
        if (ReadClaim(fd, &oldPid, &oldSocket) && oldSocket != socketName)
            RemoveStaleSocket(oldPid, Folder() + "/" + oldSocket);
        const std::string text = std::to_string(getpid()) + " " + socketName + "\n";
        if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
            // A full file system: every further claim would fail the same way, and the file
            // made for this one is not left behind.
            const int saved = errno;
            if (created) unlink(path.c_str());
            close(fd);
            *error = path + ": " + std::strerror(saved);
            return -1;
        }
        s.claimFds[block] = fd;
        return block;
    }
    *error = "every block of window handles in the session is taken";
    return -1;
}

void ReleaseClaims() {
    State& s = S();
    for (int block = 0; block < kBlockCount; ++block) {
        const int fd = s.claimFds[block];
        if (fd < 0) continue;
        // Removed while still locked, so no other process takes the file being removed.
        const std::string path = ClaimPath(block);
        if (StillAt(fd, path)) unlink(path.c_str());
        close(fd);
        s.claimFds[block] = -1;
    }
}

bool IsOwnBlock(int block) {
    return block >= 0 && block < kBlockCount && S().claimFds[block] >= 0;
}

bool FindOwner(HWND wnd, Owner* out) {
    const int block = BlockOf(wnd);
    if (block < kFirstBlock || IsOwnBlock(block) || Folder().empty()) return false;
    bool created;
    const int fd = OpenClaim(ClaimPath(block), O_RDONLY, &created);
    if (fd < 0) return false;
    // A shared lock is granted only when no owner holds the claim.
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
        flock(fd, LOCK_UN);
        close(fd);
        return false;
    }
    pid_t pid;
    std::string socketName;
    const bool ok = ReadClaim(fd, &pid, &socketName) && pid != getpid();
    close(fd);
    if (!ok) return false;
    out->pid = pid;
    out->socketPath = Folder() + "/" + socketName;
    return true;
}

std::vector<Peer> LivePeers() {
    std::vector<Peer> peers;
    if (Folder().empty()) return peers;
    DIR* dir = opendir(Folder().c_str());
    if (!dir) return peers;
    while (const dirent* entry = readdir(dir)) {
        int block = -1;
        char rest = 0;
        if (std::sscanf(entry->d_name, "block-%d%c", &block, &rest) != 1 || block < kFirstBlock ||
            block >= kBlockCount || entry->d_name != "block-" + std::to_string(block))
            continue;
        const HWND handle = static_cast<HWND>(block << kBlockBits);
        Peer peer;
        if (!FindOwner(handle, &peer.owner)) continue;
        bool known = false;
        for (const Peer& p : peers) known = known || p.owner.pid == peer.owner.pid;
        if (known) continue;
        peer.handle = handle;
        peers.push_back(peer);
    }
    closedir(dir);
    return peers;
}

}  // namespace plat::remote
