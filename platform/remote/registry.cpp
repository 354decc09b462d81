// The session registry: the folder, block claims and finding the owner of a handle.
#include "platform/remote/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// A socket name as this registry writes them: no path separators, no leading dot.
bool PlainName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos && name.size() < 64;
}

bool ReadClaim(int fd, pid_t* pid, std::string* socketName) {
    char text[128] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return false;
    long value = 0;
    char name[96] = {};
    if (std::sscanf(text, "%ld %95s", &value, name) != 2 || value <= 0) return false;
    *pid = static_cast<pid_t>(value);
    *socketName = name;
    return PlainName(*socketName);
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
            std::fprintf(stderr, "vork: windows of other processes cannot be reached: %s\n", error.c_str());
    }
    return s.folder;
}

int ClaimBlock(const std::string& socketName) {
    State& s = S();
    if (Folder().empty()) return -1;
    // Start at a place that depends on the process, so that processes starting together
    // rarely try the same files.
    const int span = kBlockCount - kFirstBlock;
    const int start = static_cast<int>(getpid() % span);
    for (int i = 0; i < span; ++i) {
        const int block = kFirstBlock + (start + i) % span;
        if (s.claimFds[block] >= 0) continue;
        const int fd = open(ClaimPath(block).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            continue;
        }
        // The previous holder is gone: its socket goes too.
        pid_t oldPid;
        std::string oldSocket;
        if (ReadClaim(fd, &oldPid, &oldSocket) && oldSocket != socketName)
            unlink((Folder() + "/" + oldSocket).c_str());
        const std::string text = std::to_string(getpid()) + " " + socketName + "\n";
        if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
            close(fd);
            continue;
        }
        s.claimFds[block] = fd;
        return block;
    }
    return -1;
}

bool IsOwnBlock(int block) {
    return block >= 0 && block < kBlockCount && S().claimFds[block] >= 0;
}

bool FindOwner(HWND wnd, Owner* out) {
    const int block = BlockOf(wnd);
    if (block < kFirstBlock || IsOwnBlock(block) || Folder().empty()) return false;
    const int fd = open(ClaimPath(block).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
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

}  // namespace plat::remote
