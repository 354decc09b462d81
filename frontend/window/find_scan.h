// The walk of a search over the store's text chunks. The places where a match may start are
// laid out as spans of chunk bytes in the order of the search (round the store once from the
// starting place), cut into pieces, and the pieces are searched on several threads when the
// store is large; the match of the earliest piece in that order that has one wins, so the
// result is the one a search line by line would give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "frontend/window/find.h"

// Searches the piece of chunk `chunk` whose match starts lie in [begin, end) (`chunkEnd` is the
// end of the chunk's bytes in use, which a match may reach): the first match there, or with
// `last` the last one. A match lies within one stored line: LineOfMatch says which. Called on
// several threads at once: it only reads the store.
struct PieceSearch {
    // Kept while any thread searches with it (a part that is no longer needed may still be
    // finished after the search has returned).
    std::shared_ptr<const void> context;
    bool (*search)(const void* context, uint32_t chunk, const char* begin, const char* end, const char* chunkEnd,
                   bool last, FindMatch* match);
};

// The stored line that holds the `length` bytes at `at` in chunk `chunk` whole, in *line with
// the match's start in it; false when they are not all in one line (or lie in no line).
bool LineOfMatch(uint32_t chunk, const char* at, std::size_t length, FindMatch* match);

// The first byte of chunk `chunk` as the search under way sees it.
const char* ChunkStart(uint32_t chunk);

// The stored line of chunk `chunk` that starts at `at` or before it, in *line; false when none
// does (bytes before the chunk's first line). Its bytes with its NUL end at *end.
bool LineAtOrBefore(uint32_t chunk, const char* at, uint32_t* line, const char** end);

// Stretches of text spread through the store (all of it when small), from which to tell how
// often a byte, or two bytes at a distance, are met.
struct TextSample {
    const char* text;
    std::size_t length;
};
void SampleStore(std::vector<TextSample>* samples);

// Counts of each byte value over those samples: to choose the rarest byte of a text as the one
// to look for.
void SampleByteCounts(const std::vector<TextSample>& samples, uint32_t counts[256]);

// The search round the store from byte `from` of `line` (clamped to its length), downwards or
// upwards, with the order and the starting line's parts that FindInStore documents.
bool ScanStore(uint32_t line, std::size_t from, bool down, const PieceSearch& piece, FindMatch* match);
