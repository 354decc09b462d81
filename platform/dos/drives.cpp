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
#include <vector>

#include "platform/dos/dos_internal.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/win16/dos.h"

namespace plat::dos {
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

// The drive whose folder holds the absolute, resolved host folder `real`, with the names
// below that folder: `preferred` when it holds it, else the drive with the deepest folder
// that does. 0 when no drive holds it.
int DriveHolding(const DriveTable& table, const std::string& real, int preferred, std::vector<std::string>* parts) {
    auto holds = [&](int d) {
        const std::string& root = table.root[d];
        if (root.empty() || real.empty()) return false;
        return root == "/" || (real.compare(0, root.size(), root) == 0 &&
                               (real.size() == root.size() || real[root.size()] == '/'));
    };
    int best = 0;
    if (preferred >= 1 && preferred <= kDrives && holds(preferred)) {
        best = preferred;
    } else {
        for (int d = 1; d <= kDrives; ++d)
            if (holds(d) && (best == 0 || table.root[d].size() > table.root[best].size())) best = d;
    }
    if (!best) return 0;
    parts->clear();
    const std::string rest = real.substr(table.root[best] == "/" ? 1 : table.root[best].size());
    size_t at = 0;
    while (at < rest.size()) {
        size_t slash = rest.find('/', at);
        if (slash == std::string::npos) slash = rest.size();
        if (slash > at) parts->push_back(rest.substr(at, slash - at));
        at = slash + 1;
    }
    return best;
}

void Load() {
    DriveTable fresh;
    fresh.root[3].assign(1, '/');  // (assigning the literal draws a false -Wrestrict from GCC 12 at -O3)
    for (const auto& [key, value] : plat::kernel::ProfileSection("drives")) {
        if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0]))) continue;
        const int drive = std::toupper(static_cast<unsigned char>(key[0])) - '@';
        fresh.root[drive] = NormalizeFolder(value);
    }
    fresh.loaded = true;
    fresh.generation = plat::kernel::ProfileGeneration();

    // Start on the drive whose folder holds the working folder (the deepest such folder).
    char buf[PATH_MAX];
    const std::string here = getcwd(buf, sizeof buf) ? buf : "";
    std::vector<std::string> parts;
    const int best = DriveHolding(fresh, here, 0, &parts);
    if (best) {
        fresh.current = best;
        fresh.cwd[best] = std::move(parts);
    } else {
        // The working folder lies outside every drive: start at the root of the first drive.
        fresh.current = 0;
        for (int d = 1; d <= kDrives && !fresh.current; ++d)
            if (!fresh.root[d].empty()) fresh.current = d;
    }
    sTable = std::move(fresh);
}

DriveTable& Table() {
    if (!sTable.loaded || sTable.generation != plat::kernel::ProfileGeneration()) Load();
    return sTable;
}

bool ValidDrive(int drive) {
    return drive >= 1 && drive <= kDrives && !Table().root[drive].empty();
}

}  // namespace

std::string Resolve(const std::string& dosPath, bool ignoreCase) {
    DriveTable& table = Table();
    size_t at = 0;
    int drive = table.current;
    if (const int named = DriveOf(dosPath)) {
        drive = named;
        at = 2;
    }
    if (!ValidDrive(drive)) return std::string();
    std::vector<std::string> parts;
    if (at < dosPath.size() && (dosPath[at] == '\\' || dosPath[at] == '/')) {
        ++at;  // from the root of the drive
    } else {
        parts = table.cwd[drive];
    }
    // How deep below the drive's root the path is, as far as its text tells.
    size_t depth = parts.size();
    while (at <= dosPath.size()) {
        size_t end = dosPath.find_first_of("\\/", at);
        if (end == std::string::npos) end = dosPath.size();
        std::string part = dosPath.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (depth == 0) continue;  // the root's parent is the root
            --depth;
        } else {
            ++depth;
            const std::string folder = HostPath(drive, parts);
            part = ignoreCase ? HostPartIgnoringCase(folder, part) : HostPart(folder, part);
        }
        parts.push_back(std::move(part));
    }
    return HostPath(drive, parts);
}

std::string ToDosPath(const std::string& host) {
    if (host.empty() || host[0] != '/') return std::string();
    DriveTable& table = Table();
    // The path as given, else as the file system resolves it (through symbolic links).
    std::string candidates[2] = {host, std::string()};
    char real[PATH_MAX];
    if (realpath(host.c_str(), real)) candidates[1] = real;
    for (const std::string& path : candidates) {
        int best = 0;
        for (int d = 1; d <= kDrives; ++d) {
            const std::string& root = table.root[d];
            if (root.empty() || root == "/") continue;
            const bool holds = path.compare(0, root.size(), root) == 0 &&
                               (path.size() == root.size() || path[root.size()] == '/');
            if (holds && (best == 0 || root.size() > table.root[best].size())) best = d;
        }
        if (!best) continue;
        std::string dos;
        dos += static_cast<char>('@' + best);
        dos += ':';
        const std::string rest = path.substr(table.root[best].size());
        if (rest.empty()) dos += '\\';
        for (const char c : rest) dos += c == '/' ? '\\' : c;
        return dos;
    }
    return std::string();
}

bool IsDriveRoot(const std::string& host) {
    char real[PATH_MAX];
    if (!realpath(host.c_str(), real)) return false;
    DriveTable& table = Table();
    for (int d = 1; d <= kDrives; ++d)
        if (!table.root[d].empty() && table.root[d] == real) return true;
    return false;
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

bool GetCurrentDirectory(int drive, std::string* out) { return GetCurrentDirectory(drive, out, CurrentNameCodePage()); }

bool GetCurrentDirectory(int drive, std::string* out, NameCodePage set) {
    DriveTable& table = Table();
    if (drive == 0) drive = table.current;
    if (!ValidDrive(drive)) return false;
    std::string text;
    text += static_cast<char>('@' + drive);
    text += ":\\";
    for (size_t i = 0; i < table.cwd[drive].size(); ++i) {
        if (i) text += '\\';
        text += NameInCodePage(table.cwd[drive][i], set);
    }
    if (out) *out = text;
    return true;
}

int ChangeDirectory(const char* name) {
    if (!name || !*name) return ERR_PATH_NOT_FOUND;
    const std::string host = ToHostPath(name);
    if (host.empty()) return ERR_INVALID_DRIVE;
    char real[PATH_MAX];
    if (!IsDirectory(host) || !realpath(host.c_str(), real)) return ERR_PATH_NOT_FOUND;
    // The folder the file system reached becomes the current directory of the drive that
    // holds it: the drive the name gives, else the current drive, else the deepest one.
    DriveTable& table = Table();
    const std::string text(name);
    int preferred = table.current;
    if (const int named = DriveOf(text); named && !ExistsAsWritten(HostFormAsWritten(text))) preferred = named;
    std::vector<std::string> parts;
    const int drive = DriveHolding(table, real, preferred, &parts);
    if (!drive) return ERR_PATH_NOT_FOUND;
    if (drive == table.current && chdir(real) != 0)
        return errno == EACCES ? ERR_ACCESS_DENIED : ERR_PATH_NOT_FOUND;
    table.cwd[drive] = std::move(parts);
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

}  // namespace plat::dos
