// The walk of a search over the store's text chunks, on several threads for a large store.
#include "frontend/window/find_scan.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "frontend/host/linestore.h"
#include "frontend/window/find_threads.h"

namespace {

// A piece of one chunk: the matches that start at byte offsets [begin, end) of it.
struct Piece {
    uint32_t chunk;
    uint32_t begin;
    uint32_t end;
};

// Pieces are this long, so that a thread that found a match stops the others soon after.
constexpr uint32_t kPieceBytes = 1u << 20;
// Below this many bytes to search a second thread costs more than it saves.
constexpr uint64_t kThreadedBytes = 8u << 20;
constexpr unsigned kMostThreads = 16;

// Each chunk as a search found it: its text, how much of it was in use, its first stored line
// and its number of lines. A search's threads read these, never the store's own table, which
// may grow while a part of a search that is no longer needed is still being finished.
struct ChunkView {
    const char* data;
    uint32_t used;
    uint32_t firstLine;
    uint32_t lines;
};
using ChunkViews = std::vector<ChunkView>;

// The chunks of the search this thread works on.
thread_local const ChunkViews* tChunks = nullptr;

ChunkViews ViewChunks() {
    ChunkViews views(sOutput.chunkCount);
    for (uint32_t k = 0, first = 0; k < sOutput.chunkCount; ++k) {
        const TextChunk& c = sOutput.chunks[k];
        views[k] = {c.data, c.used, first, c.lines};
        first += c.lines;
    }
    return views;
}

void AddSpan(std::vector<Piece>* pieces, uint32_t chunk, uint64_t begin, uint64_t end, bool down) {
    if (begin >= end) return;
    if (down) {
        for (uint64_t at = begin; at < end; at += kPieceBytes)
            pieces->push_back({chunk, static_cast<uint32_t>(at), static_cast<uint32_t>(std::min(end, at + kPieceBytes))});
    } else {
        for (uint64_t at = end; at > begin;) {
            const uint64_t from = at - begin > kPieceBytes ? at - kPieceBytes : begin;
            pieces->push_back({chunk, static_cast<uint32_t>(from), static_cast<uint32_t>(at)});
            at = from;
        }
    }
}

bool SearchPiece(const Piece& p, const PieceSearch& search, bool last, FindMatch* match) {
    const ChunkView& chunk = (*tChunks)[p.chunk];
    return search.search(search.context.get(), p.chunk, chunk.data + p.begin, chunk.data + p.end,
                         chunk.data + chunk.used, last, match);
}

// A search on several threads, shared by them: it lives as long as one of them still works on
// it. Pieces are taken in order; a piece after the earliest one with a match is not searched,
// and every piece up to it is. A thread that finds none left to take searches again a piece
// that another has taken and not finished (that one may wait for a processor on a loaded
// machine), and whichever finishes first gives the piece its result.
struct SharedSearch {
    ChunkViews chunks;
    std::vector<Piece> pieces;
    PieceSearch search;
    bool last = false;
    std::vector<FindMatch> found;
    std::vector<char> hit;
    // Per piece: kFree, kTaken (being searched), kSaying (its result being written), kDone.
    std::unique_ptr<std::atomic<uint8_t>[]> state;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> earliest{0};
};
constexpr uint8_t kFree = 0, kTaken = 1, kSaying = 2, kDone = 3;

// Searches piece i, reading the store meanwhile (its memory is not freed or moved then).
void SearchShared(SharedSearch& s, std::size_t i) {
    FindMatch m{};
    const bool found = SearchPiece(s.pieces[i], s.search, s.last, &m);
    uint8_t taken = kTaken;
    if (!s.state[i].compare_exchange_strong(taken, kSaying)) return;  // another finished it first
    s.found[i] = m;
    s.hit[i] = found ? 1 : 0;
    // The earliest match is lowered before the piece counts as done: a search that sees every
    // piece up to the earliest done must not miss an earlier piece's match still on its way.
    if (found) {
        std::size_t seen = s.earliest.load();
        while (i < seen && !s.earliest.compare_exchange_weak(seen, i)) {
        }
    }
    s.state[i].store(kDone, std::memory_order_release);
}

// A piece up to the earliest match that was handed out and is not finished; pieces.size()
// when none is.
std::size_t Unfinished(const SharedSearch& s) {
    const std::size_t upTo = std::min({s.earliest.load() + 1, s.next.load(), s.pieces.size()});
    for (std::size_t i = 0; i < upTo; ++i) {
        const uint8_t state = s.state[i].load(std::memory_order_acquire);
        if (state == kTaken || state == kFree) return i;
    }
    return s.pieces.size();
}

void WorkOnShared(void* context) {
    auto& s = *static_cast<SharedSearch*>(context);
    tChunks = &s.chunks;
    for (;;) {
        // Counted as a reader of the store before a piece is taken: once the search is done
        // nothing that is needed is left to take, so nothing is read after the count says so.
        StoreReader reader(sOutput);
        std::size_t i = s.next.fetch_add(1);
        if (i >= s.pieces.size() || i > s.earliest.load()) {
            i = Unfinished(s);
            if (i >= s.pieces.size()) break;
        }
        uint8_t free = kFree;
        s.state[i].compare_exchange_strong(free, kTaken);  // or another has it: searched again
        SearchShared(s, i);
    }
    tChunks = nullptr;
}

bool SharedDone(const void* context) {
    const auto& s = *static_cast<const SharedSearch*>(context);
    const std::size_t upTo = std::min(s.earliest.load() + 1, s.pieces.size());
    for (std::size_t i = 0; i < upTo; ++i)
        if (s.state[i].load(std::memory_order_acquire) != kDone) return false;
    return true;
}

}  // namespace

const char* ChunkStart(uint32_t chunk) { return (*tChunks)[chunk].data; }

bool LineAtOrBefore(uint32_t chunk, const char* at, uint32_t* line, const char** end) {
    const uint32_t first = (*tChunks)[chunk].firstLine;
    const uint32_t lines = (*tChunks)[chunk].lines;
    if (lines == 0 || sOutput.lines[first] > at) return false;
    uint32_t lo = first, hi = first + lines;
    while (hi - lo > 1) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (sOutput.lines[mid] <= at) lo = mid;
        else hi = mid;
    }
    *line = lo;
    *end = sOutput.lines[lo] + sOutput.LineLength(lo) + 1;
    return true;
}

bool LineOfMatch(uint32_t chunk, const char* at, std::size_t length, FindMatch* match) {
    uint32_t line = 0;
    const char* end = nullptr;
    if (!LineAtOrBefore(chunk, at, &line, &end)) return false;
    const auto start = static_cast<std::size_t>(at - sOutput.lines[line]);
    if (start + length > sOutput.LineLength(line)) return false;
    *match = {line, start, length};
    return true;
}

void SampleStore(std::vector<TextSample>* samples) {
    samples->clear();
    constexpr uint32_t kSamples = 64, kSampleBytes = 1024;
    uint64_t total = 0;
    for (uint32_t k = 0; k < sOutput.chunkCount; ++k) total += sOutput.chunks[k].used;
    if (total == 0) return;
    const uint64_t step = std::max<uint64_t>(total / kSamples, kSampleBytes);
    uint64_t base = 0;
    for (uint32_t k = 0; k < sOutput.chunkCount; ++k) {
        const TextChunk& chunk = sOutput.chunks[k];
        // Samples start at the multiples of `step` over the whole store.
        for (uint64_t at = (base + step - 1) / step * step; at < base + chunk.used; at += step) {
            const uint64_t n = std::min<uint64_t>(kSampleBytes, base + chunk.used - at);
            samples->push_back({chunk.data + (at - base), static_cast<std::size_t>(n)});
        }
        base += chunk.used;
    }
}

void SampleByteCounts(const std::vector<TextSample>& samples, uint32_t counts[256]) {
    std::fill(counts, counts + 256, 0u);
    for (const TextSample& s : samples) {
        const auto* p = reinterpret_cast<const unsigned char*>(s.text);
        for (std::size_t i = 0; i < s.length; ++i) ++counts[p[i]];
    }
}

bool ScanStore(uint32_t line, std::size_t from, bool down, const PieceSearch& search, FindMatch* match) {
    auto shared = std::make_shared<SharedSearch>();
    shared->chunks = ViewChunks();
    const ChunkViews& chunks = shared->chunks;
    const auto chunkCount = static_cast<uint32_t>(chunks.size());
    uint32_t lineChunk = 0;
    for (uint32_t k = 0; k < chunkCount; ++k)
        if (line >= chunks[k].firstLine && line - chunks[k].firstLine < chunks[k].lines) lineChunk = k;
    const ChunkView& home = chunks[lineChunk];
    const uint64_t startAt = static_cast<uint64_t>(sOutput.lines[line] - home.data) +
                             std::min<uint64_t>(from, sOutput.LineLength(line));

    // The pieces in the order of the search, round the store once.
    std::vector<Piece>& pieces = shared->pieces;
    if (down) {
        // The starting line from `from` and the lines after it, the rest of the store, then
        // the lines before it and its own part before `from`.
        AddSpan(&pieces, lineChunk, startAt, home.used, true);
        for (uint32_t k = lineChunk + 1; k < chunkCount; ++k) AddSpan(&pieces, k, 0, chunks[k].used, true);
        for (uint32_t k = 0; k < lineChunk; ++k) AddSpan(&pieces, k, 0, chunks[k].used, true);
        AddSpan(&pieces, lineChunk, 0, startAt, true);
    } else {
        // The starting line before `from` and the lines above it, then from the bottom of the
        // store up to the starting line's own part from `from`.
        AddSpan(&pieces, lineChunk, 0, startAt, false);
        for (uint32_t k = lineChunk; k > 0; --k) AddSpan(&pieces, k - 1, 0, chunks[k - 1].used, false);
        for (uint32_t k = chunkCount; k > lineChunk + 1; --k) AddSpan(&pieces, k - 1, 0, chunks[k - 1].used, false);
        AddSpan(&pieces, lineChunk, startAt, home.used, false);
    }

    uint64_t bytes = 0;
    for (const Piece& p : pieces) bytes += p.end - p.begin;
    const bool last = !down;
    if (bytes < kThreadedBytes || pieces.size() < 2) {
        tChunks = &shared->chunks;
        bool found = false;
        for (const Piece& p : pieces)
            if ((found = SearchPiece(p, search, last, match))) break;
        tChunks = nullptr;
        return found;
    }

    shared->search = search;
    shared->last = last;
    shared->found.resize(pieces.size());
    shared->hit.assign(pieces.size(), 0);
    shared->state = std::make_unique<std::atomic<uint8_t>[]>(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) shared->state[i].store(kFree);
    shared->earliest.store(pieces.size());
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto threads = static_cast<unsigned>(std::min<std::size_t>({cores, kMostThreads, pieces.size()}));
    RunWithHelpers(threads, HelperJob{WorkOnShared, SharedDone, shared});
    const std::size_t at = shared->earliest.load();
    if (at >= pieces.size()) return false;
    *match = shared->found[at];
    return shared->hit[at] != 0;
}
