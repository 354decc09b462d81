// Find first / find next over a host folder with DOS wildcard rules and attribute masks.
// The whole folder is read at find first and sorted by name ("." and ".." first, then byte
// order); find next hands out the rest.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/dos_internal.h"
#include "platform/win16/dos.h"

namespace plat::dos {
namespace {

// Letters match without regard to case: ASCII's, and the accented letters of Latin-1 where
// the units are characters (not the bytes of names in the host's set).
char32_t Fold(char32_t c, bool characters) {
    if ((c >= 'A' && c <= 'Z') || (characters && c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    return c;
}

// DOS wildcard rules over long names, character by character: `*` matches any run of
// characters, dots included; `?` matches one character other than a dot, and a run of `?`
// that ends a part of the pattern (before a dot or at its end) also matches fewer characters
// where the name's part ends sooner, as the blank padding of a short DOS name would: "a?.c"
// matches "a.c".
bool Glob(const std::u32string& pattern, const std::u32string& name, bool characters) {
    const size_t p = pattern.size();
    const size_t n = name.size();
    // pads[i]: the `?` at i belongs to a run that ends a part of the pattern.
    std::vector<char> pads(p, 0);
    for (size_t i = p; i-- > 0;) {
        if (pattern[i] != '?') continue;
        pads[i] = i + 1 == p || pattern[i + 1] == '.' || (pattern[i + 1] == '?' && pads[i + 1]);
    }
    // next[j] and here[j]: whether pattern[i+1..] and pattern[i..] match name[j..].
    std::vector<char> next(n + 1, 0), here(n + 1, 0);
    next[n] = 1;
    for (size_t i = p; i-- > 0;) {
        const char32_t c = pattern[i];
        for (size_t j = n + 1; j-- > 0;) {
            const bool more = j < n;
            bool m;
            if (c == '*') {
                m = next[j] || (more && here[j + 1]);
            } else if (c == '?') {
                m = (more && name[j] != '.' && next[j + 1]) || (pads[i] && (!more || name[j] == '.') && next[j]);
            } else {
                m = more && Fold(c, characters) == Fold(name[j], characters) && next[j + 1];
            }
            here[j] = m;
        }
        std::swap(next, here);
    }
    return next[0] != 0;
}

// As DOS does, a final ".*" also admits names without a dot ("*.*" matches every name), and
// a final "." admits only them ("*." matches the names without an extension).
bool Matches(const std::u32string& pattern, const std::u32string& name, bool characters) {
    if (Glob(pattern, name, characters)) return true;
    const bool dotless = name.find(U'.') == std::u32string::npos;
    const size_t size = pattern.size();
    if (dotless && size >= 2 && pattern.compare(size - 2, 2, U".*") == 0) return Glob(pattern.substr(0, size - 2), name, characters);
    if (dotless && size >= 2 && pattern[size - 1] == '.' && pattern[size - 2] != '.')
        return Glob(pattern.substr(0, size - 1), name, characters);
    return false;
}

void DosTimeOf(time_t when, uint16_t* dosDate, uint16_t* dosTime) {
    struct tm t;
    if (!localtime_r(&when, &t) || t.tm_year < 80) {
        *dosDate = (1 << 5) | 1;  // 1 January 1980, the earliest DOS date
        *dosTime = 0;
        return;
    }
    if (t.tm_year > 207) {
        *dosDate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        *dosTime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    *dosDate = static_cast<uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    *dosTime = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (std::min(t.tm_sec, 59) / 2));
}

bool ReadOnly(const struct stat& st) {
    if (st.st_uid == geteuid()) return !(st.st_mode & S_IWUSR);
    if (st.st_gid == getegid()) return !(st.st_mode & S_IWGRP);
    return !(st.st_mode & S_IWOTH);
}

// The entry for `name` in `folder`, or false when it cannot be examined. A link that cannot
// be followed (dangling, a loop, a /proc descriptor) is described by the link itself: a system
// entry, which normal searches leave out.
bool Describe(const std::string& folder, const char* name, FindData* entry) {
    std::string path = folder;
    if (path.back() != '/') path += '/';
    path += name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) return false;
    unsigned attrib = 0;
    if (S_ISDIR(st.st_mode)) {
        attrib |= ATTR_SUBDIR;
    } else if (!S_ISREG(st.st_mode)) {
        attrib |= ATTR_SYSTEM;  // devices, pipes and sockets stay out of normal searches
    }
    if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) attrib |= ATTR_HIDDEN;
    if (ReadOnly(st)) attrib |= ATTR_RDONLY;
    entry->attrib = attrib;
    entry->size = S_ISREG(st.st_mode) ? static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF)) : 0;
    DosTimeOf(st.st_mtime, &entry->wrDate, &entry->wrTime);
    entry->hostName = name;
    entry->name = NameInCodePage(entry->hostName, CurrentNameCodePage(), &entry->nameComplete);
    return true;
}

int Rank(const std::string& name) {
    if (name == ".") return 0;
    if (name == "..") return 1;
    return 2;
}

void Take(FindData* data, const FindData& entry) {
    data->attrib = entry.attrib;
    data->wrTime = entry.wrTime;
    data->wrDate = entry.wrDate;
    data->size = entry.size;
    data->name = entry.name;
    data->nameComplete = entry.nameComplete;
    data->hostName = entry.hostName;
    data->folderLength = entry.folderLength;
}

// Reads `folder` for the entries that match `namePart` and the mask, sorted.
int Search(const std::string& folder, const std::string& namePart, unsigned attributes, std::vector<FindData>* found) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return ERR_PATH_NOT_FOUND;
    if (namePart.empty()) {
        closedir(dir);
        return ERR_NO_MORE_FILES;
    }
    // Hidden, system and directory entries need their bit in the mask; labels never come.
    const unsigned excluded = (ATTR_HIDDEN | ATTR_SYSTEM | ATTR_SUBDIR) & ~attributes;
    const NameCodePage set = CurrentNameCodePage();
    const std::u32string pattern = TextCodePoints(namePart, set);
    auto consider = [&](const char* name) {
        if (!Matches(pattern, NameCodePoints(name, set), set != NAMES_HOST)) return;
        FindData entry;
        if (!Describe(folder, name, &entry) || (entry.attrib & excluded)) return;
        found->push_back(std::move(entry));
    };
    // Every folder but a drive's root lists itself and its parent.
    if (!IsDriveRoot(folder)) {
        consider(".");
        consider("..");
    }
    while (const dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        consider(d->d_name);
    }
    closedir(dir);
    if (found->empty()) return ERR_NO_MORE_FILES;
    std::sort(found->begin(), found->end(), [](const FindData& a, const FindData& b) {
        const int ra = Rank(a.hostName), rb = Rank(b.hostName);
        if (ra != rb) return ra < rb;
        return std::strcmp(a.hostName.c_str(), b.hostName.c_str()) < 0;
    });
    return ERR_NONE;
}

// The pattern split at its last separator into a folder and a name pattern.
void Split(const std::string& text, const char* separators, std::string* folder, std::string* namePart) {
    const size_t cut = text.find_last_of(separators);
    *folder = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
    *namePart = cut == std::string::npos ? text : text.substr(cut + 1);
}

}  // namespace

// The pattern follows the rule of every name: read as written on Linux (only '/' separates,
// the folder must exist as written), that reading is taken when it finds something or when
// only it can be meant; otherwise the pattern is a DOS path. Its name part matches the stored
// names by their characters.
int FindFirst(const char* pattern, unsigned attributes, FindData* out) {
    if (!out) return ERR_FILE_NOT_FOUND;
    out->pending.clear();
    out->next = 0;
    if (!pattern) return ERR_FILE_NOT_FOUND;
    const std::string text(pattern);
    std::vector<FindData> found;
    int rc = ERR_PATH_NOT_FOUND;

    std::string folder, namePart;
    Split(text, "/", &folder, &namePart);
    const std::string hostFolder = folder.empty() ? std::string(".") : HostFormAsWritten(folder);
    const bool written = IsDirectory(hostFolder);
    if (written) rc = Search(hostFolder, namePart, attributes, &found);
    if (rc != ERR_NONE && (HasDosSyntax(text) || !written)) {
        Split(text, "\\/:", &folder, &namePart);
        const std::string host = Resolve(folder, HasDosSyntax(text));
        found.clear();
        rc = host.empty() ? ERR_PATH_NOT_FOUND : Search(host, namePart, attributes, &found);
    }
    if (rc != ERR_NONE) return rc;
    for (FindData& entry : found) entry.folderLength = folder.size();
    Take(out, found[0]);
    out->pending = std::move(found);
    out->next = 1;
    return ERR_NONE;
}

int FindNext(FindData* data) {
    if (!data) return ERR_NO_MORE_FILES;
    if (data->next >= data->pending.size()) {
        data->pending.clear();
        data->next = 0;
        return ERR_NO_MORE_FILES;
    }
    Take(data, data->pending[data->next++]);
    return ERR_NONE;
}

}  // namespace plat::dos
