// Tessarin: compares a master file with a check file byte by byte and reports every position
// at which they differ, pausing with "-- more --" after twenty lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tessarin {

// Report lines written since the last pause. It lives for the process: a host that runs the
// command several times goes on counting from where the last run left it.
extern std::int16_t lineCount;

// The command's entry point. Returns 0 after a comparison, 1 when a file cannot be opened or
// read; argument errors end the run through rtl::exit(1).
int main(int argc, char** argv);

// The value of the hexadecimal digits at the start of `text` (the last 8 when there are more),
// 0 when there are none.
std::uint32_t parseHex(const char* text);

// Writes the usage text to standard output and ends the run with rtl::exit(1).
[[noreturn]] void printUsage();

// The console program's --help and --version: the usage text, or one line with the version,
// on standard output. 0, or 1 when standard output could not take it.
int printHelp();
int printVersion();

// What compareFiles met: the end of the comparison, a read error on one of the files, or a
// write error on standard output.
enum CompareResult {
    COMPARE_DONE = 0,
    COMPARE_MASTER_READ_ERROR = 1,
    COMPARE_CHECK_READ_ERROR = 2,
    COMPARE_WRITE_ERROR = 3,
};

// Compares the two open binary streams from `start`, up to the end of the shorter file, or
// up to and including `end` when `end` is not 0 (always at least the byte at `start`), and
// writes the report to standard output.
CompareResult compareFiles(std::FILE* master, std::FILE* check, std::int64_t start, std::int64_t end);

// How the comparison divides its work. Zeros take the command's own choices; tests set small
// values to reach every edge with small files.
struct ScanGeometry {
    bool mapFiles = true;         // regular files are read through mapped windows
    std::size_t windowBytes = 0;  // the stretch of both files a worker scans at a time
    std::size_t blockBytes = 0;   // one block read of a file that is not mapped
    std::size_t piece = 0;        // differences a scan records before they are reported
    int workers = 0;              // scanning threads: 0 one per processor (at most 8), -1 none
    bool mapWhole = true;         // windows are parts of one mapping of the whole stretch
};
ScanGeometry& scanGeometry();

// The pager: "-- more --" on standard error, waits for a key and discards it, a newline on
// standard output, and the line count starts again.
void pauseForKey();

}  // namespace tessarin
