// Names between the character set a program's text is in (ANSI or OEM) and the file system's
// UTF-8. A stored name that is not UTF-8 is read as Latin-1; a name given in the program's set
// is looked for as UTF-8 first, then as Latin-1 bytes (so such a name is found again byte for
// byte), then as the bytes given (a host name handed through unchanged).
#include <dirent.h>

#include <cctype>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/dos/dos_internal.h"
#include "platform/internal/bridge.h"
#include "platform/win16/dos.h"

namespace plat::dos {
namespace {

NameCodePage sNameCodePage = NAMES_ANSI;

bool IsAscii(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The code points of well-formed UTF-8, or false.
bool DecodeUtf8(const std::string& text, std::u32string* out) {
    out->clear();
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out->push_back(c);
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + static_cast<size_t>(extra) >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out->push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

std::string EncodeUtf8(const std::u32string& text) {
    std::string out;
    for (const char32_t cp : text) out += plat::ToUtf8(cp);
    return out;
}

// The byte of `cp` in the set, or -1. Control bytes never stand for a character of a name,
// so a listing line cannot be broken by one.
int ByteInSet(char32_t cp, NameCodePage set) {
    if (cp < 0x20 || cp == 0x7F) return -1;
    const int b = set == NAMES_OEM ? plat::UnicodeToCp437(cp) : plat::UnicodeToCp1252(cp);
    if (b < 0x20 || b == 0x7F) return -1;
    return b;
}

// The host names a part of a name given in `set` may stand for, the likeliest first.
std::vector<std::string> Candidates(const std::string& part, NameCodePage set) {
    if (set == NAMES_HOST || set == NAMES_UTF8 || IsAscii(part)) return {part};
    const std::u32string points = TextCodePoints(part, set);
    std::vector<std::string> out{EncodeUtf8(points)};
    auto add = [&](const std::string& name) {
        for (const std::string& have : out)
            if (have == name) return;
        out.push_back(name);
    };
    std::string latin1;
    bool fits = true;
    for (const char32_t cp : points) {
        if (cp > 0xFF) {
            fits = false;
            break;
        }
        latin1 += static_cast<char>(cp);
    }
    if (fits) add(latin1);
    add(part);
    return out;
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::u32string TextCodePoints(const std::string& text, NameCodePage set) {
    std::u32string out;
    if (set == NAMES_UTF8) return NameCodePoints(text, set);
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        char32_t cp = b;
        if (b >= 0x20 && b != 0x7F && set != NAMES_HOST) {
            cp = set == NAMES_OEM ? plat::Cp437ToUnicode(b) : plat::Cp1252ToUnicode(b);
            if (cp == 0) cp = b;  // a byte the set leaves undefined keeps its Latin-1 value
        }
        out.push_back(cp);
    }
    return out;
}

std::u32string NameCodePoints(const std::string& hostName, NameCodePage set) {
    std::u32string out;
    if (set != NAMES_HOST && DecodeUtf8(hostName, &out)) return out;
    out.clear();
    for (const char c : hostName) out.push_back(static_cast<unsigned char>(c));
    return out;
}

std::string HostPart(const std::string& folder, const std::string& part) {
    if (part.empty() || part == "." || part == "..") return part;
    const std::vector<std::string> candidates = Candidates(part, CurrentNameCodePage());
    if (candidates.size() == 1) return candidates[0];
    std::string prefix = folder.empty() ? std::string() : folder;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    for (const std::string& name : candidates)
        if (Exists(prefix + name)) return name;
    return candidates[0];  // nothing of the name yet: it will be made in UTF-8
}

std::string HostPartIgnoringCase(const std::string& folder, const std::string& part) {
    const std::string exact = HostPart(folder, part);
    if (exact.empty() || exact == "." || exact == "..") return exact;
    std::string prefix = folder.empty() ? std::string(".") : folder;
    if (prefix.back() != '/') prefix += '/';
    if (Exists(prefix + exact)) return exact;
    DIR* dir = opendir(prefix.c_str());
    if (!dir) return exact;
    auto sameLetters = [](const std::string& a, const char* b) {
        std::size_t i = 0;
        for (; i < a.size() && b[i]; ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return i == a.size() && !b[i];
    };
    std::string match;
    int matches = 0;
    while (const dirent* entry = readdir(dir)) {
        if (!sameLetters(exact, entry->d_name)) continue;
        match = entry->d_name;
        if (++matches > 1) break;
    }
    closedir(dir);
    return matches == 1 ? match : exact;
}

std::string HostFormAsWritten(const std::string& text) {
    if (CurrentNameCodePage() == NAMES_HOST || CurrentNameCodePage() == NAMES_UTF8 || IsAscii(text)) return text;
    std::string out;
    size_t at = 0;
    while (at <= text.size()) {
        size_t slash = text.find('/', at);
        if (slash == std::string::npos) slash = text.size();
        out += HostPart(out.empty() ? std::string(".") : out, text.substr(at, slash - at));
        if (slash < text.size()) out += '/';
        at = slash + 1;
    }
    return out;
}

std::string NameInCodePage(const std::string& hostName, NameCodePage set, bool* complete) {
    if (complete) *complete = true;
    if (set == NAMES_HOST || set == NAMES_UTF8) return hostName;
    std::string out;
    for (const char32_t cp : NameCodePoints(hostName, set)) {
        const int b = ByteInSet(cp, set);
        if (b < 0 && complete) *complete = false;
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

void SetNameCodePage(NameCodePage codePage) { sNameCodePage = codePage; }
NameCodePage CurrentNameCodePage() { return sNameCodePage; }

}  // namespace plat::dos
