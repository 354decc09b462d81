// The output line store.
#include "frontend/linestore.h"

#include <cstring>

#include "frontend/state.h"
#include "frontend/assert.h"

LineStore sOutput;

namespace {

// Output was dropped since the last Clear and that has been said.
bool sDropReported = false;

// A line too long for a local block lives in global memory behind this header; the line's
// pointer is the address just past it.
struct LongLine {
    HGLOBAL block;
    std::size_t length;  // of the text, without its NUL
};
constexpr std::size_t kHeader = (sizeof(LongLine) + 15) & ~static_cast<std::size_t>(15);

LongLine* HeaderOf(char* line) { return reinterpret_cast<LongLine*>(line - kHeader); }

// Local blocks are known to the local heap; any other line is a long one.
bool IsLong(char* line) { return LocalSize(line) == 0; }

// A zero-filled line block of `size` bytes (the text and its NUL), or null.
char* NewLine(std::size_t size) {
    if (size <= LINESTORE_MAX_BLOCK) return static_cast<char*>(LocalAlloc(LPTR, static_cast<UINT>(size)));
    if (size > UINT32_MAX - kHeader) return nullptr;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(kHeader + size));
    if (!block) return nullptr;
    char* data = static_cast<char*>(GlobalLock(block));
    if (!data) {
        GlobalFree(block);
        return nullptr;
    }
    *reinterpret_cast<LongLine*>(data) = {block, 0};
    return data + kHeader;
}

void FreeLine(char* line) {
    if (!IsLong(line)) {
        LocalFree(line);
        return;
    }
    const HGLOBAL block = HeaderOf(line)->block;
    GlobalUnlock(block);
    GlobalFree(block);
}

// A local line block holds exactly the text and its NUL, so its size gives the length also of
// a line with zero bytes in it.
std::size_t LineLength(char* line) { return IsLong(line) ? HeaderOf(line)->length : LocalSize(line) - 1; }

// Writes the whole line, zero bytes included.
void WriteLine(char* line, std::FILE* to) { std::fwrite(line, 1, LineLength(line), to); }

// Makes the line block hold `size` bytes; the first `length` + 1 bytes (the text and its NUL)
// are kept. Null when there is no memory, and the old block is untouched.
char* ResizeLine(char* line, std::size_t length, std::size_t size) {
    if (!IsLong(line)) {
        if (size <= LINESTORE_MAX_BLOCK)
            return static_cast<char*>(LocalReAlloc(line, static_cast<UINT>(size), LMEM_MOVEABLE));
        // Past the local heap's largest block: on to global memory.
        char* moved = NewLine(size);
        if (!moved) return nullptr;
        std::memcpy(moved, line, length + 1);
        HeaderOf(moved)->length = length;
        LocalFree(line);
        return moved;
    }
    if (size > UINT32_MAX - kHeader) return nullptr;
    const HGLOBAL block = HeaderOf(line)->block;
    GlobalUnlock(block);
    const HGLOBAL grown = GlobalReAlloc(block, static_cast<DWORD>(kHeader + size), GMEM_MOVEABLE);
    char* data = static_cast<char*>(GlobalLock(grown ? grown : block));
    if (!grown || !data) return nullptr;
    reinterpret_cast<LongLine*>(data)->block = grown;
    return data + kHeader;
}

void SetLength(char* line, std::size_t length) {
    if (IsLong(line)) HeaderOf(line)->length = length;
}

// Says once, on standard error, that output was dropped. The report comes back through the
// console layer into CaptureOutput, which may store it or drop it in turn.
void ReportDrop() {
    if (sDropReported) return;
    sDropReported = true;
    std::fputs(LINESTORE_DROPPED, stderr);
}

int16_t Drop() {
    ReportDrop();
    return 0;
}

}  // namespace

LineStore::LineStore()
    : lines(nullptr),
      capacity(0),
      count(0),
      busy(0),
      lineEnded(0),
      topLine(0),
      paneWnd(0),
      scrollMin(0),
      scrollSpan(0),
      maxTopLine(0),
      redirectMode(REDIRECT_NONE),
      redirectName(nullptr),
      redirectFile(nullptr),
      linesBlock(0) {
    // Reach both heaps once before the store is complete, so that the kernel's bookkeeping
    // is made first and therefore outlives the store when the program ends.
    LocalSize(nullptr);
    GlobalSize(0);
    Clear();
}

LineStore::~LineStore() {
    Clear();
    ReleaseLinesBlock();
}

void LineStore::ReleaseLinesBlock() {
    if (!linesBlock) return;
    GlobalUnlock(linesBlock);
    GlobalFree(linesBlock);
    linesBlock = 0;
    lines = nullptr;
}

void LineStore::Clear() {
    for (uint32_t i = 0; i < count; ++i) {
        FreeLine(lines[i]);
        lines[i] = nullptr;
    }
    sDropReported = false;
    if (redirectFile) std::fclose(redirectFile);
    if (redirectName) LocalFree(redirectName);
    topLine = 0;
    count = 0;
    capacity = 0;
    redirectMode = REDIRECT_NONE;
    redirectName = nullptr;
    redirectFile = nullptr;
}

// Makes room for `newCapacity` slots. The block behind the array grows by doubling, so that
// capacity can step by 16 without copying the whole array every 16 lines; the first growth
// after a Clear gives back what a long output left behind.
bool LineStore::Reserve(uint32_t newCapacity) {
    constexpr uint32_t kSlot = sizeof(char*);
    constexpr uint32_t kMaxSlots = UINT32_MAX / kSlot;
    if (newCapacity <= capacity || newCapacity > kMaxSlots) return false;

    const uint32_t blockSlots = linesBlock ? GlobalSize(linesBlock) / kSlot : 0;
    uint32_t wanted = blockSlots;
    if (blockSlots < newCapacity) {
        wanted = blockSlots > kMaxSlots / 2 ? kMaxSlots : blockSlots * 2;
        if (wanted < newCapacity) wanted = newCapacity;
    } else if (capacity == 0 && blockSlots > newCapacity) {
        wanted = newCapacity;
    }

    if (wanted != blockSlots) {
        const UINT flags = GMEM_MOVEABLE | GMEM_ZEROINIT;
        HGLOBAL block = 0;
        if (!linesBlock) {
            block = GlobalAlloc(flags, wanted * kSlot);
            if (!block && wanted > newCapacity) block = GlobalAlloc(flags, newCapacity * kSlot);
        } else {
            GlobalUnlock(linesBlock);
            block = GlobalReAlloc(linesBlock, wanted * kSlot, flags);
            if (!block && wanted > newCapacity && newCapacity > blockSlots)
                block = GlobalReAlloc(linesBlock, newCapacity * kSlot, flags);
            if (!block) {
                // The old block is intact; a shrink that failed only keeps the larger block.
                lines = static_cast<char**>(GlobalLock(linesBlock));
                if (newCapacity > blockSlots) return false;
            }
        }
        if (block) {
            linesBlock = block;
            lines = static_cast<char**>(GlobalLock(linesBlock));
        }
        if (!lines) {
            // A handle the kernel will not lock leaves no array to work with.
            count = 0;
            capacity = 0;
            return false;
        }
    }

    for (uint32_t i = capacity; i < newCapacity; ++i) lines[i] = nullptr;
    capacity = newCapacity;
    return true;
}

BOOL LineStore::Append(WORD growBy, char* text) {
    if (busy) return FALSE;
    if (count == capacity) {
        if (growBy == 0 || !Reserve(capacity + growBy)) return FALSE;
    }
    lines[count] = text;
    ++count;
    return TRUE;
}

void LineStore::PrintRange(uint32_t from, uint32_t too) {
    if (count == 0) return;
    ++busy;
    if (too >= count) {
        const uint32_t excess = too - count + 1;
        from = from > excess ? from - excess : 0;
        too = count - 1;
        // Both ends are below count now, so the range is only impossible when from > too.
        assertReported(too >= from, "(short)too >= (short)from", 2666);
    }
    for (uint32_t i = from; i <= too; ++i) WriteLine(lines[i], stdout);
    --busy;
}

void LineStore::PrintLine(uint32_t index) {
    ++busy;
    if (index < count) WriteLine(lines[index], stdout);
    --busy;
}

void LineStore::SetTopLine(uint32_t position) {
    uint32_t thumb = 0;
    if (maxTopLine != 0) {
        topLine = position;
        // 64-bit product: with line counts past 65535 the 32-bit product could wrap.
        thumb = static_cast<uint32_t>(static_cast<uint64_t>(position) * static_cast<uint32_t>(scrollSpan) /
                                      maxTopLine);
    }
    SetScrollPos(paneWnd, SB_VERT, static_cast<int>(thumb), TRUE);
}

void LineStore::OpenRedirect() {
    if (redirectMode == REDIRECT_NONE) return;
    redirectFile = redirectName ? rtl::fopen(redirectName, redirectMode == REDIRECT_WRITE ? "w" : "a") : nullptr;
    if (!redirectFile) redirectMode = REDIRECT_NONE;
}

void LineStore::CloseRedirect() {
    if (!redirectFile) return;
    std::fclose(redirectFile);
    redirectFile = nullptr;
}

std::size_t LineStore::LineLength(uint32_t index) const { return ::LineLength(lines[index]); }

uint32_t LineStore::TotalLength() const {
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i) total += static_cast<uint32_t>(::LineLength(lines[i])) + 1;
    return total;
}

char* LineStore::CopyLineCRLF(WORD length, const char* source, char* destination) {
    std::size_t n = length ? length : std::strlen(source);
    std::memcpy(destination, source, n);
    if (n > 0 && destination[n - 1] == '\n') --n;
    destination[n++] = '\r';
    destination[n++] = '\n';
    return destination + n;
}

BOOL LineStore::SetClipboardText(HGLOBAL block, UINT format) {
    assertAtLine(VORKFrontEndVersion == 0, 678);
    if (!OpenClipboard(sMainWnd)) {
        GlobalFree(block);
        return FALSE;
    }
    EmptyClipboard();
    const bool taken = SetClipboardData(format, block) != 0;
    CloseClipboard();
    if (!taken) GlobalFree(block);
    return taken ? TRUE : FALSE;
}

int16_t CaptureOutput(LPCSTR text, WORD length, WORD kind) {
    LineStore& store = sOutput;
    if (store.busy) return 0;

    const std::size_t mark = kind ? 1 : 0;
    char* line = nullptr;
    std::size_t at = 0;

    if (store.lineEnded || store.count == 0) {
        line = NewLine(length + mark + 1);
        if (!line) return Drop();
        if (!store.Append(16, line)) {
            // The array could not grow: the store keeps what it has and drops this piece.
            FreeLine(line);
            return Drop();
        }
    } else {
        char* last = store.lines[store.count - 1];
        at = LineLength(last);
        line = ResizeLine(last, at, at + length + mark + 1);
        if (!line) return Drop();
        store.lines[store.count - 1] = line;
    }

    std::memcpy(line + at, text, length);
    at += length;
    if (kind == PIECE_TAB) line[at++] = '\t';
    if (kind == PIECE_NEWLINE) line[at++] = '\n';
    line[at] = '\0';
    SetLength(line, at);

    if (store.redirectMode != REDIRECT_NONE && kind == PIECE_NEWLINE && store.redirectFile)
        WriteLine(line, store.redirectFile);

    store.lineEnded = kind == PIECE_NEWLINE ? 1 : 0;
    return 1;
}
