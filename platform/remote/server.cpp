// The server thread: accepts callers of this user only, reads their records and queues them
// for the main thread, which alone touches windows. The main thread is woken through the
// display back end (and an eventfd for waits outside the message loop).
#include "platform/internal/descriptor2.h"
#include "platform/internal/display_lost.h"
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

// The reading thread stops reading from every caller while this much waits in all (each
// caller also has limits of its own, see server.h), so callers are slowed to the pace of the
// main thread instead of filling memory.
constexpr size_t kQueueLimit = 16u << 20;
constexpr size_t kQueueRecordLimit = 16384;
// How long accepting pauses when a connection cannot be taken (no descriptor left, no memory).
constexpr int kAcceptBackOffMs = 100;

// What the main thread and the server thread share about one connection, from its accept
// until its socket is closed.
struct Connection {
    std::deque<Incoming> queue;     // received, waiting for the main thread
    size_t records = 0, bytes = 0;  // what `queue` holds
    std::deque<std::vector<uint8_t>> replies;  // to be sent as the caller reads
    size_t replyBytes = 0;
    bool dropped = false;
};

struct Server {
    bool started = false;
    bool ok = false;
    pid_t pid = 0;
    std::string socketName, socketPath;
    int listenFd = -1;
    int stopPipe[2] = {-1, -1};
    int notifyFd = -1;  // readable while records wait for the main thread
    int sendFd = -1;    // wakes the server thread when replies were queued
    std::thread thread;
    std::mutex mutex;  // guards what follows
    // The connections with queued records, in the order they are served: one record of the
    // first is taken, and it goes to the back while it has more.
    std::deque<int> ready;
    size_t queuedRecords = 0, queuedBytes = 0;
    std::map<int, Connection> connections;  // by socket
    std::atomic<size_t> pending{0};
    std::atomic<bool> refuseAll{false};
};

Server& S() {
    static Server s;
    return s;
}

size_t Cost(const Incoming& in) { return in.bytes.size() + kRecordCost; }

// With the mutex held: queues a record as its connection's last (or, put back, its first).
void QueueLocked(Incoming in, bool first) {
    Server& s = S();
    Connection& c = s.connections[in.socket];
    if (c.queue.empty()) s.ready.push_back(in.socket);
    ++s.queuedRecords;
    s.queuedBytes += Cost(in);
    ++c.records;
    c.bytes += Cost(in);
    if (first) c.queue.push_front(std::move(in));
    else c.queue.push_back(std::move(in));
    ++s.pending;
}

// Wakes the main thread only when the queue stops being empty: the main thread serves until
// the queue is empty again, and looks at Pending() before it waits.
void Push(Incoming in) {
    Server& s = S();
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        wasEmpty = s.queuedRecords == 0;
        QueueLocked(std::move(in), false);
    }
    if (!wasEmpty) return;
    const uint64_t one = 1;
    if (write(s.notifyFd, &one, sizeof one) < 0) {
        // The counter is already non-zero: the wait will wake anyway.
    }
    ActiveBackend().wake();
}

// With the mutex held: ends a connection; its reader sees the end and queues it.
void DropLocked(int socket, Connection& c) {
    c.dropped = true;
    c.replies.clear();
    c.replyBytes = 0;
    shutdown(socket, SHUT_RDWR);
}

// With the mutex held: sends queued replies until the socket is full.
void SendQueuedLocked(int socket, Connection& c) {
    while (!c.dropped && !c.replies.empty()) {
        const std::vector<uint8_t>& r = c.replies.front();
        const IoResult result = SendRecord(socket, r.data(), r.size(), -1, 0);
        if (result == IoResult::TIMED_OUT) return;
        if (result == IoResult::CLOSED) {
            DropLocked(socket, c);
            return;
        }
        c.replyBytes -= r.size();
        c.replies.pop_front();
    }
}

bool PeerAllowed(int fd, pid_t* pid) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
    *pid = cred.pid;
    return cred.uid == geteuid() && !S().refuseAll.load();
}

// The server thread's own record of its callers.
struct Caller {
    uint32_t number;  // the connection's number
    pid_t pid;        // its process
};
struct Callers {
    std::map<int, Caller> bySocket;
    std::map<pid_t, size_t> perProcess;  // connections each process holds
    uint32_t nextNumber = 1;
    void erase(int socket) {
        auto it = bySocket.find(socket);
        if (it == bySocket.end()) return;
        if (--perProcess[it->second.pid] == 0) perProcess.erase(it->second.pid);
        bySocket.erase(it);
    }
};

// Takes a waiting caller, or refuses it at once when there are enough, or its process holds
// its share; false when no connection could be taken for want of resources, and accepting
// should pause.
bool Accept(Callers& callers) {
    Server& s = S();
    const int c = accept4(s.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0)
        return !(errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM);
    // Another user's process is refused before anything it sends is read, and one over the
    // limits before it is served at all.
    pid_t pid = 0;
    if (!PeerAllowed(c, &pid) || callers.bySocket.size() >= kMaxConnections ||
        callers.perProcess[pid] >= kMaxConnectionsPerProcess) {
        if (callers.perProcess[pid] == 0) callers.perProcess.erase(pid);
        close(c);
        return true;
    }
    callers.bySocket[c] = Caller{callers.nextNumber++, pid};
    ++callers.perProcess[pid];
    std::lock_guard<std::mutex> lock(s.mutex);
    s.connections[c] = Connection{};
    return true;
}

void Run() {
    Server& s = S();
    Callers callers;
    int64_t acceptPausedUntil = 0;
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({s.stopPipe[0], POLLIN, 0});
        fds.push_back({s.sendFd, POLLIN, 0});
        const bool acceptPaused = NowMs() < acceptPausedUntil;
        fds.push_back({acceptPaused ? -1 : s.listenFd, POLLIN, 0});
        bool throttled = false;
        std::vector<int> sockets;  // the callers in the order of their entries in `fds`
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            const bool full = s.queuedBytes > kQueueLimit || s.queuedRecords > kQueueRecordLimit;
            for (const auto& [c, caller] : callers.bySocket) {
                const Connection& conn = s.connections[c];
                const bool paused = full || conn.records >= kMaxQueuedRecords || conn.bytes >= kMaxQueuedBytes;
                throttled = throttled || paused;
                short events = paused ? 0 : POLLIN;
                if (!conn.replies.empty()) events |= POLLOUT;
                // A paused caller with nothing to send to is left out: its hang-up would
                // wake the poll at once, again and again.
                fds.push_back({events ? c : -1, events, 0});
                sockets.push_back(c);
            }
        }
        // A paused reader or acceptor looks again shortly; otherwise only events wake it.
        const int timeout = throttled ? 5 : acceptPaused ? RemainingMs(acceptPausedUntil) + 1 : -1;
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
        if (fds[0].revents) return;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            if (read(s.sendFd, &count, sizeof count) < 0) {
                // Already read by an earlier wake-up.
            }
        }
        if (fds[2].revents & POLLIN) {
            if (!Accept(callers)) acceptPausedUntil = NowMs() + kAcceptBackOffMs;
        }
        for (size_t i = 3; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            const int c = sockets[i - 3];
            if (fds[i].revents & (POLLOUT | POLLHUP | POLLERR)) {
                std::lock_guard<std::mutex> lock(s.mutex);
                SendQueuedLocked(c, s.connections[c]);
            }
            // A paused caller is read again once the main thread has taken its records.
            if (!(fds[i].events & POLLIN)) continue;
            bool closed = false;
            // A few records at a time from each caller, so none of them starves the others.
            for (int n = 0; n < 64; ++n) {
                Incoming in;
                const IoResult r = ReceiveRecord(c, &in.bytes, &in.fd);
                if (r == IoResult::TIMED_OUT) break;
                in.socket = c;
                in.connection = callers.bySocket[c].number;
                if (r == IoResult::CLOSED) {
                    in.bytes.clear();
                    in.closed = true;
                    Push(std::move(in));
                    closed = true;
                    break;
                }
                Push(std::move(in));
                std::lock_guard<std::mutex> lock(s.mutex);
                const Connection& conn = s.connections[c];
                if (conn.records >= kMaxQueuedRecords || conn.bytes >= kMaxQueuedBytes) break;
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
    // The claims go first, so that no process looks for the socket once it is gone.
    ReleaseClaims();
    unlink(s.socketPath.c_str());
    s.ok = false;
}

// The display went away and the process ends at once: its socket and claims go, as at a
// normal end, without waiting for the server's thread.
void ForgetServerFiles() {
    Server& s = S();
    if (!s.ok || s.pid != getpid()) return;
    ReleaseClaims();
    unlink(s.socketPath.c_str());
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
        rtl::writeToDescriptor2("vork: the session folder's path is too long for a socket: " + folder + "\n");
        return false;
    }
    std::memcpy(address.sun_path, s.socketPath.c_str(), s.socketPath.size() + 1);
    s.listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s.listenFd < 0) return false;
    unlink(s.socketPath.c_str());
    if (bind(s.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod(s.socketPath.c_str(), 0600) != 0 || listen(s.listenFd, 64) != 0 ||
        pipe2(s.stopPipe, O_CLOEXEC) != 0) {
        rtl::writeToDescriptor2("vork: cannot serve windows on " + s.socketPath + ": " + std::strerror(errno) + "\n");
        close(s.listenFd);
        s.listenFd = -1;
        return false;
    }
    s.notifyFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    s.sendFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s.notifyFd < 0 || s.sendFd < 0) return false;
    s.thread = std::thread(Run);
    s.ok = true;
    std::atexit(Stop);
    AddPlatformDisplayLostHook(ForgetServerFiles);
    return true;
}

const std::string& ServerSocketName() { return S().socketName; }

bool TakeIncoming(Incoming* out) {
    Server& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    while (!s.ready.empty()) {
        const int socket = s.ready.front();
        s.ready.pop_front();
        auto it = s.connections.find(socket);
        if (it == s.connections.end() || it->second.queue.empty()) continue;
        Connection& c = it->second;
        *out = std::move(c.queue.front());
        c.queue.pop_front();
        if (!c.queue.empty()) s.ready.push_back(socket);
        --s.queuedRecords;
        s.queuedBytes -= Cost(*out);
        --c.records;
        c.bytes -= Cost(*out);
        --s.pending;
        return true;
    }
    return false;
}

void PutBack(Incoming in) {
    Server& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    QueueLocked(std::move(in), true);
}

int IncomingNotifyFd() { return S().ok ? S().notifyFd : -1; }

void SendReply(int socket, const std::vector<uint8_t>& record) {
    Server& s = S();
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.connections.find(socket);
        if (it == s.connections.end()) {
            // A socket this server does not read (the record executor driven on its own).
            SendRecord(socket, record.data(), record.size(), -1, 0);
            return;
        }
        Connection& c = it->second;
        if (c.dropped) return;
        if (c.replies.empty()) {
            const IoResult r = SendRecord(socket, record.data(), record.size(), -1, 0);
            if (r == IoResult::OK) return;
            if (r == IoResult::CLOSED) {
                DropLocked(socket, c);
                return;
            }
        }
        if (c.replies.size() >= kMaxQueuedReplies || c.replyBytes + record.size() > kMaxQueuedReplyBytes) {
            DropLocked(socket, c);
            return;
        }
        c.replies.push_back(record);
        c.replyBytes += record.size();
        queued = true;
    }
    const uint64_t one = 1;
    if (queued && write(s.sendFd, &one, sizeof one) < 0) {
        // The counter is already non-zero: the server thread wakes anyway.
    }
}

void DropConnection(int socket) {
    Server& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.connections.find(socket);
    if (it != s.connections.end()) DropLocked(socket, it->second);
    else shutdown(socket, SHUT_RDWR);
}

bool Dropped(int socket) {
    Server& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.connections.find(socket);
    return it != s.connections.end() && it->second.dropped;
}

void CloseConnection(int socket) {
    Server& s = S();
    {
        // Forgotten before the descriptor can be reused by a new connection.
        std::lock_guard<std::mutex> lock(s.mutex);
        s.connections.erase(socket);
    }
    close(socket);
}

void Serve() {
    Server& s = S();
    if (!s.ok) return;
    uint64_t count;
    if (read(s.notifyFd, &count, sizeof count) < 0) {
        // Nothing was signalled since the last read.
    }
    // Until the queue is empty, or for a slice at most, so that the loop gets to its own
    // input in between; what is left keeps Pending() true. A record that would take longer
    // is paused and goes back as its connection's next.
    const int64_t until = NowMs() + kServeSliceMs;
    Incoming in;
    while (TakeIncoming(&in)) {
        if (!Execute(in, until)) {
            PutBack(std::move(in));
            break;
        }
        if (NowMs() >= until) break;
    }
}

bool Pending() { return S().pending.load() != 0; }

void RefuseAllPeersForTesting(bool refuse) { S().refuseAll = refuse; }

const std::string& SocketPathForTesting() { return S().socketPath; }

}  // namespace plat::remote
