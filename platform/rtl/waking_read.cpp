// Reads that wait on a descriptor and on a waker at once, so that another thread can call them
// off: poll on both, then read what the descriptor has.
#include "platform/rtl.h"
#include "platform/rtl/waiting_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace rtl {

struct ReadWaker {
    int fd;
};

ReadWaker* newReadWaker() {
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return nullptr;
    return new ReadWaker{fd};
}

void wakeReads(ReadWaker* waker) {
    if (!waker) return;
    const std::uint64_t one = 1;
    // The count only grows, so the waker stays readable: every later wait returns at once too.
    while (write(waker->fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void freeReadWaker(ReadWaker* waker) {
    if (!waker) return;
    close(waker->fd);
    delete waker;
}

long readWhenReady(std::FILE* stream, void* data, std::size_t length, int waitMs, ReadWaker* waker) {
    if (!stream || length == 0) return READ_FAILED;
    const int fd = detail::DescriptorOf(stream);
    if (fd < 0) return READ_FAILED;
    for (;;) {
        struct pollfd ready[2] = {{fd, POLLIN, 0}, {waker ? waker->fd : -1, POLLIN, 0}};
        const int n = poll(ready, waker ? 2 : 1, waitMs < 0 ? -1 : waitMs);
        if (n < 0) {
            if (errno == EINTR) continue;
            return READ_FAILED;
        }
        if (waker && (ready[1].revents & POLLIN)) return READ_WOKEN;
        if (n == 0) return READ_NOTHING_YET;
        if (ready[0].revents & POLLNVAL) return READ_FAILED;
        // Readable, or hung up or failed: the read says which.
        const ssize_t got = read(fd, data, length);
        if (got > 0) return static_cast<long>(got);
        if (got == 0) return READ_END;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (waitMs >= 0) return READ_NOTHING_YET;
            continue;  // another reader of the same pipe was faster
        }
        return READ_FAILED;
    }
}

bool seekReads(std::FILE* stream, std::uint64_t offset, bool toEnd) {
    const int fd = detail::DescriptorOf(stream);
    if (fd < 0) return false;
    if (toEnd) return lseek(fd, 0, SEEK_END) >= 0;
    return offset <= static_cast<std::uint64_t>(INT64_MAX) && lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

void widenPipe(std::FILE* stream, std::size_t bytes) {
#ifdef F_SETPIPE_SZ
    struct stat st;
    const int fd = detail::DescriptorOf(stream);
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    const int now = fcntl(fd, F_GETPIPE_SZ);
    if (now < 0 || static_cast<std::size_t>(now) >= bytes) return;
    // Past the limit for a user the system refuses; halves are tried down to what it has.
    for (std::size_t ask = bytes; ask > static_cast<std::size_t>(now); ask /= 2)
        if (fcntl(fd, F_SETPIPE_SZ, static_cast<int>(ask)) >= 0) return;
#else
    (void)stream;
    (void)bytes;
#endif
}

}  // namespace rtl
