// The path of an open regular file, from the system's record of the open file; it counts
// only while the path still names that very file.
#include "platform/rtl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace rtl {

std::size_t regularFilePath(std::FILE* stream, char* path, std::size_t size) {
    if (!stream || size < 2) return 0;
    const int fd = fileno(stream);
    struct stat open;
    if (fd < 0 || fstat(fd, &open) != 0 || !S_ISREG(open.st_mode)) return 0;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, size - 1);
    if (n <= 0 || static_cast<std::size_t>(n) >= size - 1 || path[0] != '/') return 0;
    path[n] = '\0';
    struct stat named;
    if (stat(path, &named) != 0 || named.st_dev != open.st_dev || named.st_ino != open.st_ino) return 0;
    return static_cast<std::size_t>(n);
}

}  // namespace rtl
