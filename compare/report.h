// The difference report: header, lines, and the pauses between pages, on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compare/scan.h"

namespace tessarin {

constexpr std::size_t kReportBufferSize = 1 << 16;

// Report text waiting for standard output. It is handed to the stream whole before every
// pause and at the end, so the output keeps the order of one write per line.
struct Report {
    char text[kReportBufferSize];
    std::size_t used = 0;
    bool header = false;       // the header has been written in this comparison
    bool writeFailed = false;  // standard output reported an error
    bool paused = false;       // a pause has come in this comparison
    std::uint64_t errorAt = 0; // the first position that could not be read, after a read error

    // A search for a difference takes the differences instead of writing them: the first one
    // ends the comparison, or the last one seen is kept. A stop requested meanwhile ends it
    // too.
    enum Purpose { WRITE, FIND_FIRST, FIND_LAST } purpose = WRITE;
    bool found = false;
    std::uint64_t foundAt = 0;
    bool stopped = false;

    // Writes the lines of `n` differences, found at `base` plus their offsets, pausing after
    // every page. False when standard output failed (nothing more is written then), or when
    // a search has what it looked for.
    bool Lines(std::uint64_t base, const Difference* differences, std::size_t n);
    // When the lengths differ, the line that says where the shorter file ends.
    bool Ends(std::uint64_t masterLength, std::uint64_t checkLength);
    // Writes one line of `n` bytes that the pager counts like a report line.
    bool Note(const char* line, std::size_t n);
    // Hands the waiting text to standard output; false when it failed.
    bool Flush();

private:
    bool Take(std::uint64_t base, const Difference* differences, std::size_t n);
    // The pause after a full page; false when standard output failed.
    bool PauseAfterPage();
};

}  // namespace tessarin
