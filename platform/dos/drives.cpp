// Drives and directories. Each drive letter names a host folder: C: is "/" unless win.ini
// [drives] says otherwise ("D=/mnt/data", "C=" to drop C:). Every drive keeps its own current
// directory as a list of names below its folder; the current drive's is also the process's
// working folder, so relative host paths follow it.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/dos/dos_internal.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/win16/dos.h"

namespace dos {
namespace {

constexpr int kDrives = 26;

struct DriveTable {
    bool loaded = false;
    unsigned generation = 0;
    std::string root[kDrives + 1];                  // host folder; empty = no such drive
    std::vector<std::string> cwd[kDrives + 1];      // current directory below the folder
    int current = 3;
};

DriveTable sTable;

std::string NormalizeFolder(std::string folder) {
    if (folder.size() >= 2 && folder[0] == '~' && folder[1] == '/') {
        const char* home = std::getenv("HOME");
        if (home && *home) folder = std::string(home) + folder.substr(1);
    }
    if (folder.empty() || folder[0] != '/') return std::string();  // only absolute folders
    char real[PATH_MAX];
    if (realpath(folder.c_str(), real)) folder = real;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string HostPath(int drive, const std::vector<std::string>& parts) {
    std::string path = sTable.root[drive];
    for (const std::string& part : parts) {
        if (path.back() != '/') path += '/';
        path += part;
    }
    return path;
}

bool IsDirectory(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Load() {
    DriveTable fresh;
    fresh.root[3] = "/";
    for (const auto& [key, value] : kernel::ProfileSection("drives")) {
        if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0]))) continue;
        const int drive = std::toupper(static_cast<unsigned char>(key[0])) - '@';
        fresh.root[drive] = NormalizeFolder(value);
    }
    fresh.loaded = true;
    fresh.generation = kernel::ProfileGeneration();

    // Start on the drive whose folder holds the working folder (the deepest such folder).
    char buf[PATH_MAX];
    std::string here = getcwd(buf, sizeof buf) ? buf : "";
    int best = 0;
    size_t bestLength = 0;
    for (int d = 1; d <= kDrives; ++d) {
        const std::string& root = fresh.root[d];
        if (root.empty() || here.empty()) continue;
        const bool holds = root == "/" || (here.compare(0, root.size(), root) == 0 &&
                                           (here.size() == root.size() || here[root.size()] == '/'));
        if (holds && (best == 0 || root.size() > bestLength)) {
            best = d;
            bestLength = root.size();
        }
    }
    if (best) {
        fresh.current = best;
        std::string rest = here.substr(fresh.root[best] == "/" ? 1 : bestLength);
        size_t at = 0;
        while (at < rest.size()) {
            size_t slash = rest.find('/', at);
            if (slash == std::string::npos) slash = rest.size();
            if (slash > at) fresh.cwd[best].push_back(rest.substr(at, slash - at));
            at = slash + 1;
        }
    } else {
        // The working folder lies outside every drive: start at the root of the first drive.
        fresh.current = 0;
        for (int d = 1; d <= kDrives && !fresh.current; ++d)
            if (!fresh.root[d].empty()) fresh.current = d;
    }
    sTable = std::move(fresh);
}

DriveTable& Table() {
    if (!sTable.loaded || sTable.generation != kernel::ProfileGeneration()) Load();
    return sTable;
}

bool ValidDrive(int drive) {
    return drive >= 1 && drive <= kDrives && !Table().root[drive].empty();
}

}  // namespace

bool Resolve(const std::string& dosPath, ResolvedPath* out) {
    DriveTable& table = Table();
    size_t at = 0;
    int drive = table.current;
    if (dosPath.size() >= 2 && dosPath[1] == ':' && std::isalpha(static_cast<unsigned char>(dosPath[0]))) {
        drive = std::toupper(static_cast<unsigned char>(dosPath[0])) - '@';
        at = 2;
    }
    if (!ValidDrive(drive)) return false;
    std::vector<std::string> parts;
    if (at < dosPath.size() && (dosPath[at] == '\\' || dosPath[at] == '/')) {
        ++at;  // from the root of the drive
    } else {
        parts = table.cwd[drive];
    }
    while (at <= dosPath.size()) {
        size_t end = dosPath.find_first_of("\\/", at);
        if (end == std::string::npos) end = dosPath.size();
        std::string part = dosPath.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();  // the root's parent is the root
            continue;
        }
        parts.push_back(std::move(part));
    }
    out->drive = drive;
    out->host = HostPath(drive, parts);
    out->parts = std::move(parts);
    return true;
}

std::string ToHostPath(const char* dosPath) {
    if (!dosPath || !*dosPath) return std::string();
    ResolvedPath resolved;
    if (!Resolve(dosPath, &resolved)) return std::string();
    return resolved.host;
}

int GetDrive() {
    return Table().current;
}

void SetDrive(int drive) {
    if (!ValidDrive(drive)) return;
    DriveTable& table = Table();
    if (chdir(HostPath(drive, table.cwd[drive]).c_str()) != 0) {
        // Its directory went away: fall back to the drive's root, or keep the current drive.
        if (chdir(table.root[drive].c_str()) != 0) return;
        table.cwd[drive].clear();
    }
    table.current = drive;
}

bool GetCurrentDirectory(int drive, std::string* out) {
    DriveTable& table = Table();
    if (drive == 0) drive = table.current;
    if (!ValidDrive(drive)) return false;
    std::string text;
    text += static_cast<char>('@' + drive);
    text += ":\\";
    for (size_t i = 0; i < table.cwd[drive].size(); ++i) {
        if (i) text += '\\';
        text += table.cwd[drive][i];
    }
    if (out) *out = text;
    return true;
}

int ChangeDirectory(const char* dosPath) {
    if (!dosPath || !*dosPath) return ERR_PATH_NOT_FOUND;
    ResolvedPath resolved;
    if (!Resolve(dosPath, &resolved)) return ERR_INVALID_DRIVE;
    if (!IsDirectory(resolved.host)) return ERR_PATH_NOT_FOUND;
    DriveTable& table = Table();
    if (resolved.drive == table.current && chdir(resolved.host.c_str()) != 0)
        return errno == EACCES ? ERR_ACCESS_DENIED : ERR_PATH_NOT_FOUND;
    table.cwd[resolved.drive] = std::move(resolved.parts);
    return ERR_NONE;
}

int64_t DiskFree(int drive) {
    DriveTable& table = Table();
    if (drive == 0) drive = table.current;
    if (!ValidDrive(drive)) return -1;
    struct statvfs fs;
    if (statvfs(table.root[drive].c_str(), &fs) != 0) return -1;
    return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}

}  // namespace dos
