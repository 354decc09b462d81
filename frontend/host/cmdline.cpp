// Command-line parsing and wildcard expansion.
#include "frontend/host/cmdline.h"

#include <cstdint>
#include <cstring>

#include "frontend/host/fatal.h"
#include "frontend/host/global_block.h"
#include "frontend/host/linestore.h"
#include "frontend/host/state.h"
#include "frontend/host/redirect_file.h"
#include "platform/win16.h"

namespace {

constexpr const char* kOutOfMemory = "Out Of Memory.";
// Local-heap blocks hold at most this many bytes.
constexpr std::size_t kMaxBlock = 0xFFFF;
constexpr uint32_t kArgumentStep = 5;
constexpr uint32_t kNameStep = 4;

char sCommandName[] = "VORK";

bool Fail() {
    MessageFatalError(kOutOfMemory);
    return false;
}

// A global block of `bytes`, zero-filled, locked; null when there is no memory.
void* NewGlobal(HGLOBAL* block, std::size_t bytes) {
    return NewLockedGlobal(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes, block);
}

// A pointer array in global memory, kept locked while it exists.
struct PointerArray {
    HGLOBAL block = 0;
    char** items = nullptr;
    uint32_t capacity = 0;
};

// Grows the array to at least `needed` entries, `step` entries at a time; the new entries are
// null. A failed growth leaves the array as it was.
bool GrowArray(PointerArray* array, std::size_t needed, uint32_t step) {
    if (needed <= array->capacity) return true;
    std::size_t slots = array->capacity;
    while (slots < needed) slots += step;
    const std::size_t bytes = slots * sizeof(char*);
    if (slots > UINT32_MAX || bytes > UINT32_MAX) return false;
    if (!array->block) {
        void* data = NewGlobal(&array->block, bytes);
        if (!data) return false;
        array->items = static_cast<char**>(data);
    } else {
        GlobalUnlock(array->block);
        const HGLOBAL grown = GlobalReAlloc(array->block, static_cast<DWORD>(bytes), GMEM_MOVEABLE | GMEM_ZEROINIT);
        if (grown) array->block = grown;
        array->items = static_cast<char**>(GlobalLock(array->block));
        if (!grown || !array->items) return false;
    }
    array->capacity = static_cast<uint32_t>(slots);
    return true;
}

void FreeArray(PointerArray* array) {
    FreeLockedGlobal(&array->block);
    array->items = nullptr;
    array->capacity = 0;
}

// A zero-filled local block for a text of `length` bytes and its NUL.
char* NewText(std::size_t length) {
    if (length + 1 > kMaxBlock) return nullptr;
    return static_cast<char*>(LocalAlloc(LPTR, static_cast<UINT>(length + 1)));
}

bool IsCommandName(const char* word) {
    for (const char* name = COMMAND_NAME;; ++word, ++name) {
        char c = *word;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != *name) return false;
        if (!c) return true;
    }
}

// The word at `p` (not a space) runs to the first space outside double quotes or to the end of
// the line (an unmatched quote runs to the end). Returns where it ends; `textLength` is the
// length of its text without the quotes (what is between them stays, spaces included).
const char* WordEnd(const char* p, std::size_t* textLength) {
    bool quoted = false;
    std::size_t length = 0;
    for (; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (*p == ' ' && !quoted) break;
        ++length;
    }
    *textLength = length;
    return p;
}

// Copies the word's text from `from` to `to` (which may be `from` itself), quotes left out.
void CopyUnquoted(const char* from, const char* end, char* to) {
    for (; from < end; ++from)
        if (*from != '"') *to++ = *from;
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
        if (c == '"' && arrows == 0) {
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

        // The name starts here and ends at the next space outside double quotes or the end
        // of the line, its quotes left out.
        std::size_t nameLength = 0;
        const std::size_t end = static_cast<std::size_t>(WordEnd(line + i, &nameLength) - line);
        char* name = NewText(nameLength);
        if (!name) return false;
        CopyUnquoted(line + i, line + end, name);
        if (redirect().redirectName) LocalFree(redirect().redirectName);
        redirect().redirectName = name;
        redirect().redirectMode = arrows;
        std::memmove(line + first, line + end, std::strlen(line + end) + 1);
        return true;
    }
}

// Stage 2: the words of the line, cut out in place, behind "VORK".
bool SplitWords(char* line, PointerArray* words, std::size_t* count) {
    if (!GrowArray(words, 1, kArgumentStep)) return false;
    words->items[0] = sCommandName;
    *count = 1;

    char* p = line;
    while (*p) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        // A word in double quotes is one word, spaces included, the quotes left out.
        char* word = p;
        std::size_t length = 0;
        char* end = const_cast<char*>(WordEnd(p, &length));
        p = *end ? end + 1 : end;
        CopyUnquoted(word, end, word);
        word[length] = '\0';

        if (*count == 1 && hostRun().sNameWordSkipped == 0 && IsCommandName(word)) {
            hostRun().sNameWordSkipped = 1;
            continue;
        }
        if (!GrowArray(words, *count + 1, kArgumentStep)) return false;
        words->items[(*count)++] = word;
    }
    return true;
}

bool IsWildcardWord(const char* word) {
    if (word[0] == '\'') return false;
    return std::strpbrk(word, "*?") != nullptr;
}

// Stage 3: copies the words into a new array, replacing each wildcard word by the names of
// the normal files it matches.
bool ExpandWords(CommandLine* cl, const PointerArray& words, std::size_t count, PointerArray* result,
                 std::size_t* resultCount) {
    PointerArray names{cl->expandedBlock, cl->expandedNames, cl->expandedCapacity};
    auto keepNames = [&] {
        cl->expandedBlock = names.block;
        cl->expandedNames = names.items;
        cl->expandedCapacity = names.capacity;
    };
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!GrowArray(result, n + 2, kArgumentStep)) return false;
        char* word = words.items[i];
        if (!IsWildcardWord(word)) {
            result->items[n++] = word;
            continue;
        }

        plat::dos::FindData found;
        for (int rc = plat::dos::FindFirst(word, 0, &found); rc == 0; rc = plat::dos::FindNext(&found)) {
            // The found name behind the word's folder part, in the reading that found it. A
            // name with characters that the command's text cannot hold goes as it is stored,
            // which the file services take as it is: its '?' form would name nothing.
            const std::string& foundName = found.nameComplete ? found.name : found.hostName;
            const std::size_t dirLength = found.folderLength;
            const std::size_t nameLength = foundName.size();
            if (dirLength + nameLength + 1 > kMaxBlock) return false;
            char* name = static_cast<char*>(LocalAlloc(LPTR, static_cast<UINT>(dirLength + nameLength + 1)));
            if (!name) return false;
            std::memcpy(name, word, dirLength);
            std::memcpy(name + dirLength, foundName.data(), nameLength);
            const bool grown = GrowArray(&names, static_cast<std::size_t>(cl->expandedCount) + 1, kNameStep);
            keepNames();
            if (!grown) {
                LocalFree(name);
                return false;
            }
            cl->expandedNames[cl->expandedCount++] = name;
            if (!GrowArray(result, n + 2, kArgumentStep)) return false;
            result->items[n++] = name;
        }
    }
    result->items[n] = nullptr;
    *resultCount = n;
    return true;
}

}  // namespace

BOOL CopyCommandLine(CommandLine* cl, LPCSTR line) {
    if (!line) line = "";
    const std::size_t length = std::strlen(line);
    cl->lineCopy = static_cast<char*>(NewGlobal(&cl->lineBlock, length + 1));
    if (!cl->lineCopy) return Fail();
    std::memcpy(cl->lineCopy, line, length);
    return TRUE;
}

BOOL SplitCommandLine(CommandLine* cl) {
    if (!cl->lineCopy && !CopyCommandLine(cl, "")) return FALSE;
    PointerArray words;
    std::size_t count = 0;
    PointerArray expanded;
    std::size_t expandedCount = 0;

    bool ok = TakeRedirection(cl->lineCopy) && SplitWords(cl->lineCopy, &words, &count) &&
              ExpandWords(cl, words, count, &expanded, &expandedCount);
    // argc is an int: a line cannot give more arguments than it counts.
    if (ok && expandedCount > static_cast<std::size_t>(INT32_MAX)) ok = false;
    FreeArray(&words);
    if (!ok) {
        FreeArray(&expanded);
        FreeExpandedNames(cl);
        cl->argc = 0;
        cl->argv = nullptr;
        return Fail();
    }
    cl->argc = static_cast<int>(expandedCount);
    cl->argv = expanded.items;
    cl->argvBlock = expanded.block;
    return TRUE;
}

BOOL ParseCommandLine(CommandLine* cl, LPCSTR line) { return CopyCommandLine(cl, line) && SplitCommandLine(cl); }

void FreeExpandedNames(CommandLine* cl) {
    for (uint32_t i = 0; i < cl->expandedCount; ++i) LocalFree(cl->expandedNames[i]);
    FreeLockedGlobal(&cl->expandedBlock);
    cl->expandedNames = nullptr;
    cl->expandedCount = 0;
    cl->expandedCapacity = 0;
}

void FreeParsedCommandLine(CommandLine* cl) {
    FreeExpandedNames(cl);
    FreeLockedGlobal(&cl->argvBlock);
    FreeLockedGlobal(&cl->lineBlock);
    cl->argv = nullptr;
    cl->argc = 0;
    cl->lineCopy = nullptr;
}
