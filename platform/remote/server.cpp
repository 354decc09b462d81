// The server thread: accepts callers of this user only, reads their records and queues them
// for the main thread, which alone touches windows. The main thread is woken through the
// display back end (and an eventfd for waits outside the message loop).
#include "platform/remote/server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "platform/display/backend.h"
#include "platform/remote/registry.h"
#include "platform/remote/remote.h"
#include "platform/remote/wire.h"

namespace plat::remote {

namespace {

// The reading thread stops reading while this many bytes wait, so a fast caller is slowed to
// the pace of the main thread instead of filling memory.
constexpr size_t kQueueLimit = 16u << 20;

struct Server {
    bool started = false;
    bool ok = false;
    pid_t pid = 0;
    std::string socketName, socketPath;
    int listenFd = -1;
    int stopPipe[2] = {-1, -1};
    int notifyFd = -1;
    std::thread thread;
    std::mutex mutex;  // guards `queue` and `queuedBytes`
    std::deque<Incoming> queue;
    size_t queuedBytes = 0;
    std::atomic<size_t> pending{0};
    std::atomic<bool> refuseAll{false};
};

Server& S() {
    static Server s;
    return s;
}

// Wakes the main thread only when the queue stops being empty: the main thread serves until
// the queue is empty again, and looks at Pending() before it waits.
void Push(Incoming in) {
    Server& s = S();
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        wasEmpty = s.queue.empty();
        s.queuedBytes += in.bytes.size();
        s.queue.push_back(std::move(in));
        ++s.pending;
    }
    if (!wasEmpty) return;
    const uint64_t one = 1;
    if (write(s.notifyFd, &one, sizeof one) < 0) {
        // The counter is already non-zero: the wait will wake anyway.
    }
    ActiveBackend().wake();
}

bool PeerAllowed(int fd) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
    return cred.uid == geteuid() && !S().refuseAll.load();
}

void Run() {
    Server& s = S();
    std::map<int, uint32_t> callers;  // socket -> connection number
    uint32_t nextNumber = 1;
    for (;;) {
        size_t queued;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            queued = s.queuedBytes;
        }
        const bool throttled = queued > kQueueLimit;
        std::vector<pollfd> fds;
        fds.push_back({s.stopPipe[0], POLLIN, 0});
        fds.push_back({s.listenFd, POLLIN, 0});
        for (const auto& [c, number] : callers) fds.push_back({c, static_cast<short>(throttled ? 0 : POLLIN), 0});
        if (poll(fds.data(), fds.size(), throttled ? 5 : -1) < 0 && errno != EINTR) return;
        if (fds[0].revents) return;
        if (fds[1].revents & POLLIN) {
            const int c = accept4(s.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c >= 0) {
                // Another user's process is refused before anything it sends is read.
                if (PeerAllowed(c)) callers[c] = nextNumber++;
                else close(c);
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            const int c = fds[i].fd;
            bool closed = false;
            // A few records at a time from each caller, so none of them starves the others.
            for (int n = 0; n < 64; ++n) {
                Incoming in;
                const IoResult r = ReceiveRecord(c, &in.bytes, &in.fd);
                if (r == IoResult::TIMED_OUT) break;
                in.socket = c;
                in.connection = callers[c];
                if (r == IoResult::CLOSED) {
                    in.bytes.clear();
                    in.closed = true;
                    Push(std::move(in));
                    closed = true;
                    break;
                }
                Push(std::move(in));
            }
            if (closed) callers.erase(c);
        }
    }
}

void Stop() {
    Server& s = S();
    if (!s.ok || s.pid != getpid()) return;  // a forked child has no thread to stop
    const char byte = 1;
    if (write(s.stopPipe[1], &byte, 1) == 1 && s.thread.joinable()) s.thread.join();
    else if (s.thread.joinable()) s.thread.detach();
    unlink(s.socketPath.c_str());
    s.ok = false;
}

std::string NewSocketName() {
    std::random_device random;
    char name[64];
    std::snprintf(name, sizeof name, "%ld-%08x.sock", static_cast<long>(getpid()), random());
    return name;
}

}  // namespace

bool StartServer() {
    Server& s = S();
    if (s.started) return s.ok;
    s.started = true;
    const std::string& folder = Folder();
    if (folder.empty()) return false;
    s.pid = getpid();
    s.socketName = NewSocketName();
    s.socketPath = folder + "/" + s.socketName;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (s.socketPath.size() >= sizeof address.sun_path) {
        std::fprintf(stderr, "vork: the session folder's path is too long for a socket: %s\n", folder.c_str());
        return false;
    }
    std::memcpy(address.sun_path, s.socketPath.c_str(), s.socketPath.size() + 1);
    s.listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s.listenFd < 0) return false;
    unlink(s.socketPath.c_str());
    if (bind(s.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod(s.socketPath.c_str(), 0600) != 0 || listen(s.listenFd, 64) != 0 ||
        pipe2(s.stopPipe, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "vork: cannot serve windows on %s: %s\n", s.socketPath.c_str(), std::strerror(errno));
        close(s.listenFd);
        s.listenFd = -1;
        return false;
    }
    s.notifyFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s.notifyFd < 0) return false;
    s.thread = std::thread(Run);
    s.ok = true;
    std::atexit(Stop);
    return true;
}

const std::string& ServerSocketName() { return S().socketName; }

bool TakeIncoming(Incoming* out) {
    Server& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.queue.empty()) return false;
    *out = std::move(s.queue.front());
    s.queue.pop_front();
    s.queuedBytes -= out->bytes.size();
    --s.pending;
    return true;
}

int IncomingNotifyFd() { return S().ok ? S().notifyFd : -1; }

void DropConnection(int socket) { shutdown(socket, SHUT_RDWR); }

void CloseConnection(int socket) { close(socket); }

void Serve() {
    Server& s = S();
    if (!s.ok) return;
    uint64_t count;
    if (read(s.notifyFd, &count, sizeof count) < 0) {
        // Nothing was signalled since the last read.
    }
    // Until the queue is empty, or for a while at most, so that the loop gets to its own
    // messages in between; what is left keeps Pending() true.
    const int64_t until = NowMs() + 20;
    Incoming in;
    while (TakeIncoming(&in)) {
        Execute(in);
        if (NowMs() >= until) break;
    }
}

bool Pending() { return S().pending.load() != 0; }

void RefuseAllPeersForTesting(bool refuse) { S().refuseAll = refuse; }

const std::string& SocketPathForTesting() { return S().socketPath; }

}  // namespace plat::remote
