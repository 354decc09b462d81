// Making a folder and renaming a file, as the DOS services do, for names in DOS or host form.
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "platform/win16/dos.h"

namespace plat::dos {

namespace {

// Any errno not listed here, such as ENOTDIR or EXDEV, is reported as path not found.
int ErrorOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
        case EEXIST:
        case ENOTEMPTY:
        case EISDIR:
            return ERR_ACCESS_DENIED;
        case ENOENT:
            return ERR_FILE_NOT_FOUND;
        default:
            return ERR_PATH_NOT_FOUND;
    }
}

}  // namespace

int MakeDirectory(const char* name) {
    if (!name || !*name) return ERR_PATH_NOT_FOUND;
    const std::string host = ToHostPath(name);
    if (host.empty()) return ERR_INVALID_DRIVE;
    if (mkdir(host.c_str(), 0777) == 0) return ERR_NONE;
    const int error = errno;
    struct stat st;
    // A folder that already exists counts as made, also when reached through a link, since stat
    // follows links. A plain file of that name falls through to access denied. The errno was saved
    // first because stat may overwrite it.
    if (error == EEXIST && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERR_NONE;
    // For mkdir, ENOENT means the parent is missing, so it is not passed to ErrorOf, which would
    // answer file not found.
    return error == ENOENT ? ERR_PATH_NOT_FOUND : ErrorOf(error);
}

int RenameFile(const char* from, const char* to) {
    if (!from || !*from || !to || !*to) return ERR_FILE_NOT_FOUND;
    const std::string source = ToHostPath(from), target = ToHostPath(to);
    if (source.empty() || target.empty()) return ERR_INVALID_DRIVE;
    return std::rename(source.c_str(), target.c_str()) == 0 ? ERR_NONE : ErrorOf(errno);
}

}  // namespace plat::dos
