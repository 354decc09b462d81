// The built-in commands: cd, dir, cls, type and the drive command. They print through standard
// output with capture on, so their output is shown in the pane and kept in sOutput like any
// command's; they never redirect and never copy to the clipboard.
#include "frontend/host/builtins.h"

#include "console/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/host/linestore.h"
#include "frontend/host/output_view.h"
#include "frontend/host/state.h"
#include "platform/win16.h"

namespace {

struct BuiltinName {
    const char* name;
    int16_t result;
};

constexpr BuiltinName kBuiltins[] = {
    {"cd", BUILTIN_CD},
    {"dir", BUILTIN_DIR},
    {"cls", BUILTIN_CLS},
    {"type", BUILTIN_TYPE},
};

// Local-heap blocks hold at most this many bytes.
constexpr std::size_t kMaxBlock = 0xFFFF;
// The current directory buffer of "cd": DOS paths fit in it; a longer host path gets a
// buffer of its own size instead of being cut.
constexpr std::size_t kDirectoryBuffer = 128;
constexpr std::size_t kTypeBlock = 4 * BUFSIZ;
// Find attribute mask of "dir": everything but hidden entries.
constexpr unsigned kDirAttributes = 0xFD;

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetters(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

bool SameName(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && SameLetters(a.data(), b, a.size());
}

// The drive number a text names with its first character ("A" is 1).
int DriveOf(const char* text) { return static_cast<unsigned char>(Upper(text[0])) - 64; }

// Leaves the double quotes out of `text`; whether it had any.
bool RemoveQuotes(char* text) {
    bool had = false;
    char* out = text;
    for (const char* p = text; *p; ++p) {
        if (*p == '"') had = true;
        else *out++ = *p;
    }
    *out = '\0';
    return had;
}

void TrimEnd(char* line) {
    std::size_t n = std::strlen(line);
    while (n > 0 && IsWhite(line[n - 1])) line[--n] = '\0';
}

std::size_t WordLength(const char* line) {
    std::size_t n = 0;
    while (line[n] && !IsWhite(line[n])) ++n;
    return n;
}

bool EndsWith(const char* text, const char* tail) {
    const std::size_t n = std::strlen(text), m = std::strlen(tail);
    return n >= m && std::memcmp(text + n - m, tail, m) == 0;
}

// ---- Names -----------------------------------------------------------------------------------
// The names on a built-in's line are given to DOS as the edit line holds them (ANSI text, the
// set the file services read names in); the names DOS gives back are shown in the pane's set.
// For every name both sets hold this is the conversion to OEM and back that the line would
// take; a name with letters only ANSI has (ã, Ø, €) stays whole in the ANSI modes.

bool PaneShowsAnsi() { return toggles().sCharSetMode == IDM_ANSI || toggles().sCharSetMode == IDM_COURIER; }

bool PaneShowsUtf8() { return toggles().sCharSetMode == IDM_UTF8; }

plat::dos::NameCodePage PaneNames() {
    if (PaneShowsUtf8()) return plat::dos::NAMES_UTF8;  // the line and the pane hold UTF-8
    return PaneShowsAnsi() ? plat::dos::NAMES_ANSI : plat::dos::NAMES_OEM;
}

// Typed text about to be shown in the pane, converted in place.
char* ShowTyped(char* text) {
    if (!PaneShowsAnsi() && !PaneShowsUtf8()) ConvertCharSet(TRUE, text);
    return text;
}

// ---- cd --------------------------------------------------------------------------------------

// The current directory of the current drive ("C:\dir") as the pane shows it, in a local block
// of at least 128 bytes, or null when it cannot be read or allocated. The caller frees it.
char* CurrentDirectory() {
    std::string dir;
    if (!plat::dos::GetCurrentDirectory(0, &dir, PaneNames())) return nullptr;
    const std::size_t size = dir.size() + 1 > kDirectoryBuffer ? dir.size() + 1 : kDirectoryBuffer;
    if (size > kMaxBlock) return nullptr;
    char* buffer = static_cast<char*>(LocalAlloc(LPTR, static_cast<UINT>(size)));
    if (buffer) std::memcpy(buffer, dir.c_str(), dir.size());
    return buffer;
}

void ChangeDirectoryCommand(char* line) {
    const std::size_t word = WordLength(line);
    if (!line[word]) {
        if (char* dir = CurrentDirectory()) {
            std::printf("Current directory is %s\n\n", dir);
            LocalFree(dir);
        }
        return;
    }
    char* argument = line + word + 1;
    while (*argument == ' ') ++argument;
    if (argument[0] && argument[1] == ':') plat::dos::SetDrive(DriveOf(argument));
    if (plat::dos::ChangeDirectory(argument) != 0) {
        std::printf("No such directory: %s \n\n", ShowTyped(argument));
        return;
    }
    if (char* dir = CurrentDirectory()) {
        std::printf("Directory changed to %s\n\n", dir);
        LocalFree(dir);
    }
}

// ---- dir -------------------------------------------------------------------------------------

// The size of a found file. The find record holds at most 4 GiB - 1; a file at that mark is
// measured by opening it, so files past 4 GiB show their true size.
uint64_t FileSize(const plat::dos::FindData& found, const std::string& folder) {
    const uint64_t size = found.size;
    if (size < 0xFFFFFFFFu) return size;
    std::FILE* f = rtl::fopen((folder + found.hostName).c_str(), "rb");
    if (!f) return size;
    uint64_t measured = size;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long end = std::ftell(f);
        if (end >= 0) measured = static_cast<uint64_t>(end);
    }
    std::fclose(f);
    return measured;
}

// A name padded with blanks to 24 columns of the pane: a byte is a column, but in UTF-8 the
// pane's font tells the cells of each character (a wide one takes two).
std::string NameColumn(std::string name) {
    std::size_t columns = name.size();
    if (PaneShowsUtf8()) {
        columns = 0;
        for (std::size_t at = 0; at < name.size();) {
            int cells = 0;
            const LONG n = GetCharCells(sStdoutWindow.font, name.data() + at, static_cast<LONG>(name.size() - at),
                                        static_cast<LONG>(columns), &cells);
            at += n > 0 ? static_cast<std::size_t>(n) : 1;
            columns += static_cast<std::size_t>(cells);
        }
    }
    if (columns < 24) name.append(24 - columns, ' ');
    return name;
}

void PrintEntry(const plat::dos::FindData& found, const std::string& folder, uint32_t* files, uint64_t* total) {
    const std::string name = NameColumn(plat::dos::NameInCodePage(found.hostName, PaneNames()));
    if (found.attrib & plat::dos::ATTR_SUBDIR) {
        std::printf("%s    <DIR>", name.c_str());
    } else {
        const uint64_t size = FileSize(found, folder);
        std::printf("%s %8llu", name.c_str(), static_cast<unsigned long long>(size));
        *total += size;
        ++*files;
    }
    const int day = found.wrDate & 0x1F;
    const int month = (found.wrDate >> 5) & 0x0F;
    const int year = (found.wrDate >> 9) + 80;
    const int hours = found.wrTime >> 11;
    const int minutes = (found.wrTime >> 5) & 0x3F;
    const int seconds = (found.wrTime & 0x1F) * 2;
    std::printf("  %s  %02d:%02d:%02d\n", FormatFileDate(day, month, year), hours, minutes, seconds);
}

void DirectoryCommand(char* line, bool quoted) {
    const std::size_t length = std::strlen(line);
    const std::size_t word = WordLength(line);
    const char* argument = line[word] ? line + word + 1 : line + length;
    const int freeDrive = argument[0] && argument[1] == ':' ? DriveOf(argument) : 0;

    // The last component: after the last white space or path separator of the line (of a
    // quoted argument, after its last path separator: its blanks are part of the name).
    const char* last = quoted ? argument : line;
    for (const char* p = last; *p; ++p)
        if ((!quoted && IsWhite(*p)) || *p == '\\' || *p == '/') last = p + 1;

    if (length + 5 > kMaxBlock) return;
    char* pattern = static_cast<char*>(LocalAlloc(LPTR, static_cast<UINT>(length + 5)));
    if (!pattern) return;
    if (!line[word]) {
        std::strcpy(pattern, "*.*");
    } else {
        std::strcpy(pattern, argument);
        const bool driveOnly = std::strlen(argument) == 2 && argument[1] == ':';
        if (EndsWith(line, "\\") || EndsWith(line, "/") || driveOnly) std::strcat(pattern, "*.*");
        if (EndsWith(line, "..")) std::strcat(pattern, "\\*.*");
    }

    plat::dos::FindData found;
    std::string search = pattern;
    int rc = plat::dos::FindFirst(search.c_str(), kDirAttributes, &found);
    if (rc == 0 && (found.attrib & plat::dos::ATTR_SUBDIR) && SameName(found.name, last)) {
        // The argument named a directory: list what is in it. The name is taken as the file
        // system spells it, which a case-sensitive file system needs to find the folder again
        // (and its stored name where it has characters that names here cannot hold).
        const std::size_t n = std::strlen(pattern), m = found.name.size();
        if (n >= m && SameLetters(pattern + n - m, found.name.data(), m)) {
            std::memcpy(pattern + n - m, found.name.data(), m);
            search.replace(n - m, m, found.nameComplete ? found.name : found.hostName);
        }
        std::strcat(pattern, "\\*.*");
        search += "\\*.*";
        rc = plat::dos::FindFirst(search.c_str(), kDirAttributes, &found);
    }

    // The folder part of the pattern in the reading that found the entries, for measuring
    // large files.
    const std::string folder = rc == 0 ? search.substr(0, found.folderLength) : std::string();

    std::printf("Directory of %s\n", ShowTyped(pattern));
    LocalFree(pattern);
    if (rc != 0) {
        std::printf("  No matching files found.\n\n");
        return;
    }

    uint32_t files = 0;
    uint64_t total = 0;
    do {
        if (rtl::pollStop()) return;  // stopped: the listing so far stays
        PrintEntry(found, folder, &files, &total);
    } while (plat::dos::FindNext(&found) == 0);

    const int64_t freeBytes = plat::dos::DiskFree(freeDrive);
    std::printf("\n%lu Files, %llu Bytes total, %lld Bytes free\n", static_cast<unsigned long>(files),
                static_cast<unsigned long long>(total), static_cast<long long>(freeBytes));
}

// ---- type ------------------------------------------------------------------------------------

void TypeCommand(char* line) {
    char* space = std::strchr(line, ' ');
    if (!space || !space[1]) {
        std::printf("Invalid number of parameters\n");
        return;
    }
    char* name = space + 1;
    std::FILE* f = rtl::fopen(name, "rb");
    if (!f) {
        std::printf("Cannot open file: %s\n", ShowTyped(name));
        return;
    }
    // The file goes out in whole blocks of many lines, the same bytes in the same order, zero
    // bytes included: a block a whole number of stream buffers long, after what the stream
    // holds has gone out, is handed on in large writes instead of one for each line.
    std::fflush(stdout);
    static char block[kTypeBlock];
    std::size_t used = 0;
    uint64_t read = 0;
    char lastByte = '\n';
    while ((used = std::fread(block, 1, sizeof block, f)) == sizeof block) {
        std::fwrite(block, 1, used, stdout);
        read += used;
        lastByte = block[used - 1];
        if (rtl::pollStop()) {  // stopped: what was read so far has gone out
            used = 0;
            break;
        }
    }
    if (used) {
        std::fwrite(block, 1, used, stdout);
        read += used;
        lastByte = block[used - 1];
    }
    // A read that failed part way is said after what was read, on a line of its own, at the
    // first byte that could not be read (as the comparison says it); a read that a stop ended
    // is no read error.
    if (std::ferror(f) && rtl::stopCause() == rtl::STOP_NONE) {
        if (lastByte != '\n') std::printf("\n");
        std::printf("Read error in %s at %llX.\n", ShowTyped(name), static_cast<unsigned long long>(read));
    }
    std::fclose(f);
}

}  // namespace

int16_t FindBuiltin(LPCSTR line) {
    if (!line) return BUILTIN_NONE;
    const std::size_t word = WordLength(line);
    if (word == 0) return BUILTIN_NONE;
    for (const BuiltinName& b : kBuiltins)
        if (std::strlen(b.name) == word && SameLetters(line, b.name, word)) return b.result;
    return BUILTIN_NONE;
}

int16_t RunBuiltin(LPSTR line) {
    if (!line) return BUILTIN_NONE;
    TrimEnd(line);
    --sOutput.busy;

    int16_t result = BUILTIN_NONE;
    if (line[0] && line[1] == ':' && line[2] == '\0') {
        plat::dos::SetDrive(DriveOf(line));
        std::printf("Current drive is %c:\n", static_cast<char>(plat::dos::GetDrive() + 64));
        result = BUILTIN_DRIVE;
    } else {
        result = FindBuiltin(line);
        // A name in double quotes (as a dropped name with a blank comes) is the name without
        // them: a DOS name holds no quote.
        bool quoted = false;
        if (result == BUILTIN_CD || result == BUILTIN_DIR || result == BUILTIN_TYPE) quoted = RemoveQuotes(line);
        switch (result) {
            case BUILTIN_CD: ChangeDirectoryCommand(line); break;
            case BUILTIN_DIR: DirectoryCommand(line, quoted); break;
            case BUILTIN_TYPE: TypeCommand(line); break;
            default: break;  // cls: the runner has already cleared the pane and the store
        }
    }

    // What is still buffered belongs to this command's output.
    std::fflush(stdout);
    ++sOutput.busy;
    ViewShowEnd(FALSE);
    return result;
}

LPSTR ConvertCharSet(BOOL toOem, LPSTR text) {
    if (!text) return text;
    // The OEM display modes show the names as DOS gives them.
    if (!toOem && toggles().sCharSetMode != IDM_ANSI && toggles().sCharSetMode != IDM_COURIER) return text;
    const std::size_t size = std::strlen(text) + 1;
    if (size > kMaxBlock) return text;
    char* copy = static_cast<char*>(LocalAlloc(LPTR, static_cast<UINT>(size)));
    if (!copy) return text;
    std::memcpy(copy, text, size);
    if (toOem)
        AnsiToOem(copy, text);
    else
        OemToAnsi(copy, text);
    LocalFree(copy);
    return text;
}

namespace {
char sDateOrder = 0;  // the first letter of sShortDate, upper case; 0 until first read
}

LPCSTR FormatFileDate(int day, int month, int year) {
    static char text[16];
    if (sDateOrder == 0) {
        char setting[9] = {0};
        GetProfileString("intl", "sShortDate", "MM/DD/YY", setting, sizeof setting);
        sDateOrder = Upper(setting[0]);
        if (sDateOrder == 0) sDateOrder = 'M';
    }
    // Years count from 1900; from 2000 on only the last two digits are shown.
    year %= 100;
    int first = month, second = day, third = year;
    if (sDateOrder == 'D') {
        first = day;
        second = month;
    } else if (sDateOrder == 'Y') {
        first = year;
        third = day;
        second = month;
    }
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", first, second, third);
    return text;
}

void ForgetFileDateOrder() { sDateOrder = 0; }
