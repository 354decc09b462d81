// fopen for host names and DOS paths, by the file services' one rule for names. Directories are refused, as DOS does.
#include "platform/rtl.h"

#include "platform/rtl/waiting_stream.h"
#include "platform/win16/dos.h"

#include <cerrno>
#include <cstring>
#include <string>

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
    // Streams are not handed to programs the host may start; a file that can wait for another
    // process (a FIFO, a device) is read and written where a stopped run can end the wait.
    return detail::OpenHostFile(host, mode);
}

}  // namespace rtl
