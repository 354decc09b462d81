// The one rule for names given to the file services (fopen, find first/next, cd): a name that
// names something on Linux as written is that thing (backslashes and colons are legal in Linux
// names); only otherwise is it read as a DOS path. A name of nothing yet (a file about to be
// written) is a DOS path when only DOS can mean it, and otherwise stays as written.
#include <cctype>
#include <climits>
#include <unistd.h>
#include <sys/stat.h>

#include "platform/dos/dos_internal.h"
#include "platform/win16/dos.h"

namespace plat::dos {

int DriveOf(const std::string& name) {
    if (name.size() < 2 || name[1] != ':' || !std::isalpha(static_cast<unsigned char>(name[0]))) return 0;
    return std::toupper(static_cast<unsigned char>(name[0])) - '@';
}

bool HasDosSyntax(const std::string& name) { return name.find('\\') != std::string::npos || DriveOf(name) != 0; }

bool ExistsAsWritten(const std::string& name) {
    struct stat st;
    return !name.empty() && lstat(name.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// A name as written, made absolute against the working folder.
std::string AsWritten(const std::string& name) {
    if (name[0] == '/') return name;
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return name;
    std::string path(here);
    if (path.back() != '/') path += '/';
    return path + name;
}

}  // namespace

std::string ToHostPath(const char* name) {
    if (!name || !*name) return std::string();
    const std::string text(name);
    const std::string written = HostFormAsWritten(text);
    if (ExistsAsWritten(written)) return AsWritten(written);
    // A DOS-style name is read as DOS reads names, without regard to case; a Linux one stays exact.
    const std::string resolved = Resolve(text, HasDosSyntax(text));
    // "/x" names the host's /x unless the current drive has an x at its root.
    if (!HasDosSyntax(text) && (resolved.empty() || !ExistsAsWritten(resolved))) return AsWritten(written);
    return resolved;
}

}  // namespace plat::dos
