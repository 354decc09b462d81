// Links to owners: connecting through the registry, checking who answers, batching drawing,
// and calls that wait for the answer while this process's own requests are served.
#include "platform/remote/client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <memory>

#include "platform/internal/bridge.h"
#include "platform/remote/protocol.h"
#include "platform/remote/records.h"
#include "platform/remote/registry.h"
#include "platform/remote/remote.h"
#include "platform/remote/server.h"
#include "platform/rtl.h"

namespace plat::remote {

namespace {

struct Links {
    std::deque<std::unique_ptr<Link>> all;  // never freed: a wait may still hold one
    std::array<Link*, kBlockCount> byBlock{};
};

Links& L() {
    static Links links;
    return links;
}

void ServeWhileBlocked() { Serve(); }

// Connects to an owner's socket and makes sure it is a process of this user and the one the
// registry names.
int Connect(const Owner& owner) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (owner.socketPath.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, owner.socketPath.c_str(), owner.socketPath.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    const int64_t deadline = NowMs() + 2000;
    for (;;) {
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
        // A full backlog: the owner's thread accepts soon.
        if ((errno == EAGAIN || errno == EINTR) && RemainingMs(deadline) > 0) {
            usleep(2000);
            continue;
        }
        close(fd);
        return -1;
    }
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || cred.uid != geteuid() ||
        cred.pid != owner.pid) {
        close(fd);
        return -1;
    }
    const int size = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    return fd;
}

// Handles one record from the owner: a notice, or a reply that a call's wait takes.
void TakeRecord(Link& link, const std::vector<uint8_t>& bytes) {
    Reader r(bytes.data(), bytes.size());
    uint8_t kind;
    uint32_t seq;
    if (!r.get(&kind) || !r.get(&seq)) return;
    if (kind == REC_GONE) {
        GoneNotice notice;
        if (GetFields(r, &notice)) link.known.erase(notice.wnd);
    } else if (kind == REC_REPLY && link.waiting.count(seq)) {
        // Only a call that waits takes a reply, so an owner cannot fill this process's memory
        // with replies nobody asked for.
        link.stashed[seq] = std::vector<uint8_t>(bytes.begin() + 5, bytes.end());
    }
}

void MarkDead(Link& link) {
    if (link.fd >= 0) close(link.fd);
    link.fd = -1;
    link.dead = true;
    link.known.clear();
    link.batch.clear();
    link.heldSince = -1;
    for (Link*& slot : L().byBlock)
        if (slot == &link) slot = nullptr;
}

}  // namespace

Link* LinkFor(HWND wnd) {
    const int block = BlockOf(wnd);
    // 0xFFFF is never a window (it stands for "no window" in records that keep one).
    if (wnd == 0xFFFF || block < kFirstBlock || block >= kBlockCount || IsOwnBlock(block)) return nullptr;
    Links& links = L();
    if (Link* link = links.byBlock[block]; link && !link->dead) {
        // An owner that has ended is noticed here, so that a process that has claimed its
        // block since is asked instead.
        TakeNotices(*link);
        if (!link->dead) return link;
    }
    Owner owner;
    if (!FindOwner(wnd, &owner)) return nullptr;
    for (auto& link : links.all)
        if (!link->dead && link->pid == owner.pid) return links.byBlock[block] = link.get();
    const int fd = Connect(owner);
    if (fd < 0) return nullptr;
    // Drawing held back for batching goes out before the process waits for a key or ends.
    static const bool sendsHeld = [] {
        rtl::setWaitHook(SendHeld);
        std::atexit(SendHeld);
        return true;
    }();
    (void)sendsHeld;
    auto link = std::make_unique<Link>();
    link->pid = owner.pid;
    link->fd = fd;
    links.all.push_back(std::move(link));
    return links.byBlock[block] = links.all.back().get();
}

void TakeNotices(Link& link, bool now) {
    if (link.dead) return;
    const int64_t ms = NowMs();
    if (!now && ms == link.noticesTaken) return;
    link.noticesTaken = ms;
    std::vector<uint8_t> bytes;
    // A bounded number at a time: an owner that keeps sending cannot hold this process here.
    for (int n = 0; n < 1024; ++n) {
        int fd;
        const IoResult r = ReceiveRecord(link.fd, &bytes, &fd);
        if (fd >= 0) close(fd);
        if (r == IoResult::TIMED_OUT) return;
        if (r == IoResult::CLOSED) {
            MarkDead(link);
            return;
        }
        TakeRecord(link, bytes);
    }
}

void Flush(Link& link) {
    if (link.dead || link.batch.empty()) return;
    Writer record;
    BeginRecord(record, REC_BATCH, 0);
    record.putBytes(link.batch.bytes().data(), link.batch.size());
    link.batch.clear();
    link.heldSince = -1;
    if (SendRecord(link.fd, record.bytes().data(), record.size(), -1, kCallTimeoutMs, ServeWhileBlocked) !=
        IoResult::OK)
        MarkDead(link);
}

// A command that writes line by line releases a context for every line; sending each would
// cost a send and a wake-up of the owner per line. So a young, small batch is held: it goes
// with the next call that needs an answer, with a later release once it is kHoldMs old or
// kHoldLimit large, and when the process looks for messages, waits for a key or ends.
void Drawn(HWND wnd) {
    Link* link = LinkFor(wnd);
    if (!link || link->batch.empty()) return;
    const int64_t now = NowMs();
    if (link->heldSince < 0) link->heldSince = now;
    if (link->batch.size() >= kHoldLimit || now - link->heldSince >= kHoldMs) Flush(*link);
}

void SendHeld() {
    for (auto& link : L().all)
        if (!link->dead && !link->batch.empty()) Flush(*link);
}

bool CallOwner(Link& link, const Writer& call, std::vector<uint8_t>* reply, int fd, int timeoutMs) {
    if (link.dead) return false;
    TakeNotices(link, true);
    if (link.dead) return false;
    // A record holds the batch and the call; a batch too large to share one is sent ahead.
    if (link.batch.size() + call.size() + 16 > kMaxRecord) Flush(link);
    if (link.dead) return false;
    const uint32_t seq = link.nextSeq++;
    struct Waiting {
        Link& link;
        uint32_t seq;
        Waiting(Link& l, uint32_t s) : link(l), seq(s) { link.waiting.insert(seq); }
        ~Waiting() {
            link.waiting.erase(seq);
            link.stashed.erase(seq);
        }
    } waiting(link, seq);
    Writer record;
    BeginRecord(record, REC_CALL, seq);
    record.put<uint32_t>(static_cast<uint32_t>(link.batch.size()));
    record.putBytes(link.batch.bytes().data(), link.batch.size());
    record.putBytes(call.bytes().data(), call.size());
    link.batch.clear();
    link.heldSince = -1;
    if (SendRecord(link.fd, record.bytes().data(), record.size(), fd, timeoutMs, ServeWhileBlocked) !=
        IoResult::OK) {
        MarkDead(link);
        return false;
    }
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        // What the owner sent: this reply or one that an outer wait looks for, and notices.
        TakeNotices(link, true);
        if (auto it = link.stashed.find(seq); it != link.stashed.end()) {
            *reply = std::move(it->second);
            link.stashed.erase(it);
            return true;
        }
        if (link.dead) return false;
        const int left = RemainingMs(deadline);
        if (left == 0) {
            // An owner that does not answer loses this connection (a reply that comes late
            // cannot be taken for a later call); a later call connects to it afresh.
            MarkDead(link);
            return false;
        }
        // Requests to this process are served while it waits, so two processes calling each
        // other do not wait for each other for ever.
        if (Pending()) {
            Serve();
            continue;
        }
        pollfd fds[2] = {{link.fd, POLLIN, 0}, {IncomingNotifyFd(), POLLIN, 0}};
        poll(fds, fds[1].fd >= 0 ? 2 : 1, left);
        if (fds[1].fd >= 0 && (fds[1].revents & POLLIN)) Serve();
        // A request served meanwhile may have ended this link (a nested call timed out).
    }
}

}  // namespace plat::remote
