// The comparison over mapped windows. The stretch to compare is cut into windows; worker
// threads scan them ahead of the report, each a window of both files at a time, and record
// the differences they find. The caller's thread takes the windows in order and writes the
// report, so the report, the pauses and the line count are those of a comparison one byte at
// a time. A worker records a bounded number of differences; the caller scans the rest of a
// window with many of them itself, as it reports them. With no workers it scans all.
//
// When the address space allows, the whole stretch of both files is mapped once and the
// windows are parts of it. Mapping and unmapping change the address space, which stalls the
// page faults of every other thread, so workers that map windows of their own wait on each
// other; giving pages back does not. Every give-back interrupts the processors of all the
// workers to drop what they cached of those pages, so the report gives them back in order,
// several windows at a time, once it is done with them.
//
// A file that shrinks while mapped: a read of a page it no longer has ends that scan with a
// bus error, and the tail of its last page reads as zeros. Each scan therefore runs guarded
// and then asks both files for their sizes; what lies past a file's new end was not read from
// it, and the comparison ends there with a read error of that file.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "compare/paths.h"
#include "platform/rtl.h"

namespace tessarin {
namespace {

// One guarded scan, in the form runGuarded takes.
struct ScanJob {
    const unsigned char* a;
    const unsigned char* b;
    std::size_t from, n;
    Difference* out;
    std::size_t room;
    volatile std::size_t found;
    std::size_t stoppedAt;
};

void RunScanJob(void* job) {
    auto* j = static_cast<ScanJob*>(job);
    j->stoppedAt = FindDifferences(j->a, j->b, j->from, j->n, j->out, j->room, &j->found);
}

// The stretch of the whole mapping given back at a time: fewer give-backs against more pages
// held meanwhile.
constexpr std::uint64_t kReleaseBytes = 8 << 20;

// Both files' windows over the same positions: mappings of their own, unmapped when done, or
// parts of a whole, whose pages the report gives back (ScanAhead::Release).
struct WindowPair {
    std::uint64_t begin = 0;  // position of the first byte of both
    rtl::FileWindow master, check;
    WindowPair() = default;
    WindowPair(const WindowPair&) = delete;
    WindowPair& operator=(const WindowPair&) = delete;
    ~WindowPair() {
        rtl::unmapWindow(&master);
        rtl::unmapWindow(&check);
    }
};

// What one scan found: differences recorded, where it stopped, and a read error there.
struct Piece {
    std::size_t found = 0;
    std::uint64_t stoppedAt = 0;
    CompareResult error = COMPARE_DONE;
};

struct Files {
    std::FILE* master;
    std::FILE* check;
};

rtl::FileWindow PartOf(const rtl::FileWindow& whole, std::size_t offset, std::size_t length) {
    rtl::FileWindow part;
    part.data = whole.data + offset;
    part.length = length;
    return part;  // no mapping of its own
}

// Maps [begin, end) of both files, or takes that part of `whole` when it is mapped; a window
// the system refuses is a read error of its file.
CompareResult Map(const Files& files, std::uint64_t begin, std::uint64_t end, WindowPair& w,
                  const WindowPair* whole = nullptr) {
    w.begin = begin;
    const std::size_t length = static_cast<std::size_t>(end - begin);
    if (whole && whole->master.data) {
        const std::size_t offset = static_cast<std::size_t>(begin - whole->begin);
        w.master = PartOf(whole->master, offset, length);
        w.check = PartOf(whole->check, offset, length);
        return COMPARE_DONE;
    }
    if (!rtl::mapWindow(files.master, begin, length, &w.master)) return COMPARE_MASTER_READ_ERROR;
    if (!rtl::mapWindow(files.check, begin, length, &w.check)) return COMPARE_CHECK_READ_ERROR;
    return COMPARE_DONE;
}

// Scans [from, end) of the windows, recording at most `room` differences (offsets from the
// windows' beginning).
Piece Scan(const Files& files, const WindowPair& w, std::uint64_t from, std::uint64_t end, Difference* out,
           std::size_t room) {
    ScanJob job{w.master.data, w.check.data, static_cast<std::size_t>(from - w.begin),
                static_cast<std::size_t>(end - w.begin), out, room, 0, 0};
    const void* fault = nullptr;
    const bool whole = rtl::runGuarded(RunScanJob, &job, &fault);

    Piece piece;
    piece.found = job.found;
    std::uint64_t reached = w.begin + job.stoppedAt;  // the bytes read lie before this
    std::uint64_t errorAt = UINT64_MAX;
    if (!whole) {
        const auto* at = static_cast<const unsigned char*>(fault);
        const bool inMaster = at >= w.master.data && at < w.master.data + w.master.length;
        const unsigned char* data = inMaster ? w.master.data : w.check.data;
        const std::uint64_t faultAt = at >= data && at < data + w.master.length ? w.begin + (at - data) : from;
        reached = faultAt;
        errorAt = faultAt;
        piece.error = inMaster ? COMPARE_MASTER_READ_ERROR : COMPARE_CHECK_READ_ERROR;
    }
    // A file that is now shorter than what was read gave zeros for the rest of its last page.
    const std::int64_t masterSize = rtl::currentSize(files.master);
    const std::int64_t checkSize = rtl::currentSize(files.check);
    if (checkSize >= 0 && static_cast<std::uint64_t>(checkSize) < reached &&
        static_cast<std::uint64_t>(checkSize) < errorAt) {
        errorAt = static_cast<std::uint64_t>(checkSize);
        piece.error = COMPARE_CHECK_READ_ERROR;
    }
    // The master file is read first at every position: at the same position its error wins.
    if (masterSize >= 0 && static_cast<std::uint64_t>(masterSize) < reached &&
        static_cast<std::uint64_t>(masterSize) <= errorAt) {
        errorAt = static_cast<std::uint64_t>(masterSize);
        piece.error = COMPARE_MASTER_READ_ERROR;
    }
    piece.stoppedAt = reached;
    if (piece.error != COMPARE_DONE) {
        piece.stoppedAt = errorAt;
        while (piece.found && w.begin + out[piece.found - 1].offset >= errorAt) --piece.found;
    }
    return piece;
}

// A window's worth of results, filled by a worker and reported by the caller.
struct Slot {
    std::unique_ptr<Difference[]> found;
    Piece piece;
    bool ready = false;
};

// The windows and the workers that scan them ahead of the report. The destructor stops and
// joins the workers, so they are gone however the comparison ends: by its end, by an error,
// or by an exit from the pager that a host turns into an exception.
struct ScanAhead {
    Files files;
    std::uint64_t start, limit, firstWindowBase;
    std::size_t windowBytes, piece;
    std::uint64_t windows;
    WindowPair whole;  // both files' stretch mapped once, when it could be; unmapped last

    std::mutex lock;
    std::condition_variable workWaiting;  // a window may be taken, or the scan stops
    std::condition_variable slotReady;    // a worker finished a window
    std::vector<Slot> slots;
    std::uint64_t next = 0;      // the next window a worker takes
    std::uint64_t released = 0;  // windows the report is done with
    bool stop = false;
    std::vector<std::thread> workers;

    std::uint64_t releasedTo = 0;  // the whole mapping's pages before this are given back

    // Gives back the whole mapping's pages before `done` once a batch of them is done with,
    // or all of them when `all`.
    void Release(std::uint64_t done, bool all) {
        if (!whole.master.data || done <= releasedTo || (!all && done - releasedTo < kReleaseBytes)) return;
        const std::size_t offset = static_cast<std::size_t>(releasedTo - whole.begin);
        const std::size_t length = static_cast<std::size_t>(done - releasedTo);
        rtl::releaseMappedPages(whole.master.data + offset, length);
        rtl::releaseMappedPages(whole.check.data + offset, length);
        releasedTo = done;
    }

    std::uint64_t Begin(std::uint64_t k) const { return k == 0 ? start : firstWindowBase + k * windowBytes; }
    std::uint64_t End(std::uint64_t k) const {
        const std::uint64_t end = firstWindowBase + (k + 1) * windowBytes;
        return end < limit ? end : limit;
    }

    void Work() {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            workWaiting.wait(held, [this] { return stop || next >= windows || next < released + slots.size(); });
            if (stop || next >= windows) return;
            const std::uint64_t k = next++;
            Slot& slot = slots[k % slots.size()];
            held.unlock();
            Piece result;
            {
                WindowPair w;
                result.error = Map(files, Begin(k), End(k), w, &whole);
                result.stoppedAt = Begin(k);
                if (result.error == COMPARE_DONE) result = Scan(files, w, Begin(k), End(k), slot.found.get(), piece);
            }
            held.lock();
            slot.piece = result;
            slot.ready = true;
            slotReady.notify_one();
        }
    }

    ~ScanAhead() {
        {
            std::lock_guard<std::mutex> held(lock);
            stop = true;
        }
        workWaiting.notify_all();
        for (std::thread& t : workers) t.join();
    }
};

}  // namespace

CompareResult CompareMapped(std::FILE* master, std::FILE* check, std::uint64_t start, std::uint64_t left,
                            std::uint64_t masterSize, std::uint64_t checkSize, Report& report) {
    rtl::stackCheck();
    std::uint64_t limit = masterSize < checkSize ? masterSize : checkSize;
    if (start >= limit) return COMPARE_DONE;
    if (left < limit - start) limit = start + left;

    const Geometry g = CurrentGeometry();
    ScanAhead scan;
    scan.files = Files{master, check};
    scan.start = start;
    scan.limit = limit;
    scan.windowBytes = g.windowBytes;
    scan.piece = g.piece;
    scan.firstWindowBase = start / g.windowBytes * g.windowBytes;
    scan.windows = (limit - scan.firstWindowBase + g.windowBytes - 1) / g.windowBytes;
    // Failing that (no address space for it), every window is mapped on its own.
    if (g.mapWhole && scan.windows > 1 && Map(scan.files, scan.firstWindowBase, limit, scan.whole) != COMPARE_DONE) {
        rtl::unmapWindow(&scan.whole.master);
        rtl::unmapWindow(&scan.whole.check);
    }
    scan.releasedTo = scan.firstWindowBase;

    // One window needs no help; otherwise up to one worker per window.
    std::uint64_t workers = scan.windows > 1 ? static_cast<std::uint64_t>(g.workers) : 0;
    if (workers > scan.windows) workers = scan.windows;
    scan.slots.resize(static_cast<std::size_t>(2 * workers));
    for (Slot& slot : scan.slots) slot.found.reset(new Difference[g.piece]);
    for (std::uint64_t i = 0; i < workers; ++i) {
        try {
            scan.workers.emplace_back(&ScanAhead::Work, &scan);
        } catch (const std::system_error&) {
            break;  // the system has no more threads to give: fewer workers
        }
    }
    if (scan.workers.empty()) scan.slots.clear();

    std::unique_ptr<Difference[]> own(new Difference[g.piece]);
    const Files files{master, check};
    for (std::uint64_t k = 0; k < scan.windows; ++k) {
        const std::uint64_t begin = scan.Begin(k), end = scan.End(k);
        Piece piece;
        piece.stoppedAt = begin;
        if (!scan.slots.empty()) {
            Slot& slot = scan.slots[k % scan.slots.size()];
            {
                std::unique_lock<std::mutex> held(scan.lock);
                scan.slotReady.wait(held, [&slot] { return slot.ready; });
            }
            piece = slot.piece;
            if (!report.Lines(begin, slot.found.get(), piece.found)) return COMPARE_WRITE_ERROR;
            {
                std::lock_guard<std::mutex> held(scan.lock);
                slot.ready = false;
                ++scan.released;
            }
            scan.workWaiting.notify_one();
        }
        if (piece.error != COMPARE_DONE) return piece.error;
        if (piece.stoppedAt < end) {
            // The rest of a window with many differences, or every window when there are no
            // workers.
            WindowPair w;
            if (const CompareResult error = Map(files, piece.stoppedAt, end, w, &scan.whole); error != COMPARE_DONE)
                return error;
            for (std::uint64_t from = piece.stoppedAt; from < end;) {
                piece = Scan(files, w, from, end, own.get(), g.piece);
                if (!report.Lines(w.begin, own.get(), piece.found)) return COMPARE_WRITE_ERROR;
                if (piece.error != COMPARE_DONE) return piece.error;
                from = piece.stoppedAt;
            }
        }
        scan.Release(end, k + 1 == scan.windows);
    }
    return COMPARE_DONE;
}

}  // namespace tessarin
