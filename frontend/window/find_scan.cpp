// The walk of a search over the store's text chunks, on several threads for a large store.
#include "frontend/window/find_scan.h"

#include <algorithm>
#include <atomic>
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

// Line index of the first stored line of each chunk, for the search under way (read by all
// its threads, written before they start).
std::vector<uint32_t> sFirstLine;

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
    const TextChunk& chunk = sOutput.chunks[p.chunk];
    return search.search(search.context, p.chunk, chunk.data + p.begin, chunk.data + p.end, chunk.data + chunk.used,
                         last, match);
}

}  // namespace

bool LineAtOrBefore(uint32_t chunk, const char* at, uint32_t* line, const char** end) {
    const uint32_t first = sFirstLine[chunk];
    const uint32_t lines = sOutput.chunks[chunk].lines;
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
    const uint32_t chunkCount = sOutput.chunkCount;
    sFirstLine.assign(chunkCount, 0);
    uint32_t lineChunk = 0;
    for (uint32_t k = 0, first = 0; k < chunkCount; ++k) {
        sFirstLine[k] = first;
        if (line >= first && line - first < sOutput.chunks[k].lines) lineChunk = k;
        first += sOutput.chunks[k].lines;
    }
    const TextChunk& home = sOutput.chunks[lineChunk];
    const uint64_t startAt = static_cast<uint64_t>(sOutput.lines[line] - home.data) +
                             std::min<uint64_t>(from, sOutput.LineLength(line));

    // The pieces in the order of the search, round the store once.
    std::vector<Piece> pieces;
    if (down) {
        // The starting line from `from` and the lines after it, the rest of the store, then
        // the lines before it and its own part before `from`.
        AddSpan(&pieces, lineChunk, startAt, home.used, true);
        for (uint32_t k = lineChunk + 1; k < chunkCount; ++k) AddSpan(&pieces, k, 0, sOutput.chunks[k].used, true);
        for (uint32_t k = 0; k < lineChunk; ++k) AddSpan(&pieces, k, 0, sOutput.chunks[k].used, true);
        AddSpan(&pieces, lineChunk, 0, startAt, true);
    } else {
        // The starting line before `from` and the lines above it, then from the bottom of the
        // store up to the starting line's own part from `from`.
        AddSpan(&pieces, lineChunk, 0, startAt, false);
        for (uint32_t k = lineChunk; k > 0; --k) AddSpan(&pieces, k - 1, 0, sOutput.chunks[k - 1].used, false);
        for (uint32_t k = chunkCount; k > lineChunk + 1; --k)
            AddSpan(&pieces, k - 1, 0, sOutput.chunks[k - 1].used, false);
        AddSpan(&pieces, lineChunk, startAt, home.used, false);
    }

    uint64_t bytes = 0;
    for (const Piece& p : pieces) bytes += p.end - p.begin;
    const bool last = !down;
    if (bytes < kThreadedBytes || pieces.size() < 2) {
        for (const Piece& p : pieces)
            if (SearchPiece(p, search, last, match)) return true;
        return false;
    }

    // Threads take the pieces in order; a piece after the earliest one with a match is not
    // searched, and every piece before it is.
    std::vector<FindMatch> found(pieces.size());
    std::vector<char> hit(pieces.size(), 0);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> earliest{pieces.size()};
    auto work = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= pieces.size() || i > earliest.load()) return;
            if (!SearchPiece(pieces[i], search, last, &found[i])) continue;
            hit[i] = 1;
            std::size_t seen = earliest.load();
            while (i < seen && !earliest.compare_exchange_weak(seen, i)) {
            }
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto threads = static_cast<unsigned>(std::min<std::size_t>({cores, kMostThreads, pieces.size()}));
    RunWithHelpers(threads, work);
    const std::size_t at = earliest.load();
    if (at >= pieces.size()) return false;
    *match = found[at];
    return hit[at] != 0;
}
