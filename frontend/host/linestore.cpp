// The output line store. Lines lie one after another in a few large text chunks (each twice the
// size of the one before, up to a largest size), and an index in pages of line addresses finds
// them: a stored line costs its text, its NUL, its address and its length (which lets a line
// hold zero bytes of its own). Clear frees chunk by chunk.
#include "frontend/host/linestore.h"

#include <cstring>

#include "frontend/host/assert.h"
#include "frontend/host/global_block.h"
#include "frontend/host/output_view.h"
#include "frontend/host/redirect_file.h"
#include "frontend/host/state.h"

LineStore sOutput;

namespace {

// Output was dropped since the last Clear and that has been said.
bool sDropReported = false;

constexpr UINT kChunkFlags = GMEM_MOVEABLE;
constexpr uint64_t kLargestBlock = UINT32_MAX;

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

// Grows a table of `entry`-sized records in a global block to hold `needed` entries, doubling.
template <typename Entry>
bool GrowTable(Entry** table, HGLOBAL* block, uint32_t* room, uint32_t needed) {
    if (needed <= *room) return true;
    uint64_t entries = *room ? static_cast<uint64_t>(*room) * 2 : 16;
    if (entries < needed) entries = needed;
    const uint64_t bytes = entries * sizeof(Entry);
    if (bytes > kLargestBlock) return false;
    HGLOBAL grown = 0;
    Entry* data = static_cast<Entry*>(NewLockedGlobal(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes, &grown));
    if (!data) return false;
    if (*table) std::memcpy(data, *table, static_cast<std::size_t>(*room) * sizeof(Entry));
    FreeLockedGlobal(block);
    *block = grown;
    *table = data;
    *room = static_cast<uint32_t>(entries);
    return true;
}

// GrowTable for one of the store's tables: a table that has to move waits for the store's
// readers first, since they read it.
template <typename Entry>
bool GrowTableOf(LineStore& store, Entry** table, HGLOBAL* block, uint32_t* room, uint32_t needed) {
    if (needed > *room) store.WaitForReaders();
    return GrowTable(table, block, room, needed);
}

// A new locked chunk of at least `bytes`: `preferred` when there is memory for it, else just
// `bytes`.
bool NewChunk(TextChunk* chunk, uint64_t bytes, uint64_t preferred) {
    if (preferred > kLargestBlock) preferred = kLargestBlock;
    if (bytes > kLargestBlock) return false;
    for (const uint64_t size : {preferred, bytes}) {
        if (size < bytes) continue;
        HGLOBAL block = 0;
        if (char* data = static_cast<char*>(NewLockedGlobal(kChunkFlags, size, &block))) {
            *chunk = {block, data, static_cast<uint32_t>(size), 0, 0};
            return true;
        }
        if (size == bytes) break;
    }
    return false;
}

// Writes the line, zero bytes included; of a line longer than `most` bytes its first `most`
// and its line feed. False when not all of it was written.
bool WriteLine(const LineStore& store, uint32_t index, std::FILE* to, uint64_t most) {
    const std::size_t length = store.LineLength(index);
    const char* line = store.lines[index];
    if (length <= most) return std::fwrite(line, 1, length, to) == length;
    const std::size_t shown = static_cast<std::size_t>(most);
    const bool lineFeed = line[length - 1] == '\n';
    return std::fwrite(line, 1, shown, to) == shown && (!lineFeed || std::fputc('\n', to) != EOF);
}

uint64_t NextChunkSize(const LineStore& store) {
    if (store.chunkCount == 0) return LINESTORE_FIRST_CHUNK;
    const uint64_t last = store.chunks[store.chunkCount - 1].size;
    return last >= LINESTORE_LARGEST_CHUNK ? LINESTORE_LARGEST_CHUNK : last * 2;
}

}  // namespace

LineStore::LineStore()
    : lines{nullptr, 0, 0, 0, 0},
      capacity(0),
      count(0),
      busy(0),
      lineEnded(0),
      runStart(0),
      totalLength(0),
      earlierLength(0),
      earlierDropped(false),
      keptLines(LINESTORE_KEPT_LINES),
      chunks(nullptr),
      chunksBlock(0),
      chunkCount(0),
      chunkRoom(0) {
    // Reach both heaps once before the store is complete, so that the kernel's bookkeeping
    // is made first and therefore outlives the store when the program ends.
    LocalSize(nullptr);
    GlobalSize(0);
    Clear();
}

void LineStore::WaitForReaders() {
    for (uint32_t now = readers.load(); now != 0; now = readers.load()) readers.wait(now);
}

LineStore::~LineStore() {
    Clear();
    FreeStorage(false);
    FreeLockedGlobal(&lines.pagesBlock);
    FreeLockedGlobal(&chunksBlock);
    lines.pages = nullptr;
    chunks = nullptr;
    lines.pageRoom = 0;
    chunkRoom = 0;
}

// Frees the chunks and index pages; with `keepFirst` a first chunk of the first size and the
// first index page stay, emptied, so that the next command's first lines need no allocation.
void LineStore::FreeStorage(bool keepFirst) {
    WaitForReaders();
    uint32_t keptChunks = 0;
    for (uint32_t i = 0; i < chunkCount; ++i) {
        TextChunk& chunk = chunks[i];
        if (keepFirst && keptChunks == 0 && chunk.size == LINESTORE_FIRST_CHUNK) {
            chunk.used = 0;
            chunk.lines = 0;
            chunks[0] = chunk;
            keptChunks = 1;
            continue;
        }
        FreeLockedGlobal(&chunk.block);
    }
    chunkCount = keptChunks;
    const uint32_t keptPages = keepFirst && lines.pageCount > 0 ? 1 : 0;
    for (uint32_t i = keptPages; i < lines.pageCount; ++i) FreeLockedGlobal(&lines.pages[i].block);
    lines.pageCount = keptPages;
    lines.head = 0;
    capacity = keptPages * LINESTORE_INDEX_PAGE;
}

void LineStore::Clear() {
    FreeStorage(true);
    sDropReported = false;
    ViewStoreCleared();
    count = 0;
    runStart = 0;
    totalLength = 0;
    earlierLength = 0;
    earlierDropped = false;
}

void LineStore::BeginRun(const char* heading) {
    sDropReported = false;
    earlierDropped = false;
    // The heading starts a line of its own: an unfinished last line of the earlier output is
    // ended first (with no memory for its line feed, the heading still is a line of the store).
    if (count > 0 && !lineEnded) {
        const uint64_t at = LineLength(count - 1);
        if (char* line = GrowLast(at + 2)) {
            TextChunk& chunk = chunks[chunkCount - 1];
            chunk.used = static_cast<uint32_t>(line - chunk.data + at + 2);
            line[at] = '\n';
            line[at + 1] = '\0';
            lines.Length(count - 1) = static_cast<uint32_t>(at + 1);
            ++totalLength;
        }
    }
    std::size_t length = std::strlen(heading);
    if (length > 0 && heading[length - 1] == '\n') --length;
    StoreLine(heading, length, true);
    lineEnded = 1;
    runStart = count;
    earlierLength = totalLength;
}

// Makes sure the index has a slot for line `count`. False when there is no memory for it.
bool LineStore::ReserveSlot() {
    const uint64_t slot = static_cast<uint64_t>(lines.head) + count;
    if (slot >= UINT32_MAX) return false;
    if (slot < static_cast<uint64_t>(lines.pageCount) * LINESTORE_INDEX_PAGE) return true;
    if (!GrowTableOf(*this, &lines.pages, &lines.pagesBlock, &lines.pageRoom, lines.pageCount + 1)) return false;
    IndexPage& page = lines.pages[lines.pageCount];
    constexpr uint64_t kSlotBytes = static_cast<uint64_t>(LINESTORE_INDEX_PAGE) * sizeof(char*);
    constexpr uint64_t kLengthBytes = static_cast<uint64_t>(LINESTORE_INDEX_PAGE) * sizeof(uint32_t);
    char* data = static_cast<char*>(NewLockedGlobal(GMEM_MOVEABLE, kSlotBytes + kLengthBytes, &page.block));
    if (!data) return false;
    page.slots = reinterpret_cast<char**>(data);
    page.lengths = reinterpret_cast<uint32_t*>(data + kSlotBytes);
    ++lines.pageCount;
    capacity = lines.pageCount * LINESTORE_INDEX_PAGE - lines.head;
    return true;
}

// Room for a new line of `bytes` (its NUL included) at the end of the last chunk, making a new
// chunk when it does not fit. Null when there is no memory; nothing changes then (a chunk made
// stays for the next lines).
char* LineStore::Room(uint64_t bytes) {
    if (chunkCount > 0) {
        TextChunk& last = chunks[chunkCount - 1];
        if (last.size - last.used >= bytes) return last.data + last.used;
    }
    if (!GrowTableOf(*this, &chunks, &chunksBlock, &chunkRoom, chunkCount + 1)) return nullptr;
    uint64_t preferred = NextChunkSize(*this);
    if (preferred < bytes * 2) preferred = bytes * 2;
    if (!NewChunk(&chunks[chunkCount], bytes, preferred)) return nullptr;
    ++chunkCount;
    return chunks[chunkCount - 1].data;
}

char* LineStore::NewLine(uint64_t bytes) {
    if (!ReserveSlot()) return nullptr;
    char* line = Room(bytes);
    if (!line) return nullptr;
    TextChunk& chunk = chunks[chunkCount - 1];
    chunk.used += static_cast<uint32_t>(bytes);
    ++chunk.lines;
    const uint32_t slot = lines.head + count;
    IndexPage& page = lines.pages[slot / LINESTORE_INDEX_PAGE];
    page.slots[slot % LINESTORE_INDEX_PAGE] = line;
    page.lengths[slot % LINESTORE_INDEX_PAGE] = 0;
    ++count;
    totalLength += 1;
    *line = '\0';
    return line;
}

// Makes room for the last line to grow to `bytes` (its NUL included), moving it when it does not
// fit where it is. Its address, or null when there is no memory; the line stays as it was then.
char* LineStore::GrowLast(uint64_t bytes) {
    TextChunk& last = chunks[chunkCount - 1];
    char* line = lines[count - 1];
    const uint64_t start = static_cast<uint64_t>(line - last.data);
    if (last.size - start >= bytes) return line;
    if (bytes > kLargestBlock) return nullptr;
    uint64_t preferred = bytes * 2;
    if (preferred > kLargestBlock) preferred = kLargestBlock;

    const uint32_t slot = lines.head + count - 1;
    char*& address = lines.pages[slot / LINESTORE_INDEX_PAGE].slots[slot % LINESTORE_INDEX_PAGE];
    if (start == 0) {
        // The line has its chunk to itself: the chunk grows (and may move).
        WaitForReaders();
        for (const uint64_t size : {preferred, bytes}) {
            GlobalUnlock(last.block);
            const HGLOBAL grown = GlobalReAlloc(last.block, static_cast<DWORD>(size), GMEM_MOVEABLE);
            char* data = static_cast<char*>(GlobalLock(grown ? grown : last.block));
            if (grown && data) {
                last.block = grown;
                last.data = data;
                last.size = static_cast<uint32_t>(size);
                address = data;
                return data;
            }
            last.data = data;
            address = data;
            if (!data) return nullptr;
            if (size == bytes) break;
        }
        return nullptr;
    }
    // Otherwise it moves to a chunk of its own, and its old place is free again.
    if (!GrowTableOf(*this, &chunks, &chunksBlock, &chunkRoom, chunkCount + 1)) return nullptr;
    TextChunk& old = chunks[chunkCount - 1];
    TextChunk& fresh = chunks[chunkCount];
    const uint64_t next = NextChunkSize(*this);
    if (!NewChunk(&fresh, bytes, preferred > next ? preferred : next)) return nullptr;
    const uint64_t length = LineLength(count - 1);
    std::memcpy(fresh.data, line, length + 1);
    old.used = static_cast<uint32_t>(start);
    --old.lines;
    fresh.used = static_cast<uint32_t>(length + 1);
    fresh.lines = 1;
    ++chunkCount;
    address = fresh.data;
    return fresh.data;
}

// Lets the oldest line go: its chunk goes with its last line, its index page with its last slot.
void LineStore::DropFront() {
    WaitForReaders();
    const uint64_t length = LineLength(0) + 1;
    totalLength -= length;
    earlierLength -= length;
    --count;
    --runStart;
    ViewFrontLineDropped();
    // Chunks are freed from the front once none of their lines is left (the last one stays).
    auto freeFrontChunk = [this] {
        FreeLockedGlobal(&chunks[0].block);
        --chunkCount;
        std::memmove(chunks, chunks + 1, chunkCount * sizeof(TextChunk));
    };
    while (chunkCount > 1 && chunks[0].lines == 0) freeFrontChunk();
    if (chunks[0].lines > 0) --chunks[0].lines;
    if (chunkCount > 1 && chunks[0].lines == 0) freeFrontChunk();
    if (++lines.head == LINESTORE_INDEX_PAGE) {
        FreeLockedGlobal(&lines.pages[0].block);
        --lines.pageCount;
        std::memmove(lines.pages, lines.pages + 1, lines.pageCount * sizeof(IndexPage));
        lines.head = 0;
    }
    capacity = lines.pageCount * LINESTORE_INDEX_PAGE - lines.head;
    earlierDropped = true;
}

bool LineStore::StoreLine(const char* text, uint64_t length, bool lineFeed) {
    const uint64_t bytes = length + (lineFeed ? 1 : 0);
    char* line = NewLine(bytes + 1);
    if (!line) return false;
    std::memcpy(line, text, length);
    if (lineFeed) line[length] = '\n';
    line[bytes] = '\0';
    lines.Length(count - 1) = static_cast<uint32_t>(bytes);
    totalLength += bytes;
    lineEnded = bytes > 0 && line[bytes - 1] == '\n' ? 1 : 0;
    return true;
}

BOOL LineStore::AddLine(const char* text, uint64_t length) {
    if (busy) return FALSE;
    return StoreLine(text, length, false) ? TRUE : FALSE;
}

void LineStore::PrintRange(uint32_t from, uint32_t too, uint64_t most) {
    if (count == 0) return;
    ++busy;
    if (too >= count) {
        const uint32_t excess = too - count + 1;
        from = from > excess ? from - excess : 0;
        too = count - 1;
        // Both ends are below count now, so the range is only impossible when from > too.
        assertReported(too >= from, "(short)too >= (short)from", 2666);
    }
    for (uint32_t i = from; i <= too; ++i) WriteLine(*this, i, stdout, most);
    --busy;
}

void LineStore::PrintLine(uint32_t index, uint64_t most) {
    ++busy;
    if (index < count) WriteLine(*this, index, stdout, most);
    --busy;
}

uint64_t LineStore::TotalLength() const { return totalLength; }

uint64_t LineStore::RunLength() const { return totalLength - earlierLength; }

std::size_t LineStore::LineLength(uint32_t index) const { return lines.Length(index); }

char* LineStore::CopyAsText(const char* source, uint64_t length, char* destination) {
    for (uint64_t i = 0; i < length; ++i) *destination++ = source[i] ? source[i] : ' ';
    return destination;
}

char* LineStore::CopyLineCRLF(uint64_t length, const char* source, char* destination) {
    uint64_t n = length ? length : std::strlen(source);
    if (n > 0 && source[n - 1] == '\n') --n;
    destination = CopyAsText(source, n, destination);
    *destination++ = '\r';
    *destination++ = '\n';
    return destination;
}

BOOL LineStore::SetClipboardText(HGLOBAL block, UINT format) {
    assertAtLine(hostRun().VORKFrontEndVersion == 0, 678);
    if (!OpenClipboard(hostRun().sMainWnd)) {
        GlobalFree(block);
        return FALSE;
    }
    EmptyClipboard();
    const bool taken = SetClipboardData(format, block) != 0;
    CloseClipboard();
    if (!taken) GlobalFree(block);
    return taken ? TRUE : FALSE;
}

HGLOBAL MakeLinesBlock(LineEnding ending, UINT flags, BlockFailure* failure, uint64_t* size) {
    const LineStore& store = sOutput;
    // The lengths the index keeps give both the size and the copy, zero bytes and all.
    uint64_t bytes = 1;
    for (uint32_t i = store.runStart; i < store.count; ++i) {
        const uint64_t length = store.LineLength(i);
        if (ending == LINES_ZERO_SEPARATED) {
            bytes += length + 2;
        } else {
            const bool finished = length > 0 && store.lines[i][length - 1] == '\n';
            bytes += length + (finished ? 1 : 2);
        }
    }
    *size = bytes;
    *failure = BLOCK_MADE;
    if (bytes > kLargestBlock) {
        *failure = BLOCK_TOO_LARGE;
        return 0;
    }
    HGLOBAL block = 0;
    char* at = static_cast<char*>(NewLockedGlobal(flags | GMEM_ZEROINIT, bytes, &block));
    if (!at) {
        *failure = BLOCK_NO_MEMORY;
        return 0;
    }
    for (uint32_t i = store.runStart; i < store.count; ++i) {
        const char* line = store.lines[i];
        const uint64_t length = store.LineLength(i);
        if (ending == LINES_CRLF)
            at = LineStore::CopyLineCRLF(length, line, at);
        else
            at = LineStore::CopyAsText(line, length, at) + 1;  // the zero byte is there already
    }
    GlobalUnlock(block);
    return block;
}

int16_t CaptureOutput(LPCSTR text, WORD length, WORD kind) {
    LineStore& store = sOutput;
    if (store.busy) return 0;

    const uint64_t mark = kind ? 1 : 0;
    char* line = nullptr;
    uint64_t at = 0;

    if (store.lineEnded || store.count == 0) {
        // With earlier runs kept the oldest of them make way; the command's own lines stay.
        if (store.count >= store.keptLines && store.runStart > 0) store.DropFront();
        line = store.NewLine(length + mark + 1);
        if (!line) return Drop();
    } else {
        at = store.LineLength(store.count - 1);
        line = store.GrowLast(at + length + mark + 1);
        if (!line) return Drop();
        TextChunk& chunk = store.chunks[store.chunkCount - 1];
        chunk.used = static_cast<uint32_t>(line - chunk.data + at + length + mark + 1);
    }

    std::memcpy(line + at, text, length);
    at += length;
    if (kind == PIECE_TAB) line[at++] = '\t';
    if (kind == PIECE_NEWLINE) line[at++] = '\n';
    line[at] = '\0';
    uint32_t& stored = store.lines.Length(store.count - 1);
    store.totalLength += at - stored;
    stored = static_cast<uint32_t>(at);

    if (kind == PIECE_NEWLINE) RedirectLine(line, at);

    store.lineEnded = kind == PIECE_NEWLINE ? 1 : 0;
    return 1;
}

// A whole line of `length` bytes stored at once, as its text piece and its line feed would
// store it, where that needs nothing but room: the last line is finished, no earlier line has
// to make way, and the index's page and the last chunk have room. False when it is not so
// (nothing is stored then).
namespace {

bool StoreWholeLine(LineStore& store, const char* text, std::size_t length) {
    if ((!store.lineEnded && store.count > 0) || (store.count >= store.keptLines && store.runStart > 0) ||
        store.chunkCount == 0)
        return false;
    const uint32_t slot = store.lines.head + store.count;
    if (slot >= static_cast<uint64_t>(store.lines.pageCount) * LINESTORE_INDEX_PAGE || slot == UINT32_MAX) return false;
    TextChunk& chunk = store.chunks[store.chunkCount - 1];
    if (chunk.size - chunk.used < length + 2) return false;
    char* line = chunk.data + chunk.used;
    std::memcpy(line, text, length);
    line[length] = '\n';
    line[length + 1] = '\0';
    chunk.used += static_cast<uint32_t>(length + 2);
    ++chunk.lines;
    IndexPage& page = store.lines.pages[slot / LINESTORE_INDEX_PAGE];
    page.slots[slot % LINESTORE_INDEX_PAGE] = line;
    page.lengths[slot % LINESTORE_INDEX_PAGE] = static_cast<uint32_t>(length + 1);
    ++store.count;
    store.totalLength += length + 2;
    RedirectLine(line, length + 1);
    store.lineEnded = 1;
    return true;
}

}  // namespace

int16_t CaptureLines(LPCSTR text, WORD length) {
    if (sOutput.busy) return 0;
    const char* at = text;
    const char* const end = text + length;
    while (at < end) {
        const char* cr = static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(end - at)));
        if (!cr || cr + 1 == end || cr[1] != '\n') {
            // Not a whole line after all: what is left goes as text.
            CaptureOutput(at, static_cast<WORD>(end - at), PIECE_TEXT);
            break;
        }
        const auto n = static_cast<WORD>(cr - at);
        if (!StoreWholeLine(sOutput, at, n)) {
            CaptureOutput(at, n, PIECE_TEXT);
            CaptureOutput(cr + 2, 0, PIECE_NEWLINE);
        }
        at = cr + 2;
    }
    return 1;
}

