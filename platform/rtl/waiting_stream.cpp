// Opening files, and the streams of files that can wait for another process. A FIFO with no
// writer, /proc/kmsg or a device may never answer; such a file is opened without waiting and
// each read or write first waits for it in steps of a few milliseconds, at each of which the
// host serves its windows and a stopped run gives up. Other files are plain C library streams.
#include "platform/rtl/waiting_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/rtl.h"

namespace rtl::detail {
namespace {

constexpr int kStepMs = 10;

struct WaitingFile {
    int fd;
};

// The streams that can wait, with their files: their descriptors are not the stream's own.
std::mutex sOpenLock;
std::vector<std::pair<std::FILE*, WaitingFile*>> sOpen;

// Waits until `fd` is ready for `events` (or reports an end or error, which the read or write
// then tells). False when a stopped run ended the wait.
bool WaitReady(int fd, short events) {
    pollfd p{fd, events, 0};
    for (;;) {
        const bool stoppable = StopsReachWaits();
        const int n = ::poll(&p, 1, stoppable ? kStepMs : -1);
        if (n > 0 || (n < 0 && errno != EINTR)) return true;
        if (stoppable && pollStop(SERVE_WAITING)) return false;
    }
}

bool Retry(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// The stream's functions. None may throw: the C library's stream functions are above them.
ssize_t ReadWaiting(void* cookie, char* data, size_t size) {
    const int fd = static_cast<WaitingFile*>(cookie)->fd;
    for (;;) {
        // A FIFO opened without waiting reads as ended while no writer has come yet: wait first.
        if (!WaitReady(fd, POLLIN)) {
            errno = EINTR;
            return -1;
        }
        const ssize_t n = ::read(fd, data, size);
        if (n >= 0 || !Retry(errno)) return n;
    }
}

ssize_t WriteWaiting(void* cookie, const char* data, size_t size) {
    const int fd = static_cast<WaitingFile*>(cookie)->fd;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && Retry(errno) && WaitReady(fd, POLLOUT)) continue;
        if (n < 0 && Retry(errno)) errno = EINTR;  // stopped
        break;
    }
    return done > 0 ? static_cast<ssize_t>(done) : -1;
}

int SeekWaiting(void* cookie, off64_t* position, int whence) {
    const off_t at = ::lseek(static_cast<WaitingFile*>(cookie)->fd, static_cast<off_t>(*position), whence);
    if (at < 0) return -1;
    *position = at;
    return 0;
}

int CloseWaiting(void* cookie) {
    auto* file = static_cast<WaitingFile*>(cookie);
    {
        std::lock_guard<std::mutex> held(sOpenLock);
        sOpen.erase(std::remove_if(sOpen.begin(), sOpen.end(), [file](const auto& open) { return open.second == file; }),
                    sOpen.end());
    }
    const int result = ::close(file->fd);
    delete file;
    return result;
}

// The open(2) flags of an fopen mode; false for a mode fopen refuses.
bool OpenFlags(const char* mode, int* flags) {
    int access;
    int extra = 0;
    switch (mode[0]) {
        case 'r': access = O_RDONLY; break;
        case 'w': access = O_WRONLY, extra = O_CREAT | O_TRUNC; break;
        case 'a': access = O_WRONLY, extra = O_CREAT | O_APPEND; break;
        default: return false;
    }
    for (const char* p = mode + 1; *p && *p != ','; ++p) {
        if (*p == '+') access = O_RDWR;
        if (*p == 'x') extra |= O_EXCL;
    }
    *flags = access | extra;
    return true;
}

// A file whose reads or writes can wait for another process. A regular file of size 0 opened
// for reading may be one of /proc (kmsg) or of a tracing system; reading it through the
// waiting stream costs nothing more for a plain empty file.
bool CanWait(const struct stat& st, int flags) {
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode)) return true;
    return S_ISREG(st.st_mode) && st.st_size == 0 && (flags & O_ACCMODE) == O_RDONLY;
}

bool IsFifo(const std::string& host) {
    struct stat st;
    return ::stat(host.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A FIFO opened for writing alone is refused (ENXIO) while no reader has it open: it is tried
// again at each step until one has.
int OpenWaitingForReader(const std::string& host, int flags) {
    for (;;) {
        const int fd = ::open(host.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != ENXIO || (flags & O_ACCMODE) != O_WRONLY || !IsFifo(host)) return fd;
        const bool stoppable = StopsReachWaits();
        ::poll(nullptr, 0, kStepMs);
        if (stoppable && pollStop(SERVE_WAITING)) {
            errno = EINTR;
            return -1;
        }
    }
}

}  // namespace

std::FILE* OpenHostFile(const std::string& host, const char* mode) {
    int flags = 0;
    if (!OpenFlags(mode, &flags)) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = OpenWaitingForReader(host, flags);
    if (fd < 0) return nullptr;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    if (!CanWait(st, flags)) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        std::FILE* f = ::fdopen(fd, mode);
        if (!f) {
            const int error = errno;
            ::close(fd);
            errno = error;
        }
        return f;
    }
    auto* file = new (std::nothrow) WaitingFile{fd};
    std::FILE* f = file ? ::fopencookie(file, mode, {ReadWaiting, WriteWaiting, SeekWaiting, CloseWaiting}) : nullptr;
    if (!f) {
        delete file;
        ::close(fd);
        errno = ENOMEM;
        return nullptr;
    }
    std::lock_guard<std::mutex> held(sOpenLock);
    sOpen.emplace_back(f, file);
    return f;
}

int DescriptorOf(std::FILE* stream) {
    if (!stream) return -1;
    const int own = ::fileno(stream);
    if (own >= 0) return own;
    std::lock_guard<std::mutex> held(sOpenLock);
    for (const auto& [f, file] : sOpen)
        if (f == stream) return file->fd;
    return -1;
}

}  // namespace rtl::detail
