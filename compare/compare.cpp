// The comparison: the start message, the pager, and the choice of how the files are read.
// Regular files are mapped and scanned ahead on worker threads; anything else is read in
// blocks. Either way the report, the pauses and the end of the run are those of a comparison
// that reads one byte of each file at a time.
#include "compare/tessarin.h"

#include <memory>

#include "compare/file_reading.h"
#include "platform/rtl.h"

namespace tessarin {

using rtl::getch;
using rtl::kbhit;
using rtl::waitForKey;
using rtl::stackCheck;

std::int16_t lineCount = 0;

namespace {

constexpr std::size_t kWindowBytesFew = 4 << 20;   // up to four workers
constexpr std::size_t kWindowBytesMany = 2 << 20;  // more: their windows stay within 32 MiB
constexpr std::size_t kWindowBytesRead = 1 << 20;  // read windows: both stay in the processor's cache
constexpr std::size_t kBlockBytes = 1 << 20;
constexpr std::size_t kPiece = 1 << 15;
constexpr int kMostWorkers = 8;

ScanGeometry sGeometry;
bool sPauseLongReports = true;

}  // namespace

ScanGeometry& scanGeometry() { return sGeometry; }

Geometry CurrentGeometry() {
    Geometry g;
    g.workers = sGeometry.workers > 0 ? sGeometry.workers : sGeometry.workers < 0 ? 0 : rtl::processorCount();
    if (sGeometry.workers == 0 && g.workers > kMostWorkers) g.workers = kMostWorkers;
    g.windowBytes = sGeometry.windowBytes ? sGeometry.windowBytes : g.workers > 4 ? kWindowBytesMany : kWindowBytesFew;
    g.blockBytes = sGeometry.blockBytes ? sGeometry.blockBytes : kBlockBytes;
    g.piece = sGeometry.piece ? sGeometry.piece : kPiece;
    g.mapWhole = sGeometry.mapWhole;
    g.readFiles = sGeometry.readFiles;
    g.readWindowBytes = sGeometry.windowBytes ? sGeometry.windowBytes : kWindowBytesRead;
    return g;
}

void setPauseLongReports(bool on) {
    sPauseLongReports = on;
    lineCount = 0;
}

bool pauseLongReports() { return sPauseLongReports; }

void countLines(int n) {
    if (sPauseLongReports) lineCount = static_cast<std::int16_t>(lineCount + n);
}

void pauseForKey() {
    // The pause is answered, by a key or by a stop that ends the run here: the next page (of
    // this report or of the next one) counts from nothing.
    struct CountAgain {
        ~CountAgain() { lineCount = 0; }
    } countAgain;
    stackCheck();
    // The lines before the prompt are seen before it waits, wherever standard output goes,
    // and keep their place before it when both streams go to one file. Where both are one
    // pipe or one open file, the prompt takes its place in standard output's buffer, which
    // gives the same bytes in the same order without a write for every page.
    const bool waits = rtl::keyWaits();
    if (rtl::errorJoinsOutput()) {
        std::fputs("-- more --", stdout);
        if (waits) std::fflush(stdout);
    } else {
        if (waits || !rtl::errorStreamBuffered()) std::fflush(stdout);
        std::fputs("-- more --", stderr);
        if (waits) std::fflush(stderr);
    }
    while (!kbhit()) waitForKey();
    getch();
    std::fputs("\n", stdout);
}

CompareRange MakeRange(std::uint64_t start, std::uint64_t end, bool endNegative) {
    CompareRange range;
    range.start = start;
    range.bounded = end != 0 || endNegative;
    range.last = endNegative || end < start ? start : end;
    // A bound below zero is written as the 32-bit number it was on the system, as long as it
    // is one; further down, as the 64-bit number it is.
    const auto asSigned = static_cast<std::int64_t>(end);
    range.shownEnd = endNegative && asSigned >= INT32_MIN ? static_cast<std::uint32_t>(end) : end;
    return range;
}

CompareResult compareFiles(std::FILE* master, std::FILE* check, const CompareRange& range, std::uint64_t* errorAt) {
    stackCheck();
    auto report = std::make_unique<Report>();
    const std::uint64_t start = range.start;
    if (start != 0) {
        if (!range.bounded)
            std::printf("\nStarting compare at: %llX.\n", static_cast<unsigned long long>(start));
        else
            std::printf("\nComparing from: %llX thru %llX.\n", static_cast<unsigned long long>(start),
                        static_cast<unsigned long long>(range.shownEnd));
        countLines(1);
    }

    // Positions left to compare: up to the inclusive end bound, and always the first one.
    std::uint64_t left = UINT64_MAX;
    if (range.bounded && range.last - start < UINT64_MAX) left = range.last - start + 1;

    const std::int64_t masterSize = sGeometry.mapFiles ? rtl::mappableSize(master) : -1;
    const std::int64_t checkSize = masterSize >= 0 ? rtl::mappableSize(check) : -1;
    CompareResult result;
    if (masterSize >= 0 && checkSize >= 0) {
        const auto m = static_cast<std::uint64_t>(masterSize), c = static_cast<std::uint64_t>(checkSize);
        result = CompareMapped(master, check, start, left, m, c, *report);
        // The range went past the shorter file's end: the report says which one it is.
        const std::uint64_t shorter = m < c ? m : c;
        if (result == COMPARE_DONE && m != c && (!range.bounded || range.last >= shorter) && !report->Ends(m, c))
            result = COMPARE_WRITE_ERROR;
    } else {
        result = CompareBlocks(master, check, start, left, *report);
    }
    if (errorAt) *errorAt = report->errorAt;
    if (!report->Flush()) return COMPARE_WRITE_ERROR;
    return result;
}

}  // namespace tessarin
