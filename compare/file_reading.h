// The two ways the comparison reads its files: windows scanned ahead on worker threads
// (regular files, mapped or read at their offsets), and block reads on the caller's thread
// (pipes, devices, the rest).
#pragma once

#include <cstdint>
#include <cstdio>

#include "compare/report.h"
#include "compare/tessarin.h"

namespace tessarin {

// The geometry in force, with the command's own choices in place of zeros.
struct Geometry {
    std::size_t windowBytes;
    std::size_t blockBytes;
    std::size_t piece;
    int workers;
    bool mapWhole;
    int readFiles;
    std::size_t readWindowBytes;  // the windows when a file is read rather than mapped
};
Geometry CurrentGeometry();

// Both compare `left` positions from `start` (up to the end of the shorter file) and write
// the report. The block reads move the streams to `start` themselves; the mapped windows
// need no seek.
CompareResult CompareMapped(std::FILE* master, std::FILE* check, std::uint64_t start, std::uint64_t left,
                            std::uint64_t masterSize, std::uint64_t checkSize, Report& report);
CompareResult CompareBlocks(std::FILE* master, std::FILE* check, std::uint64_t start, std::uint64_t left,
                            Report& report);

}  // namespace tessarin
