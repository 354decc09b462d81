// The output line store: every line the current command line has written (and, with Keep
// Earlier Output, the earlier runs' lines above it) and the capture guard. The pane keeps its
// own scroll position.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "console/console.h"

// The report, written once on standard error after a Clear, that output had to be dropped
// because memory ran out.
constexpr const char* LINESTORE_DROPPED = "Out Of Memory: some output was not kept.\n";

// With earlier runs kept, the store holds at most this many lines; the oldest go first (the
// running command's own lines are never dropped for it).
constexpr uint32_t LINESTORE_KEPT_LINES = 10000000;
// Said once after a run for which earlier lines were dropped.
constexpr const char* LINESTORE_EARLIER_DROPPED = "Earlier output was dropped: at most 10000000 lines are kept.\n";

// Addresses in one page of the line index.
constexpr uint32_t LINESTORE_INDEX_PAGE = 65536;
// The first text chunk; each further one is twice the size of the last, up to the largest.
constexpr uint32_t LINESTORE_FIRST_CHUNK = 64 * 1024;
constexpr uint32_t LINESTORE_LARGEST_CHUNK = 64 * 1024 * 1024;

// One block of line text: lines lie in it one after the other, each with its NUL (a line may
// hold zero bytes of its own: its length is kept in the index).
struct TextChunk {
    HGLOBAL block;  // kept locked while the chunk exists
    char* data;
    uint32_t size;
    uint32_t used;
    uint32_t lines;  // stored lines that lie in this chunk
};

// One page of the line index: the addresses and lengths of LINESTORE_INDEX_PAGE consecutive
// lines, both in the page's one block.
struct IndexPage {
    HGLOBAL block;  // kept locked while the page exists
    char** slots;
    uint32_t* lengths;  // of the text, its line feed included and its NUL not
};

// The addresses of the stored lines: lines[i] is line i, a NUL-terminated text inside a chunk;
// Length(i) is its length, which counts zero bytes inside it too.
struct LineIndex {
    IndexPage* pages;  // null until the first line is stored
    HGLOBAL pagesBlock;
    uint32_t pageCount;  // pages made
    uint32_t pageRoom;   // entries `pages` has room for
    uint32_t head;       // slot of line 0 in page 0 (earlier lines were dropped)

    char* operator[](uint32_t i) const {
        const uint32_t slot = head + i;
        return pages[slot / LINESTORE_INDEX_PAGE].slots[slot % LINESTORE_INDEX_PAGE];
    }
    uint32_t& Length(uint32_t i) const {
        const uint32_t slot = head + i;
        return pages[slot / LINESTORE_INDEX_PAGE].lengths[slot % LINESTORE_INDEX_PAGE];
    }
};

struct LineStore {
    // The stored lines. A finished line ends with one line feed; only the last line may be
    // unfinished. Carriage returns never reach the store.
    LineIndex lines;
    uint32_t capacity;     // lines the index pages made so far have room for
    uint32_t count;        // stored lines
    int16_t busy;          // while nonzero, output is not captured
    WORD lineEnded;        // 1 when the last captured piece ended a line
    // The running command line's first line; the lines before it are earlier runs' (0 unless
    // earlier output is kept).
    uint32_t runStart;
    uint64_t totalLength;    // sum over all stored lines of the line's length plus one
    uint64_t earlierLength;  // the same over the lines before runStart
    bool earlierDropped;     // earlier lines went for the limit during this run
    uint32_t keptLines;      // the limit with earlier runs kept: LINESTORE_KEPT_LINES
    // The text chunks, in the order of the lines in them.
    TextChunk* chunks;
    HGLOBAL chunksBlock;
    uint32_t chunkCount;
    uint32_t chunkRoom;

    // Threads other than the store's own that are reading its lines (a search's helpers): what
    // would free or move the store's memory waits until there are none (WaitForReaders).
    std::atomic<uint32_t> readers{0};

    LineStore();
    ~LineStore();
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    // Frees every line (the first chunk and index page stay for the next lines); count and
    // runStart become 0. Dropped output is reported again after it.
    void Clear();
    // Starts a run that keeps the earlier lines: `heading` is stored as a finished line of its
    // own (whatever `busy` says), and the run's lines start after it.
    void BeginRun(const char* heading);
    // Stores `length` bytes of `text` as a new line (a finished line when they end with a line
    // feed). FALSE while busy or when there is no memory (nothing is stored then).
    BOOL AddLine(const char* text, uint64_t length);
    // Prints lines `from` to `too` (both included, zero bytes and all) through standard output,
    // capture held off. A range reaching past the last line is moved down to end at it,
    // keeping its length where possible; a range with from > too that needs no moving prints
    // nothing. Of a line longer than `most` bytes only the first `most` are printed, then its
    // line feed if it has one.
    void PrintRange(uint32_t from, uint32_t too, uint64_t most = UINT64_MAX);
    // Prints line `index`, if there is one, with capture held off (at most `most` bytes of it,
    // then its line feed).
    void PrintLine(uint32_t index, uint64_t most = UINT64_MAX);
    // Sum over all stored lines of the line's length plus one.
    uint64_t TotalLength() const;
    // The same over the running command line's lines (from runStart).
    uint64_t RunLength() const;
    // The length of line `index` (< count) with its line feed; a line may hold zero bytes.
    std::size_t LineLength(uint32_t index) const;
    // Copies `length` bytes of line text to `destination` as text that ends at a NUL (the
    // clipboard's, a hand-off's): a zero byte becomes the blank the pane shows in its cell.
    // Returns the position behind the copy.
    static char* CopyAsText(const char* source, uint64_t length, char* destination);
    // Copies `length` bytes of `source` (the whole line when 0) to `destination` as CopyAsText
    // does, ending the copy with CR LF (a final LF of the source becomes CR LF); returns the
    // position behind the LF. No NUL is written.
    static char* CopyLineCRLF(uint64_t length, const char* source, char* destination);
    // Puts `block`, a global block of NUL-terminated text, on the clipboard as `format`
    // (CF_OEMTEXT or CF_TEXT) and gives it to the clipboard. When the clipboard refuses it the
    // block is freed.
    static BOOL SetClipboardText(HGLOBAL block, UINT format = CF_OEMTEXT);

    // Chunk and index work of the capture: a new empty last line with room for `bytes` (its
    // NUL included), and room for the last line to grow to `bytes`. The line's address, or
    // null when there is no memory (nothing changes then).
    char* NewLine(uint64_t bytes);
    char* GrowLast(uint64_t bytes);
    // Lets the oldest line go.
    void DropFront();

    // Returns once no other thread reads the store.
    void WaitForReaders();

private:
    bool ReserveSlot();
    char* Room(uint64_t bytes);
    bool StoreLine(const char* text, uint64_t length, bool lineFeed);
    void FreeStorage(bool keepFirst);
};

extern LineStore sOutput;

// Counts the thread as a reader of `store` while it lives.
class StoreReader {
public:
    explicit StoreReader(LineStore& store) : store_(store) { store_.readers.fetch_add(1); }
    ~StoreReader() {
        if (store_.readers.fetch_sub(1) == 1) store_.readers.notify_all();
    }
    StoreReader(const StoreReader&) = delete;
    StoreReader& operator=(const StoreReader&) = delete;

private:
    LineStore& store_;
};

// How the lines end in a block made from the store.
enum LineEnding : WORD {
    // Every line ends in CR LF (a final LF becomes CR LF, an unfinished line gains them), then
    // one NUL: the clipboard's text.
    LINES_CRLF = 0,
    // Every line as stored followed by one zero byte, then count + 1 zero bytes: the hand-off
    // block, whose list ends with an empty string.
    LINES_ZERO_SEPARATED = 1,
};
// Why a block could not be made.
enum BlockFailure : WORD { BLOCK_MADE = 0, BLOCK_TOO_LARGE = 1, BLOCK_NO_MEMORY = 2 };

// A global block of `flags`, zero-filled, holding the running command line's lines (from
// runStart) ended as `ending` says; it is locked only while it is filled. 0 when it cannot be
// made: *failure says why and *size how many bytes it would have taken.
HGLOBAL MakeLinesBlock(LineEnding ending, UINT flags, BlockFailure* failure, uint64_t* size);

// The output hook of both text windows: joins pieces into lines of sOutput and hands every
// finished line to the redirect file. 1 when the piece was stored; 0 while busy or when memory
// ran out (the piece is dropped, the store stays as it was, and the first drop after a Clear
// writes LINESTORE_DROPPED on standard error).
int16_t CaptureOutput(LPCSTR text, WORD length, WORD kind);
// The same as CaptureOutput given, for each line of `text`, its text and then its line feed:
// `text` is whole lines, each ended by CR LF, with no other CR, LF or TAB in them (the text
// windows hand over so the lines of a long write that scroll out of the pane within it).
int16_t CaptureLines(LPCSTR text, WORD length);

