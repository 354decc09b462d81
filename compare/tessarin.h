// Tessarin: compares a master file with a check file byte by byte and reports every position
// at which they differ, pausing with "-- more --" after twenty lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tessarin {

// Report lines written since the last pause. It lives for the process: a host that runs the
// command several times goes on counting from where the last run left it.
extern std::int16_t lineCount;

// The command's entry point. Returns 0 after a comparison, 1 when a file cannot be opened or
// read; argument errors end the run through rtl::exit(1).
int main(int argc, char** argv);

// The value of the hexadecimal digits at the start of `text`; 0 when there are none or when
// they do not fit in 64 bits.
std::uint64_t parseHex(const char* text);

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

// The positions a comparison covers, as its options made them.
struct CompareRange {
    std::uint64_t start = 0;
    bool bounded = false;        // false: on to the end of the shorter file
    std::uint64_t last = 0;      // when bounded, the last position compared (at least `start`)
    std::uint64_t shownEnd = 0;  // the end bound as the start message writes it
};

// The range of a start and an end bound: none when `end` is 0, and at least the byte at the
// start (also for a bound below the start, or below zero when `endNegative`).
CompareRange MakeRange(std::uint64_t start, std::uint64_t end, bool endNegative = false);

// Compares the two open binary streams over `range` and writes the report to standard
// output; when one file ends where the range still goes on and the other does not, a line
// says which one is the shorter. *errorAt is where a read error came (the first byte that
// could not be read).
CompareResult compareFiles(std::FILE* master, std::FILE* check, const CompareRange& range,
                           std::uint64_t* errorAt = nullptr);

// ---- Finding differences, for a view of the bytes ---------------------------------------------
// Searches over two open binary streams of regular files (read at their offsets; a block
// read moves the streams), within `range`: a byte past one file's end counts as differing,
// past both ends nothing does. The same scan as the comparison, at its speed, on files of any
// size; a stop asked for meanwhile (rtl::setStoppable, then Ctrl+C) ends the search.
enum FindResult {
    FIND_FOUND = 0,       // *at is the position
    FIND_NONE = 1,        // no difference that way
    FIND_READ_ERROR = 2,  // a file could not be read, or its size told
    FIND_STOPPED = 3,     // a stop was asked for
};
// The first differing position at or after `from`.
FindResult findNextDifference(std::FILE* master, std::FILE* check, const CompareRange& range, std::uint64_t from,
                              std::uint64_t* at);
// The last differing position before `before`.
FindResult findPreviousDifference(std::FILE* master, std::FILE* check, const CompareRange& range,
                                  std::uint64_t before, std::uint64_t* at);

// The last comparison this process ran: the two files and the range. `serial` counts the
// comparisons (0: none yet). The names are as the command was given them; the paths are the
// files' absolute host paths at the time, empty for what is no regular file (a pipe).
struct LastComparison {
    unsigned serial = 0;
    std::string masterName, checkName;
    std::string masterPath, checkPath;
    CompareRange range;
};
const LastComparison& lastComparison();

// How the comparison divides its work. Zeros take the command's own choices; tests set small
// values to reach every edge with small files.
struct ScanGeometry {
    bool mapFiles = true;         // regular files are read through mapped windows
    std::size_t windowBytes = 0;  // the stretch of both files a worker scans at a time
    std::size_t blockBytes = 0;   // one block read of a file that is not mapped
    std::size_t piece = 0;        // differences a scan records before they are reported
    int workers = 0;              // scanning threads: 0 one per processor (at most 8), -1 none
    bool mapWhole = true;         // windows are parts of one mapping of the whole stretch
    int readFiles = 0;            // mapped files read by the workers instead: 0 when their cached
                                  // pages are small, 1 always, -1 never
};
ScanGeometry& scanGeometry();

// The pager: "-- more --" on standard error, waits for a key and discards it, a newline on
// standard output, and the line count starts again.
void pauseForKey();

// Whether long reports pause: on unless a host turns it off. Off, the pager does nothing (no
// prompt, no newline, no wait) and the line count stays at 0; a change starts it from 0.
void setPauseLongReports(bool on);
bool pauseLongReports();
// Adds `n` report lines to the line count, while long reports pause.
void countLines(int n);

}  // namespace tessarin
