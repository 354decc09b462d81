// The host path of a file named as fopen takes names, by the same rule, made absolute and
// with its links resolved, so that it names the same file from any folder.
#include "platform/rtl.h"

#include "platform/win16/dos.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace rtl {

std::size_t regularFilePath(const char* name, char* path, std::size_t size) {
    if (!name || !*name || !path || size == 0) return 0;
    const std::string host = plat::dos::ToHostPath(name);
    if (host.empty()) return 0;
    char resolved[PATH_MAX];
    struct stat st;
    if (!realpath(host.c_str(), resolved) || stat(resolved, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    const std::size_t n = std::strlen(resolved);
    if (n >= size) return 0;
    std::memcpy(path, resolved, n + 1);
    return n;
}

}  // namespace rtl
