// Profile strings from win.ini. The file is read afresh on each call (it is small and read
// rarely), so edits show at once. Sections and keys are matched without regard to case.
// Writing changes only the line of the key written and keeps every other line as it was.
#include <algorithm>
#include <cerrno>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/internal/folders.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/win16/kernel.h"

namespace plat::kernel {
namespace {

std::string sProfilePath;  // set by tests; empty = the user's win.ini
unsigned sGeneration = 0;

std::string DefaultProfilePath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || !*home) return std::string();
        base = std::string(home) + "/.config";
    }
    return base + "/vork/win.ini";
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool SameText(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
};

std::string ProfilePath() { return sProfilePath.empty() ? DefaultProfilePath() : sProfilePath; }

std::vector<Section> ReadProfile() {
    std::vector<Section> sections;
    const std::string path = ProfilePath();
    if (path.empty()) return sections;
    std::ifstream in(path, std::ios::binary);
    if (!in) return sections;
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            sections.push_back({Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)), {}});
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos || sections.empty()) continue;
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        // A value in double quotes loses them, so leading and trailing spaces can be kept.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (!key.empty()) sections.back().entries.emplace_back(key, value);
    }
    return sections;
}

// Copies `text` (at most size - 1 bytes) and a NUL; returns the bytes copied.
int CopyOut(const std::string& text, LPSTR out, int size) {
    const int n = static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(size - 1)));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return n;
}

// A list of names, each NUL-terminated, ending in an extra NUL; cut to fit, as the platform
// did, with both final NULs kept. Returns the bytes copied before the final NUL.
int CopyList(const std::vector<std::string>& names, LPSTR out, int size) {
    if (size < 2) {
        out[0] = '\0';
        return 0;
    }
    int at = 0;
    for (const std::string& name : names) {
        const int room = size - 2 - at;
        if (room <= 0) break;
        const int n = std::min<int>(static_cast<int>(name.size()), room);
        std::memcpy(out + at, name.data(), n);
        at += n;
        out[at++] = '\0';
    }
    out[at] = '\0';
    return at;
}

// ---- Writing ------------------------------------------------------------------------------

// One line of the file as it was read, with its line end.
struct RawLine {
    std::string text;  // without the line end
    std::string end;   // "\n", "\r\n" or "" (the last line without one)
};

// The section a line opens ("" for none), as the reader names it.
bool SectionHeader(const std::string& text, std::string* name) {
    const std::string line = Trim(text);
    if (line.empty() || line[0] != '[') return false;
    const size_t close = line.find(']');
    *name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The key of an entry line, as the reader names it; false for comments and other lines.
bool EntryKey(const std::string& text, std::string* key) {
    const std::string line = Trim(text);
    if (line.empty() || line[0] == ';' || line[0] == '[') return false;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    *key = Trim(line.substr(0, eq));
    return !key->empty();
}

// Reads the file's lines; false when it exists but cannot be read (it is then left alone).
bool ReadRawLines(const std::string& path, std::vector<RawLine>* lines, bool* exists) {
    *exists = false;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    *exists = true;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    size_t at = 0;
    while (at < text.size()) {
        const size_t nl = text.find('\n', at);
        RawLine line;
        if (nl == std::string::npos) {
            line.text = text.substr(at);
            at = text.size();
        } else {
            line.text = text.substr(at, nl - at);
            line.end = "\n";
            at = nl + 1;
        }
        if (!line.end.empty() && !line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.end = "\r\n";
        }
        lines->push_back(std::move(line));
    }
    return true;
}

// The value as written: in double quotes when the reader would otherwise trim it or take its
// own quotes away.
std::string StoredValue(const std::string& value) {
    const bool quote = !value.empty() && (std::isspace(static_cast<unsigned char>(value.front())) ||
                                          std::isspace(static_cast<unsigned char>(value.back())) ||
                                          (value.size() >= 2 && value.front() == '"' && value.back() == '"'));
    return quote ? '"' + value + '"' : value;
}

// Applies one change to the lines: the key set to `value`, or removed (value null), or the
// whole section removed (key null). Returns whether anything changed.
bool ChangeLines(std::vector<RawLine>& lines, const char* section, const char* key, const char* value) {
    // The lines that belong to sections of this name: [first, last) ranges.
    std::vector<std::pair<size_t, size_t>> ranges;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (!SectionHeader(lines[i].text, &name)) continue;
        if (!ranges.empty() && ranges.back().second == 0) ranges.back().second = i;
        if (SameText(name, section)) ranges.push_back({i, 0});
    }
    if (!ranges.empty() && ranges.back().second == 0) ranges.back().second = lines.size();

    std::vector<bool> drop(lines.size(), false);
    bool changed = false;
    if (!key) {
        for (const auto& [first, last] : ranges)
            for (size_t i = first; i < last; ++i) drop[i] = changed = true;
    } else {
        bool written = false;
        for (const auto& [first, last] : ranges) {
            for (size_t i = first + 1; i < last; ++i) {
                std::string name;
                if (!EntryKey(lines[i].text, &name) || !SameText(name, key)) continue;
                if (!value) {
                    drop[i] = changed = true;
                } else if (!written) {
                    // The first entry is the one read; a later one of the same key stays unread.
                    const std::string text = name + "=" + StoredValue(value);
                    if (lines[i].text != text) {
                        lines[i].text = text;
                        changed = true;
                    }
                    written = true;
                }
            }
        }
        if (value && !written) {
            const std::string lineEnd = !lines.empty() && lines.front().end == "\r\n" ? "\r\n" : "\n";
            if (!lines.empty() && lines.back().end.empty()) lines.back().end = lineEnd;
            RawLine entry{std::string(key) + "=" + StoredValue(value), lineEnd};
            if (ranges.empty()) {
                if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back({"", lineEnd});
                lines.push_back({"[" + std::string(section) + "]", lineEnd});
                lines.push_back(entry);
            } else {
                // After the section's last line that is not blank.
                size_t at = ranges.front().second;
                while (at > ranges.front().first + 1 && Trim(lines[at - 1].text).empty()) --at;
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
                drop.insert(drop.begin() + static_cast<std::ptrdiff_t>(at), false);
            }
            changed = true;
        }
    }
    if (!changed) return false;
    drop.resize(lines.size(), false);  // lines added at the end stay
    std::vector<RawLine> kept;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!drop[i]) kept.push_back(std::move(lines[i]));
    lines = std::move(kept);
    return true;
}

// Replaces the file with `lines` through a temporary file beside it, so that a failure at
// any point leaves the old file whole. A symbolic link stays a link to the file it names.
bool WriteRawLines(const std::string& path, const std::vector<RawLine>& lines, bool exists) {
    std::string target = path;
    mode_t mode = 0644;
    if (exists) {
        char* real = realpath(path.c_str(), nullptr);
        if (!real) return false;
        target = real;
        std::free(real);
        struct stat st;
        if (stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        mode = st.st_mode & 07777;
    }
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    if (!exists && !MakePrivateFolders(folder)) return false;

    std::string temp = folder + "/.win.ini.XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    std::string text;
    for (const RawLine& line : lines) text += line.text + line.end;
    bool ok = fchmod(fd, mode) == 0;
    for (size_t at = 0; ok && at < text.size();) {
        const ssize_t n = write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) at += static_cast<size_t>(n);
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

bool HasLineBreak(const char* text) { return text && std::strpbrk(text, "\r\n") != nullptr; }

std::string LocaleShortDate() {
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return std::string();
    std::string picture = ShortDateFromFormat(nl_langinfo_l(D_FMT, loc));
    freelocale(loc);
    return picture;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ProfileSection(const char* section) {
    std::vector<std::pair<std::string, std::string>> entries;
    if (!section) return entries;
    for (Section& s : ReadProfile())
        if (SameText(s.name, section))
            for (auto& entry : s.entries) entries.push_back(std::move(entry));
    return entries;
}

unsigned ProfileGeneration() { return sGeneration; }

void SetProfilePath(const char* path) {
    sProfilePath = path ? path : "";
    ++sGeneration;
}

std::string ShortDateFromFormat(const char* format) {
    if (!format) return std::string();
    std::string picture;
    bool day = false, month = false, year = false;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            picture += *p;
            continue;
        }
        ++p;
        while (*p == 'E' || *p == 'O' || *p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#') ++p;
        switch (*p) {
            case 'd': picture += "dd"; day = true; break;
            case 'e': picture += "d"; day = true; break;
            case 'm': picture += "MM"; month = true; break;
            case 'b': case 'h': picture += "MMM"; month = true; break;
            case 'B': picture += "MMMM"; month = true; break;
            case 'y': picture += "yy"; year = true; break;
            case 'Y': case 'C': picture += "yyyy"; year = true; break;
            case 'D': picture += "MM/dd/yy"; day = month = year = true; break;
            case 'F': picture += "yyyy-MM-dd"; day = month = year = true; break;
            case '%': picture += '%'; break;
            case '\0': --p; break;
            default: break;  // week days, eras and the like have no place in a short date
        }
    }
    if (!(day && month && year)) return std::string();
    return Trim(picture);
}

}  // namespace plat::kernel

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, int size) {
    if (!out || size <= 0) return 0;
    if (!section) {
        std::vector<std::string> names;
        for (const auto& s : plat::kernel::ReadProfile()) names.push_back(s.name);
        return plat::kernel::CopyList(names, out, size);
    }
    auto entries = plat::kernel::ProfileSection(section);
    if (!key) {
        std::vector<std::string> names;
        for (const auto& e : entries) names.push_back(e.first);
        return plat::kernel::CopyList(names, out, size);
    }
    for (const auto& e : entries)
        if (plat::kernel::SameText(e.first, key)) return plat::kernel::CopyOut(e.second, out, size);
    if (plat::kernel::SameText(section, "intl") && plat::kernel::SameText(key, "sShortDate")) {
        std::string picture = plat::kernel::LocaleShortDate();
        if (!picture.empty()) return plat::kernel::CopyOut(picture, out, size);
    }
    return plat::kernel::CopyOut(defaultValue ? defaultValue : "", out, size);
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
    // A name or value the file's lines cannot hold is refused rather than written broken.
    if (!section || plat::kernel::Trim(section).empty() || std::strchr(section, ']') || plat::kernel::HasLineBreak(section))
        return FALSE;
    if (key && (plat::kernel::Trim(key).empty() || std::strchr(key, '=') || key[0] == ';' || key[0] == '[' ||
                plat::kernel::HasLineBreak(key)))
        return FALSE;
    if (plat::kernel::HasLineBreak(value)) return FALSE;
    const std::string path = plat::kernel::ProfilePath();
    if (path.empty()) return FALSE;
    std::vector<plat::kernel::RawLine> lines;
    bool exists = false;
    if (!plat::kernel::ReadRawLines(path, &lines, &exists)) return FALSE;
    if (!plat::kernel::ChangeLines(lines, section, key, value)) return TRUE;
    if (!plat::kernel::WriteRawLines(path, lines, exists)) return FALSE;
    ++plat::kernel::sGeneration;
    return TRUE;
}
