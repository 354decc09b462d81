// Command-line parsing and wildcard expansion.
#include "frontend/cmdline.h"

#include <cstring>

#include "frontend/fatal.h"
#include "frontend/linestore.h"
#include "frontend/state.h"
#include "platform/win16.h"

namespace {

constexpr const char* kOutOfMemory = "Out Of Memory.";
// Local-heap blocks hold at most this many bytes.
constexpr std::size_t kMaxBlock = 0xFFFF;
constexpr UINT kArgumentStep = 5;
constexpr UINT kNameStep = 4;

char sCommandName[] = "VORK";

bool Fail() {
    MessageFatalError(kOutOfMemory);
    return false;
}

// Grows a local-heap pointer array to at least `needed` entries, `step` entries at a time.
bool GrowArray(char*** array, UINT* capacity, std::size_t needed, UINT step) {
    if (needed <= *capacity) return true;
    std::size_t slots = *capacity;
    while (slots < needed) slots += step;
    const std::size_t bytes = slots * sizeof(char*);
    if (bytes > kMaxBlock) return false;
    void* block = *array ? LocalReAlloc(*array, static_cast<UINT>(bytes), LMEM_MOVEABLE | LMEM_ZEROINIT)
                         : LocalAlloc(LPTR, static_cast<UINT>(bytes));
    if (!block) return false;
    *array = static_cast<char**>(block);
    *capacity = static_cast<UINT>(slots);
    return true;
}

char* CopyText(const char* text, std::size_t length) {
    if (length + 1 > kMaxBlock) return nullptr;
    char* copy = static_cast<char*>(LocalAlloc(LPTR, static_cast<UINT>(length + 1)));
    if (copy) std::memcpy(copy, text, length);
    return copy;
}

bool IsCommandName(const char* word) {
    for (const char* name = COMMAND_NAME;; ++word, ++name) {
        char c = *word;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != *name) return false;
        if (!c) return true;
    }
}

// Stage 1: finds the first redirection of the line and cuts it out. False only when out of
// memory.
bool TakeRedirection(char* line) {
    WORD arrows = 0;
    bool inQuotes = false;
    bool backslash = false;
    std::size_t first = 0;
    for (std::size_t i = 0;; ++i) {
        const char c = line[i];
        if (c == '\\' && arrows == 0) {
            backslash = true;
            continue;
        }
        if (c == '"') {
            // Once a backslash has been seen, quotes no longer change the quote state.
            if (!backslash) inQuotes = !inQuotes;
            continue;
        }
        if (c == '>') {
            if (!inQuotes) {
                if (arrows == 0) first = i;
                ++arrows;
            }
            continue;
        }
        if (c == ' ') continue;
        if (arrows == 0) {
            if (c == '\0') return true;
            continue;
        }

        // The name starts here and ends at the next space or the end of the line.
        std::size_t end = i;
        while (line[end] && line[end] != ' ') ++end;
        char* name = CopyText(line + i, end - i);
        if (!name) return false;
        if (sOutput.redirectName) LocalFree(sOutput.redirectName);
        sOutput.redirectName = name;
        sOutput.redirectMode = arrows;
        std::memmove(line + first, line + end, std::strlen(line + end) + 1);
        return true;
    }
}

// Stage 2: the words of the line, cut out in place, behind "VORK".
bool SplitWords(char* line, char*** words, UINT* count) {
    UINT capacity = 0;
    if (!GrowArray(words, &capacity, 1, kArgumentStep)) return false;
    (*words)[0] = sCommandName;
    *count = 1;

    char* p = line;
    while (*p) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        char* word = p;
        while (*p && *p != ' ') ++p;
        if (*p) *p++ = '\0';

        if (*count == 1 && sNameWordSkipped == 0 && IsCommandName(word)) {
            sNameWordSkipped = 1;
            continue;
        }
        if (!GrowArray(words, &capacity, *count + 1, kArgumentStep)) return false;
        (*words)[(*count)++] = word;
    }
    return true;
}

bool IsWildcardWord(const char* word) {
    if (word[0] == '"' || word[0] == '\'') return false;
    return std::strpbrk(word, "*?") != nullptr;
}

// Stage 3: copies the words into a new array, replacing each wildcard word by the names of
// the normal files it matches.
bool ExpandWords(CommandLine* cl, char** words, UINT count, char*** result, UINT* resultCount) {
    UINT capacity = 0;
    UINT n = 0;
    for (UINT i = 0; i < count; ++i) {
        if (!GrowArray(result, &capacity, static_cast<std::size_t>(n) + 2, kArgumentStep)) return false;
        char* word = words[i];
        if (!IsWildcardWord(word)) {
            (*result)[n++] = word;
            continue;
        }

        std::size_t dirLength = 0;
        for (std::size_t k = 0; word[k]; ++k)
            if (word[k] == '\\' || word[k] == '/' || word[k] == ':') dirLength = k + 1;

        dos::FindData found;
        for (int rc = dos::FindFirst(word, 0, &found); rc == 0; rc = dos::FindNext(&found)) {
            const std::size_t nameLength = found.name.size();
            if (dirLength + nameLength + 1 > kMaxBlock) return false;
            char* name = static_cast<char*>(LocalAlloc(LPTR, static_cast<UINT>(dirLength + nameLength + 1)));
            if (!name) return false;
            std::memcpy(name, word, dirLength);
            std::memcpy(name + dirLength, found.name.data(), nameLength);
            if (!GrowArray(&cl->expandedNames, &cl->expandedCapacity, cl->expandedCount + 1, kNameStep)) {
                LocalFree(name);
                return false;
            }
            cl->expandedNames[cl->expandedCount++] = name;
            if (!GrowArray(result, &capacity, static_cast<std::size_t>(n) + 2, kArgumentStep)) return false;
            (*result)[n++] = name;
        }
    }
    (*result)[n] = nullptr;
    *resultCount = n;
    return true;
}

}  // namespace

BOOL CopyCommandLine(CommandLine* cl, LPCSTR line) {
    if (!line) line = "";
    cl->lineCopy = CopyText(line, std::strlen(line));
    if (!cl->lineCopy) return Fail();
    return TRUE;
}

BOOL SplitCommandLine(CommandLine* cl) {
    if (!cl->lineCopy && !CopyCommandLine(cl, "")) return FALSE;
    char** words = nullptr;
    UINT count = 0;
    char** expanded = nullptr;
    UINT expandedCount = 0;

    const bool ok = TakeRedirection(cl->lineCopy) && SplitWords(cl->lineCopy, &words, &count) &&
                    ExpandWords(cl, words, count, &expanded, &expandedCount);
    if (words) LocalFree(words);
    if (!ok) {
        if (expanded) LocalFree(expanded);
        FreeExpandedNames(cl);
        cl->argc = 0;
        cl->argv = nullptr;
        return Fail();
    }
    cl->argc = static_cast<int>(expandedCount);
    cl->argv = expanded;
    return TRUE;
}

BOOL ParseCommandLine(CommandLine* cl, LPCSTR line) { return CopyCommandLine(cl, line) && SplitCommandLine(cl); }

void FreeExpandedNames(CommandLine* cl) {
    for (UINT i = 0; i < cl->expandedCount; ++i) LocalFree(cl->expandedNames[i]);
    if (cl->expandedNames) LocalFree(cl->expandedNames);
    cl->expandedNames = nullptr;
    cl->expandedCount = 0;
    cl->expandedCapacity = 0;
}

void FreeParsedCommandLine(CommandLine* cl) {
    FreeExpandedNames(cl);
    if (cl->argv) LocalFree(cl->argv);
    if (cl->lineCopy) LocalFree(cl->lineCopy);
    cl->argv = nullptr;
    cl->argc = 0;
    cl->lineCopy = nullptr;
}
