// fopen for DOS-style and host paths. Directories are refused, as DOS does.
#include "platform/rtl.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace rtl {
namespace {

// "C:\dir\file" -> "/dir/file"; backslashes separate path parts; a path without a drive is
// taken as it stands (relative to the working folder). Drive C: is the root of the file
// system; other letters name no folder, so such paths do not open.
bool ToHostPath(const char* path, std::string* out) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        if (std::tolower(static_cast<unsigned char>(p[0])) != 'c') return false;
        // "C:\dir" is absolute; "C:file" is relative to the current folder of C:, the
        // working folder.
        std::string rest = p.substr(2);
        *out = rest.empty() ? "." : rest;
        return true;
    }
    *out = p;
    return true;
}

}  // namespace

std::FILE* fopen(const char* path, const char* mode) {
    if (!path || !mode || !*path) {
        errno = ENOENT;
        return nullptr;
    }
    std::string host;
    if (!ToHostPath(path, &host)) {
        errno = ENOENT;
        return nullptr;
    }
    // Streams are not handed to programs the host may start.
    std::string hostMode(mode);
    if (hostMode.find('e') == std::string::npos) hostMode += 'e';
    std::FILE* f = std::fopen(host.c_str(), hostMode.c_str());
    if (!f) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        errno = EISDIR;
        return nullptr;
    }
    return f;
}

}  // namespace rtl
