// Finding the next or the previous difference of two files from a position, for a view of
// their bytes. The stretch near the position is read and scanned here; farther on, the
// comparison's own reading does the work (mapped windows scanned by its workers, or block
// reads), with a report that takes the differences instead of writing them.
#include <memory>

#include "compare/file_reading.h"
#include "platform/rtl.h"

namespace tessarin {
namespace {

// The stretch read and scanned on the caller's thread before the comparison's reading is set
// going: a near difference is found without starting a worker.
constexpr std::size_t kNearBytes = 64 << 10;
// Going back, the stretches before the position grow from this, doubling up to the largest.
constexpr std::uint64_t kFirstBackBytes = 1 << 20;
constexpr std::uint64_t kLargestBackBytes = 1ull << 30;
// The differences a near scan records at a time.
constexpr std::size_t kNearRecords = 256;

// Both files and what a search needs of them.
struct Pair {
    std::FILE* master;
    std::FILE* check;
    std::uint64_t masterSize, checkSize;
};

// The positions a search may find: [first, last] of the range, within the longer file.
struct Span {
    std::uint64_t first, last;
    bool empty;
};

Span Within(const Pair& p, const CompareRange& range) {
    const std::uint64_t longer = p.masterSize > p.checkSize ? p.masterSize : p.checkSize;
    Span s{range.start, range.bounded ? range.last : UINT64_MAX, false};
    if (longer == 0 || s.first >= longer) s.empty = true;
    if (!s.empty && s.last > longer - 1) s.last = longer - 1;
    return s;
}

// The near stretch [from, from + n) of both files read here: the first (or the last)
// difference in it.
FindResult ScanNear(const Pair& p, std::uint64_t from, std::size_t n, bool last, std::uint64_t* at) {
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[2 * n]);
    unsigned char* a = buffer.get();
    unsigned char* b = a + n;
    if (rtl::readFileAt(p.master, from, a, n) != n || rtl::readFileAt(p.check, from, b, n) != n) return FIND_READ_ERROR;
    Difference records[kNearRecords];
    bool found = false;
    for (std::size_t i = 0; i < n;) {
        std::size_t count = 0;
        i = FindDifferences(a, b, i, n, records, kNearRecords, &count);
        if (count == 0) continue;
        found = true;
        *at = from + records[last ? count - 1 : 0].offset;
        if (!last) break;
    }
    return found ? FIND_FOUND : FIND_NONE;
}

// [from, from + left) of both files, all of them before the shorter file's end, scanned by the
// comparison's reading.
FindResult ScanFar(const Pair& p, std::uint64_t from, std::uint64_t left, bool last, std::uint64_t* at) {
    auto report = std::make_unique<Report>();
    report->purpose = last ? Report::FIND_LAST : Report::FIND_FIRST;
    CompareResult result;
    const bool mapped =
        scanGeometry().mapFiles && rtl::mappableSize(p.master) >= 0 && rtl::mappableSize(p.check) >= 0;
    if (mapped) {
        result = CompareMapped(p.master, p.check, from, left, p.masterSize, p.checkSize, *report);
    } else {
        // The block reads move the streams to a start other than 0 themselves.
        if (from == 0 && (std::fseek(p.master, 0, SEEK_SET) != 0 || std::fseek(p.check, 0, SEEK_SET) != 0))
            return FIND_READ_ERROR;
        result = CompareBlocks(p.master, p.check, from, left, *report);
    }
    if (report->stopped) return FIND_STOPPED;
    if (report->found) {
        *at = report->foundAt;
        return FIND_FOUND;
    }
    return result == COMPARE_MASTER_READ_ERROR || result == COMPARE_CHECK_READ_ERROR ? FIND_READ_ERROR : FIND_NONE;
}

// The first difference in [from, to] (both before the shorter file's end).
FindResult Forward(const Pair& p, std::uint64_t from, std::uint64_t to, std::uint64_t* at) {
    const std::uint64_t span = to - from + 1;
    const std::size_t near = span < kNearBytes ? static_cast<std::size_t>(span) : kNearBytes;
    const FindResult result = ScanNear(p, from, near, false, at);
    if (result != FIND_NONE || near == span) return result;
    return ScanFar(p, from + near, span - near, false, at);
}

// The last difference in [from, to] (both before the shorter file's end), in stretches that
// grow going back.
FindResult Backward(const Pair& p, std::uint64_t from, std::uint64_t to, std::uint64_t* at) {
    std::uint64_t end = to + 1;  // the stretch ends before this
    for (std::uint64_t size = 0; end > from;) {
        const std::uint64_t span = end - from;
        FindResult result;
        std::uint64_t n;
        if (size == 0) {
            n = span < kNearBytes ? span : kNearBytes;
            result = ScanNear(p, end - n, static_cast<std::size_t>(n), true, at);
            size = kFirstBackBytes;
        } else {
            n = span < size ? span : size;
            result = ScanFar(p, end - n, n, true, at);
            if (size < kLargestBackBytes) size *= 2;
        }
        if (result != FIND_NONE) return result;
        end -= n;
    }
    return FIND_NONE;
}

// The size the system gives a file, or else where a seek to its end comes.
std::int64_t SizeOf(std::FILE* file) {
    const std::int64_t size = rtl::currentSize(file);
    if (size >= 0 || !file || std::fseek(file, 0, SEEK_END) != 0) return size;
    return std::ftell(file);
}

bool Sizes(std::FILE* master, std::FILE* check, Pair* p) {
    const std::int64_t m = SizeOf(master), c = SizeOf(check);
    if (m < 0 || c < 0) return false;
    *p = Pair{master, check, static_cast<std::uint64_t>(m), static_cast<std::uint64_t>(c)};
    return true;
}

}  // namespace

FindResult findNextDifference(std::FILE* master, std::FILE* check, const CompareRange& range, std::uint64_t from,
                              std::uint64_t* at) {
    rtl::stackCheck();
    Pair p;
    if (!Sizes(master, check, &p)) return FIND_READ_ERROR;
    const Span s = Within(p, range);
    if (from < s.first) from = s.first;
    if (s.empty || from > s.last) return FIND_NONE;
    // Past the shorter file's end every byte of the longer one differs.
    const std::uint64_t shorter = p.masterSize < p.checkSize ? p.masterSize : p.checkSize;
    if (from >= shorter) {
        *at = from;
        return FIND_FOUND;
    }
    const std::uint64_t to = s.last < shorter ? s.last : shorter - 1;
    const FindResult result = Forward(p, from, to, at);
    if (result == FIND_NONE && s.last >= shorter) {
        *at = shorter;
        return FIND_FOUND;
    }
    return result;
}

FindResult findPreviousDifference(std::FILE* master, std::FILE* check, const CompareRange& range,
                                  std::uint64_t before, std::uint64_t* at) {
    rtl::stackCheck();
    Pair p;
    if (!Sizes(master, check, &p)) return FIND_READ_ERROR;
    const Span s = Within(p, range);
    if (s.empty || before <= s.first) return FIND_NONE;
    const std::uint64_t to = before - 1 < s.last ? before - 1 : s.last;
    const std::uint64_t shorter = p.masterSize < p.checkSize ? p.masterSize : p.checkSize;
    if (to >= shorter) {
        *at = to;
        return FIND_FOUND;
    }
    return Backward(p, s.first, to, at);
}

}  // namespace tessarin
