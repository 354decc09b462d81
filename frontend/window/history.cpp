// The edit line's command history. The lines live in memory, oldest first, and each line that
// runs is appended to the history file at once, so that a second window or a crash loses
// nothing; the file is read on first use and rewritten shorter when it has grown well past
// what is kept. Every failure to read or write the file is silent: only the history suffers.
// The lines are kept in UTF-8, in memory and in the file (a line of the file that is not UTF-8
// was written in Windows-1252 by an earlier version), and shown in the set of the display mode:
// UTF-8 in the UTF-8 mode, else Windows-1252 with "?" for what that set lacks.
#include "frontend/window/history.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/window/utf8_text.h"
#include "platform/win16.h"

namespace {

// The file is rewritten with only the kept lines once it holds this many.
constexpr std::size_t REWRITE_AT = 2 * HISTORY_LIMIT;

struct History {
    bool loaded = false;
    std::string path;
    std::vector<std::string> lines;
    std::size_t fileLines = 0;  // lines in the file as far as we know
    bool folderMade = false;
    bool browsing = false;
    std::size_t browse = 0;  // the line shown while browsing
    std::string draft;       // what the edit line held when browsing began
};
History sHistory;

// A run line as kept: one line, so a line break (only the start-up line can hold one) counts
// as a blank.
std::string OneLine(const char* line) {
    std::string text = line ? line : "";
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// Keeps `line` unless it is empty or repeats the newest; true when it was kept.
bool Keep(std::vector<std::string>& lines, std::string line) {
    if (line.empty() || (!lines.empty() && lines.back() == line)) return false;
    lines.push_back(std::move(line));
    if (lines.size() > static_cast<std::size_t>(HISTORY_LIMIT))
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(lines.size() - HISTORY_LIMIT));
    return true;
}

// Makes the folders above the history file, from the top down.
void MakeFolders(const std::string& path) {
    if (sHistory.folderMade) return;
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        plat::dos::MakeDirectory(path.substr(0, slash).c_str());
    sHistory.folderMade = true;
}

bool WriteLines(std::FILE* f, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (std::fwrite(line.data(), 1, line.size(), f) != line.size() || std::fputc('\n', f) == EOF) return false;
    }
    return true;
}

// The file anew with only the kept lines, through a temporary file that replaces it whole.
void Rewrite() {
    const std::string& path = sHistory.path;
    if (path.empty()) return;
    MakeFolders(path);
    const std::string temporary = path + ".new";
    std::FILE* f = rtl::fopen(temporary.c_str(), "wb");
    if (!f) return;
    const bool written = WriteLines(f, sHistory.lines);
    const bool closed = std::fclose(f) == 0;
    if (written && closed && plat::dos::RenameFile(temporary.c_str(), path.c_str()) == plat::dos::ERR_NONE) {
        sHistory.fileLines = sHistory.lines.size();
        return;
    }
    std::remove(temporary.c_str());
}

void Load() {
    if (sHistory.loaded) return;
    sHistory.loaded = true;
    sHistory.path = HistoryPath();
    if (sHistory.path.empty()) return;
    std::FILE* f = rtl::fopen(sHistory.path.c_str(), "rb");
    if (!f) return;
    std::string line;
    bool tooLong = false;
    std::size_t count = 0;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c != '\n') {
            if (line.size() < HISTORY_LONGEST_LINE) line += static_cast<char>(c);
            else tooLong = true;
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!IsUtf8(line)) line = AnsiToUtf8(line);
        if (!tooLong) Keep(sHistory.lines, std::move(line));
        line.clear();
        tooLong = false;
        ++count;
    }
    if (!line.empty()) {
        if (!IsUtf8(line)) line = AnsiToUtf8(line);
        if (!tooLong) Keep(sHistory.lines, std::move(line));
        ++count;
    }
    std::fclose(f);
    sHistory.fileLines = count;
    if (count >= REWRITE_AT) Rewrite();
}

// A kept line in the set of the display mode.
std::string Shown(const std::string& line) { return PaneShowsUtf8() ? line : Utf8ToAnsi(line); }

void Append(const std::string& line) {
    const std::string& path = sHistory.path;
    if (path.empty()) return;
    MakeFolders(path);
    std::FILE* f = rtl::fopen(path.c_str(), "ab");
    if (!f) return;
    const bool written = WriteLines(f, {line});
    if (std::fclose(f) == 0 && written) ++sHistory.fileLines;
    if (sHistory.fileLines >= REWRITE_AT) Rewrite();
}

}  // namespace

std::string HistoryPath() {
    // A relative XDG_STATE_HOME is not to be used; the default stands instead.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/vork/history";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/state/vork/history";
    return std::string();
}

void HistoryAdd(const char* line) {
    Load();
    std::string text = OneLine(line);
    if (!PaneShowsUtf8()) text = AnsiToUtf8(text);
    HistoryResetBrowse();
    if (text.size() > HISTORY_LONGEST_LINE || !Keep(sHistory.lines, text)) return;
    Append(text);
}

bool HistoryOlder(const std::string& current, std::string* out) {
    Load();
    if (!sHistory.browsing) {
        if (sHistory.lines.empty()) return false;
        sHistory.browsing = true;
        sHistory.draft = current;
        sHistory.browse = sHistory.lines.size();
    }
    if (sHistory.browse == 0) return false;
    --sHistory.browse;
    *out = Shown(sHistory.lines[sHistory.browse]);
    return true;
}

bool HistoryNewer(std::string* out) {
    if (!sHistory.browsing) return false;
    if (sHistory.browse + 1 < sHistory.lines.size()) {
        ++sHistory.browse;
        *out = Shown(sHistory.lines[sHistory.browse]);
        return true;
    }
    // Past the newest line: back to what was there before browsing.
    *out = sHistory.draft;
    HistoryResetBrowse();
    return true;
}

void HistoryResetBrowse() {
    sHistory.browsing = false;
    sHistory.browse = 0;
    sHistory.draft.clear();
}

const std::vector<std::string>& HistoryLines() {
    Load();
    return sHistory.lines;
}

void HistoryForget() { sHistory = History{}; }
