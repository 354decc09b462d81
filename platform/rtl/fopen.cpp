// fopen for host names and DOS paths, by the file services' one rule for names. Directories are refused, as DOS does.
#include "platform/rtl.h"

#include "platform/win16/dos.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace rtl {

// The setting lives with the DOS services, which read it for every name.
void setNameCodePage(NameCodePage codePage) { plat::dos::SetNameCodePage(static_cast<plat::dos::NameCodePage>(codePage)); }
NameCodePage nameCodePage() { return static_cast<NameCodePage>(plat::dos::CurrentNameCodePage()); }

std::FILE* fopen(const char* path, const char* mode) {
    if (!path || !mode || !*path) {
        errno = ENOENT;
        return nullptr;
    }
    // A name that is a host name as written is that file; otherwise it is a DOS path (a drive
    // letter, backslashes, relative to the drive's current folder). Either way it is read in
    // the character set of names and reaches the file system as the name stored there.
    const std::string host = plat::dos::ToHostPath(path);
    if (host.empty()) {
        errno = ENOENT;  // a drive that names no folder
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
