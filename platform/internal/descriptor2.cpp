/*
 * Advances through the buffer by whatever each write accepts, so a partial write resumes where it
 * stopped, and restores the caller's errno last.
 */
#include "platform/internal/descriptor2.h"

#include <cerrno>
#include <unistd.h>

namespace rtl {

void writeToDescriptor2(const char* data, size_t size) {
    const int savedErrno = errno;
    while (size > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data += n;
        size -= static_cast<size_t>(n);
    }
    errno = savedErrno;
}

}  // namespace rtl
