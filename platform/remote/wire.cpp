// Sending and receiving records on sequenced-packet Unix sockets, with one descriptor each.
#include "platform/remote/wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace plat::remote {

// Both directions make non-blocking socket calls and report through IoResult. SendRecord turns its
// time limit into a steady-clock deadline and alternates between sendmsg and a poll for room until
// the record goes, the time is up or the socket fails, while ReceiveRecord tries once and leaves
// waiting to its caller. The only state kept between calls is one receive buffer per thread.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The cap keeps the cast to int in range: a deadline 2000000 ms ahead gives 1000000, one already
// past gives 0.
int RemainingMs(int64_t deadline) {
    const int64_t left = deadline - NowMs();
    return left < 0 ? 0 : static_cast<int>(left > 1000000 ? 1000000 : left);
}

IoResult SendRecord(int socket, const void* data, size_t length, int fd, int timeoutMs,
                    void (*whileBlocked)()) {
    if (socket < 0 || length > kMaxRecord) return IoResult::CLOSED;
    iovec iov{const_cast<void*>(data), length};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (fd >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    }
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        // A packet goes whole or not at all, so any count from 0 up means the record was sent.
        // MSG_NOSIGNAL makes a vanished peer an error here instead of a SIGPIPE that could end the
        // process.
        const ssize_t n = sendmsg(socket, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return IoResult::OK;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS) return IoResult::CLOSED;
        const int left = RemainingMs(deadline);
        // Tested only after an attempt, so a timeout of 0 still tries to send once.
        if (left == 0) return IoResult::TIMED_OUT;
        if (whileBlocked) whileBlocked();
        pollfd p{socket, POLLOUT, 0};
        // Short waits, so that requests arriving meanwhile are served.
        poll(&p, 1, whileBlocked ? (left < 5 ? left : 5) : left);
        if (p.revents & (POLLHUP | POLLERR)) return IoResult::CLOSED;
    }
}

IoResult ReceiveRecord(int socket, std::vector<uint8_t>* out, int* fd) {
    *fd = -1;
    // Each thread reads into a buffer of its own and copies out only what came.
    thread_local std::vector<uint8_t> buffer(kMaxRecord);
    iovec iov{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do {
        n = recvmsg(socket, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        out->clear();
        return errno == EAGAIN || errno == EWOULDBLOCK ? IoResult::TIMED_OUT : IoResult::CLOSED;
    }
    // Every descriptor that came along is taken, so none leaks; only the first is kept.
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        // cmsg_len includes the header, which CMSG_LEN(0) takes off: with a 16-byte header, a
        // length of 24 leaves 8 bytes, two descriptors.
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int got;
            std::memcpy(&got, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
            if (*fd < 0) *fd = got;
            else close(got);
        }
    }
    // Zero bytes mean the peer has closed; an empty record would look the same. This test follows
    // the loop so that a refused record's descriptor is already in *fd and can be closed.
    if (n == 0 || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
        out->clear();
        return IoResult::CLOSED;
    }
    out->assign(buffer.begin(), buffer.begin() + n);
    return IoResult::OK;
}

}  // namespace plat::remote
