// Profile strings from win.ini. The file is read afresh on each call (it is small and read
// rarely), so edits show at once. Sections and keys are matched without regard to case.
#include <algorithm>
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
#include <unistd.h>

#include "platform/kernel/kernel_internal.h"
#include "platform/win16/kernel.h"

namespace kernel {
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

std::vector<Section> ReadProfile() {
    std::vector<Section> sections;
    const std::string path = sProfilePath.empty() ? DefaultProfilePath() : sProfilePath;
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

}  // namespace kernel

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, int size) {
    if (!out || size <= 0) return 0;
    if (!section) {
        std::vector<std::string> names;
        for (const auto& s : kernel::ReadProfile()) names.push_back(s.name);
        return kernel::CopyList(names, out, size);
    }
    auto entries = kernel::ProfileSection(section);
    if (!key) {
        std::vector<std::string> names;
        for (const auto& e : entries) names.push_back(e.first);
        return kernel::CopyList(names, out, size);
    }
    for (const auto& e : entries)
        if (kernel::SameText(e.first, key)) return kernel::CopyOut(e.second, out, size);
    if (kernel::SameText(section, "intl") && kernel::SameText(key, "sShortDate")) {
        std::string picture = kernel::LocaleShortDate();
        if (!picture.empty()) return kernel::CopyOut(picture, out, size);
    }
    return kernel::CopyOut(defaultValue ? defaultValue : "", out, size);
}
