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
// workers to drop what they cached of those pages, so the windows done with are collected and
// given back several at a time, neighbours in one stretch: the pages held stay a few windows'
// worth, however far the workers run ahead of the report.
//
// A window that the workers scanned whole without a difference needs no slot of the report's:
// over equal bytes the workers run on, however late the report's thread comes to them (on a
// busy machine it may wait long for a processor). Only a window with something to report
// waits for its slot.
//
// A file whose cached pages are small is mapped a few pages at a fault, which costs more than
// copying them: the workers read its windows into buffers of their own instead, each file as
// its probe says. Files that are not in memory yet are read ahead of the workers by a reader
// thread for each, a window at a time in order: the mapping's pages are read in and mapped
// in one call, asked for in large pages, which costs the system far less than a small page
// cached and mapped at every fault.
//
// Holes: the stretch is cut into windows only where either file holds data, since a hole
// against a hole reads as zeros on both sides. A window that lies in a hole of one file takes
// a buffer of zeros for that file instead of its pages, which the system would otherwise
// fill with zeros and cache for nothing.
//
// A file that shrinks while mapped: a read of a page it no longer has ends that scan with a
// bus error, and the tail of its last page reads as zeros. Each scan therefore runs guarded
// and then asks both files for their sizes; what lies past a file's new end was not read from
// it, and the comparison ends there with a read error of that file.
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "compare/data_layout.h"
#include "compare/file_reading.h"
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

// What is given back at a time, of each file: fewer give-backs against more pages held
// meanwhile. At most this many windows at a time, however small they are.
constexpr std::uint64_t kReleaseBytes = 8 << 20;
constexpr std::size_t kMostReleaseWindows = 64;

// The largest pages a file's cache maps at once.
constexpr std::uint64_t kLargePage = 2 << 20;

// When the files come from their disk: the readers are woken each time the workers have
// taken this much of the files.
constexpr std::uint64_t kReadAheadBytes = 8 << 20;
// How far ahead of the workers the files are read. More holds more pages mapped at once and
// keeps the disk no busier: when it is the slower, the workers catch up with the readers.
constexpr std::uint64_t kReadAheadReach = 16 << 20;

// The windows the report waits for at once, when it has to wait.
constexpr std::uint64_t kAwaitedWindows = 4;

// Both files' windows over the same positions: mappings of their own, unmapped when done, or
// parts of a whole, whose pages are given back by ScanAhead::Done.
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

// How each file's windows are had: parts of the whole mapping when it is mapped, mappings of
// their own otherwise, or read into a buffer of the thread's own; zeros where it has a hole.
struct Sources {
    const WindowPair* whole = nullptr;
    bool readMaster = false, readCheck = false;
    const unsigned char* zeros = nullptr;  // at least a window of them
};

// Which of the files have nothing but a hole in a window.
struct Holes {
    bool master = false, check = false;
};

// One thread's buffers for the windows it reads, a window of each file.
struct Buffers {
    unsigned char* master = nullptr;
    unsigned char* check = nullptr;
};

// One file's window: zeros for a hole, read into `buffer` (as far as the file goes), a part of
// `whole`, or a mapping of its own; false when the system refuses to map it.
bool Take(std::FILE* file, std::uint64_t begin, std::size_t length, const unsigned char* zeros, bool read,
          unsigned char* buffer, const rtl::FileWindow* whole, std::uint64_t wholeBegin, rtl::FileWindow& out) {
    if (zeros) {
        out.data = zeros;
        out.length = length;
        return true;
    }
    if (read) {
        out.data = buffer;
        out.length = rtl::readFileAt(file, begin, buffer, length);
        return true;
    }
    if (whole && whole->data) {
        out = PartOf(*whole, static_cast<std::size_t>(begin - wholeBegin), length);
        return true;
    }
    return rtl::mapWindow(file, begin, length, &out);
}

// Takes [begin, end) of both files as `sources` says; a window the system refuses to map is
// a read error of its file. A read that comes short is seen by Scan.
CompareResult Map(const Files& files, std::uint64_t begin, std::uint64_t end, WindowPair& w, const Sources& sources = {},
                  const Buffers& buffers = {}, Holes holes = {}) {
    w.begin = begin;
    const std::size_t length = static_cast<std::size_t>(end - begin);
    const WindowPair* whole = sources.whole && sources.whole->master.data ? sources.whole : nullptr;
    if (!Take(files.master, begin, length, holes.master ? sources.zeros : nullptr, sources.readMaster, buffers.master,
              whole ? &whole->master : nullptr, whole ? whole->begin : 0, w.master))
        return COMPARE_MASTER_READ_ERROR;
    if (!Take(files.check, begin, length, holes.check ? sources.zeros : nullptr, sources.readCheck, buffers.check,
              whole ? &whole->check : nullptr, whole ? whole->begin : 0, w.check))
        return COMPARE_CHECK_READ_ERROR;
    return COMPARE_DONE;
}

// Scans [from, end) of the windows, recording at most `room` differences (offsets from the
// windows' beginning).
Piece Scan(const Files& files, const WindowPair& w, std::uint64_t from, std::uint64_t end, Difference* out,
           std::size_t room) {
    // A window read short ends where the file that gave fewer bytes ended.
    const std::size_t had = w.master.length < w.check.length ? w.master.length : w.check.length;
    const std::uint64_t scanEnd = w.begin + had < end ? w.begin + had : end;
    ScanJob job{w.master.data, w.check.data, static_cast<std::size_t>(from - w.begin),
                static_cast<std::size_t>(scanEnd - w.begin), out, room, 0, 0};
    if (from > scanEnd) job.from = job.n;
    const void* fault = nullptr;
    const bool whole = rtl::runGuarded(RunScanJob, &job, &fault);

    Piece piece;
    piece.found = job.found;
    std::uint64_t reached = w.begin + job.stoppedAt;  // the bytes read lie before this
    std::uint64_t errorAt = UINT64_MAX;
    if (whole && scanEnd < end && reached >= scanEnd) {
        // The master file is read first at every position: at the same position its error wins.
        errorAt = scanEnd;
        piece.error = w.master.length <= w.check.length ? COMPARE_MASTER_READ_ERROR : COMPARE_CHECK_READ_ERROR;
    }
    if (!whole) {
        const auto* at = static_cast<const unsigned char*>(fault);
        const bool inMaster = at >= w.master.data && at < w.master.data + w.master.length;
        const unsigned char* data = inMaster ? w.master.data : w.check.data;
        const std::size_t length = inMaster ? w.master.length : w.check.length;
        const std::uint64_t faultAt = at >= data && at < data + length ? w.begin + (at - data) : from;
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
    DataLayout layout;
    // The stretches compared, where either file has data, each cut into windows on the
    // boundaries of windowBytes: the first window of stretch i is window first[i].
    std::vector<std::uint64_t> first;
    std::size_t windowBytes, piece;
    std::uint64_t windows;
    std::unique_ptr<unsigned char, void (*)(void*)> zeros{nullptr, std::free};  // for the holes
    WindowPair whole;  // both files' stretch mapped once, when it could be; unmapped last
    Sources sources;
    std::vector<std::unique_ptr<unsigned char, void (*)(void*)>> buffers;  // each worker's, when a file is read
    bool readAhead = false;  // the files come from their disk: read windows ahead
    std::uint64_t aheadWindows = 1;  // windows taken between the wake-ups of the readers
    std::uint64_t reachWindows = 1;  // windows read ahead of the next a worker takes
    std::condition_variable readerWaiting;  // the workers moved on, or the scan stops
    std::vector<std::thread> readers;       // one for each file, when readAhead

    std::mutex lock;
    // One for each slot: the window that may take it next is free to, or the scan stops.
    std::unique_ptr<std::condition_variable[]> slotFree;
    std::condition_variable slotReady;    // the windows the report waits for are finished
    std::uint64_t awaitedFrom = UINT64_MAX, awaitedTo = 0;  // those windows, while it waits
    std::vector<Slot> slots;
    // Windows scanned whole without a difference: they need no slot, so the workers run
    // ahead over equal bytes however late the report's thread comes to them.
    std::vector<unsigned char> clean;
    std::vector<std::unique_ptr<Difference[]>> scratch;  // each worker's, for the window it scans
    int slotWaiters = 0;  // workers waiting for the slot of their window
    std::uint64_t next = 0;      // the next window a worker takes
    std::uint64_t released = 0;  // windows the report is done with
    bool stop = false;
    std::vector<std::thread> workers;

    std::vector<std::uint64_t> doneWith;  // windows of the whole mapping no scan needs any more
    std::vector<unsigned char> givenBack;  // with readers: the windows whose pages were given back
    std::size_t releaseWindows = 1;       // the windows given back at a time

    // Gives back the pages of both files' windows in `done`, each run of neighbours in one.
    void Release(std::vector<std::uint64_t>& done) const {
        std::sort(done.begin(), done.end());
        rtl::MappedStretch stretches[2 * kMostReleaseWindows];
        std::size_t count = 0;
        for (std::size_t i = 0; i < done.size();) {
            std::size_t j = i + 1;
            while (j < done.size() && done[j] == done[j - 1] + 1 && Begin(done[j]) == End(done[j - 1])) ++j;
            // Out to the large pages that hold the ends: one that a stretch shares with a hole
            // is mapped whole, hole and all, and would stay so. Pages of a neighbour that is
            // still being read are only mapped again.
            std::uint64_t begin = Begin(done[i]) / kLargePage * kLargePage;
            std::uint64_t end = (End(done[j - 1]) + kLargePage - 1) / kLargePage * kLargePage;
            if (begin < whole.begin) begin = whole.begin;
            if (end > whole.begin + whole.master.length) end = whole.begin + whole.master.length;
            const std::size_t offset = static_cast<std::size_t>(begin - whole.begin);
            const std::size_t length = static_cast<std::size_t>(end - begin);
            stretches[count++] = {whole.master.data + offset, length};
            stretches[count++] = {whole.check.data + offset, length};
            i = j;
        }
        // All in one: the workers' processors are interrupted once for the lot.
        rtl::releaseMappedPages(stretches, count);
        done.clear();
    }

    // Window k of the whole mapping is done with; with `held` (holding `lock`) the pages of
    // a batch of such windows are given back, the lock let go meanwhile.
    void Done(std::uint64_t k, std::unique_lock<std::mutex>& held) {
        if (!whole.master.data || (sources.readMaster && sources.readCheck)) return;
        GiveBack(k, held);
    }

    // Adds window k to the next give-back, which is made when it is full.
    void GiveBack(std::uint64_t k, std::unique_lock<std::mutex>& held) {
        doneWith.push_back(k);
        if (doneWith.size() < releaseWindows) return;
        std::vector<std::uint64_t> batch;
        batch.swap(doneWith);
        if (!givenBack.empty())
            for (const std::uint64_t i : batch) givenBack[i] = 1;
        doneWith.reserve(releaseWindows);
        held.unlock();
        Release(batch);
        held.lock();
    }

    // Whether windows [from, to] are finished; `from` the report's next, `to` less than a
    // round of slots past it (so a ready slot is theirs).
    bool Finished(std::uint64_t from, std::uint64_t to) const {
        for (std::uint64_t k = from; k <= to; ++k)
            if (!clean[k] && !slots[k % slots.size()].ready) return false;
        return true;
    }

    // Waits until window k is finished. Waiting for it, the report waits for the few after it
    // as well: every wake-up takes a processor from the workers.
    void AwaitWindow(std::uint64_t k) {
        std::unique_lock<std::mutex> held(lock);
        if (Finished(k, k)) return;
        std::uint64_t to = k + kAwaitedWindows - 1;
        if (to >= k + slots.size()) to = k + slots.size() - 1;
        if (to >= windows) to = windows - 1;
        awaitedFrom = k;
        awaitedTo = to;
        slotReady.wait(held, [this, k, to] { return Finished(k, to); });
        awaitedFrom = UINT64_MAX;
    }

    // Cuts the stretches into windows of `bytes`.
    void CutWindows(std::size_t bytes) {
        windowBytes = bytes;
        first.clear();
        windows = 0;
        for (const Stretch& s : layout.either) {
            first.push_back(windows);
            windows += (s.end - 1) / bytes - s.begin / bytes + 1;
        }
    }

    // The stretch that window k lies in.
    std::size_t StretchOf(std::uint64_t k) const {
        if (first.size() == 1) return 0;
        return static_cast<std::size_t>(std::upper_bound(first.begin(), first.end(), k) - first.begin() - 1);
    }
    std::uint64_t Begin(std::uint64_t k) const {
        const std::size_t i = StretchOf(k);
        const Stretch& s = layout.either[i];
        return k == first[i] ? s.begin : (s.begin / windowBytes + (k - first[i])) * windowBytes;
    }
    std::uint64_t End(std::uint64_t k) const {
        const std::size_t i = StretchOf(k);
        const Stretch& s = layout.either[i];
        const std::uint64_t end = (s.begin / windowBytes + (k - first[i]) + 1) * windowBytes;
        return end < s.end ? end : s.end;
    }
    // Which files have only a hole in [begin, end).
    Holes HolesIn(std::uint64_t begin, std::uint64_t end) const {
        if (!zeros) return Holes{};
        return Holes{layout.Hole(false, begin, end), layout.Hole(true, begin, end)};
    }

    // Both files' windows of the thread that reads them: worker `i`, or the caller after them.
    Buffers BuffersOf(std::size_t i) const {
        if (i >= buffers.size()) return Buffers{};
        return Buffers{buffers[i].get(), buffers[i].get() + windowBytes};
    }

    // A reader of one file: reads its windows in order, as far ahead of the workers as
    // reachWindows. Each file has its own, so the disk always has the next window of both to
    // read, as reading each file through would give it. A reader that fell behind goes on from
    // the workers: their own faults read what it missed. It never reads a window a worker has
    // taken, which may be done with and given back already: mapped in again, its pages would
    // stay to the end.
    void ReadAheadInOrder(bool ofCheck) {
        std::unique_lock<std::mutex> held(lock);
        bool populate = true;
        for (std::uint64_t asked = 0;;) {
            readerWaiting.wait(held, [this, asked] { return stop || asked >= windows || asked < next + reachWindows; });
            if (stop || asked >= windows) return;
            if (asked < next) asked = next;
            if (asked >= windows) return;
            const std::uint64_t k = asked++;
            if (zeros && layout.Hole(ofCheck, Begin(k), End(k))) continue;
            held.unlock();
            populate = ReadAhead(ofCheck, k, populate);
            held.lock();
            // The worker that read the window along with this reader was faster and gave its
            // pages back before the last of them were mapped in here: again, with the next
            // windows given back (a give-back of its own would interrupt the workers again).
            if (givenBack[k]) GiveBack(k, held);
        }
    }

    // Reads window k of one file: maps it in when `populate` and the file's whole stretch is
    // mapped, else asks the system for it. Returns whether mapping in may be tried again.
    bool ReadAhead(bool ofCheck, std::uint64_t k, bool populate) const {
        const rtl::FileWindow& mapped = ofCheck ? whole.check : whole.master;
        const bool read = ofCheck ? sources.readCheck : sources.readMaster;
        const std::uint64_t begin = Begin(k);
        const std::size_t length = static_cast<std::size_t>(End(k) - begin);
        if (populate && mapped.data && !read &&
            rtl::populateMappedPages(mapped.data + static_cast<std::size_t>(begin - whole.begin), length))
            return true;
        rtl::readAheadFile(ofCheck ? files.check : files.master, begin, length);
        return false;
    }

    // A worker: takes the next window and scans it. A window with differences, an error or
    // more differences than it records waits for its slot, which is free once the report is
    // less than a round of slots behind it; the lowest window the report waits for always
    // has its slot, so the report always moves on.
    void Work(std::size_t index) {
        const Buffers own = BuffersOf(index);
        std::unique_ptr<Difference[]>& found = scratch[index];
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            if (stop || next >= windows) return;
            const std::uint64_t k = next++;
            held.unlock();
            if (readAhead && k % aheadWindows == 0) readerWaiting.notify_all();
            Piece result;
            {
                WindowPair w;
                result.error = Map(files, Begin(k), End(k), w, sources, own, HolesIn(Begin(k), End(k)));
                result.stoppedAt = Begin(k);
                if (result.error == COMPARE_DONE) result = Scan(files, w, Begin(k), End(k), found.get(), piece);
            }
            // A window scanned whole is done with; the rest of one is scanned by the report.
            const bool whole = result.error == COMPARE_DONE && result.stoppedAt >= End(k);
            held.lock();
            if (whole && result.found == 0) {
                clean[k] = 1;
            } else {
                ++slotWaiters;
                slotFree[k % slots.size()].wait(held, [this, k] { return stop || k < released + slots.size(); });
                --slotWaiters;
                if (stop) return;
                Slot& slot = slots[k % slots.size()];
                slot.found.swap(found);
                slot.piece = result;
                slot.ready = true;
            }
            if (k >= awaitedFrom && k <= awaitedTo && Finished(awaitedFrom, awaitedTo)) slotReady.notify_one();
            if (whole) Done(k, held);
        }
    }

    ~ScanAhead() {
        {
            std::lock_guard<std::mutex> held(lock);
            stop = true;
        }
        for (std::size_t i = 0; slotFree && i < slots.size(); ++i) slotFree[i].notify_all();
        readerWaiting.notify_all();
        for (std::thread& t : workers) t.join();
        for (std::thread& t : readers) t.join();
    }
};

bool SameStretches(const std::vector<Stretch>& a, const std::vector<Stretch>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].begin != b[i].begin || a[i].end != b[i].end) return false;
    return true;
}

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
    scan.layout = FindDataLayout(master, check, start, limit);
    if (scan.layout.either.empty()) return COMPARE_DONE;  // holes in both: zeros against zeros
    if (!SameStretches(scan.layout.master, scan.layout.either) || !SameStretches(scan.layout.check, scan.layout.either)) {
        // One file has a hole where the other has data.
        scan.zeros.reset(static_cast<unsigned char*>(std::calloc(g.windowBytes > g.readWindowBytes ? g.windowBytes : g.readWindowBytes, 1)));
        if (!scan.zeros) throw std::bad_alloc();
    }
    scan.sources.zeros = scan.zeros.get();
    scan.piece = g.piece;
    scan.CutWindows(g.windowBytes);
    const std::uint64_t mappedFrom = scan.layout.either.front().begin / g.windowBytes * g.windowBytes;
    limit = scan.layout.either.back().end;
    // Failing that (no address space for it), every window is mapped on its own.
    if (g.mapWhole && scan.windows > 1 && Map(scan.files, mappedFrom, limit, scan.whole) != COMPARE_DONE) {
        rtl::unmapWindow(&scan.whole.master);
        rtl::unmapWindow(&scan.whole.check);
    }
    scan.sources.whole = &scan.whole;
    if (scan.whole.master.data) {
        // Each file is mapped or read as its cached pages say, unless told; its data is probed,
        // not its holes.
        auto probe = [&scan](std::FILE* file, bool ofCheck) {
            const Stretch s = scan.layout.Longest(ofCheck);
            const rtl::FileWindow& mapped = ofCheck ? scan.whole.check : scan.whole.master;
            if (s.begin >= s.end) return rtl::PageProbe{};
            return rtl::probeMappedPages(file, mapped.data + static_cast<std::size_t>(s.begin - scan.whole.begin),
                                         static_cast<std::size_t>(s.end - s.begin));
        };
        const rtl::PageProbe m = probe(master, false);
        const rtl::PageProbe c = probe(check, true);
        scan.sources.readMaster = g.readFiles > 0 || (g.readFiles == 0 && m.small);
        scan.sources.readCheck = g.readFiles > 0 || (g.readFiles == 0 && c.small);
        scan.readAhead = m.fromDisk || c.fromDisk;
        if (scan.readAhead) {
            rtl::preferLargePages(scan.whole.master.data, scan.whole.master.length);
            rtl::preferLargePages(scan.whole.check.data, scan.whole.check.length);
        }
        if ((scan.sources.readMaster || scan.sources.readCheck) && g.readWindowBytes < g.windowBytes &&
            g.windowBytes % g.readWindowBytes == 0) {
            // Smaller windows for reads; the whole mapping starts on a boundary of these too.
            scan.CutWindows(g.readWindowBytes);
        }
    } else {
        scan.sources.readMaster = scan.sources.readCheck = g.readFiles > 0;
    }

    // One window needs no help; otherwise up to one worker per window.
    std::uint64_t workers = scan.windows > 1 ? static_cast<std::uint64_t>(g.workers) : 0;
    if (workers > scan.windows) workers = scan.windows;
    scan.releaseWindows = static_cast<std::size_t>(kReleaseBytes / scan.windowBytes);
    if (scan.releaseWindows < 1) scan.releaseWindows = 1;
    if (scan.releaseWindows > kMostReleaseWindows) scan.releaseWindows = kMostReleaseWindows;
    // Results of windows scanned ahead: a slow worker holds up the report, not the others.
    scan.slots.resize(static_cast<std::size_t>(4 * workers));
    for (Slot& slot : scan.slots) slot.found.reset(new Difference[g.piece]);
    scan.slotFree.reset(new std::condition_variable[scan.slots.size()]);
    for (std::uint64_t i = 0; i < workers; ++i) scan.scratch.emplace_back(new Difference[g.piece]);
    scan.clean.assign(workers ? static_cast<std::size_t>(scan.windows) : 0, 0);
    if (scan.sources.readMaster || scan.sources.readCheck) {
        // Page-aligned buffers: the system copies file data into them fastest.
        const std::size_t bytes = (2 * scan.windowBytes + 4095) / 4096 * 4096;
        for (std::uint64_t i = 0; i <= workers; ++i) {
            scan.buffers.emplace_back(static_cast<unsigned char*>(std::aligned_alloc(4096, bytes)), std::free);
            if (!scan.buffers.back()) throw std::bad_alloc();
        }
    }
    // How far ahead the readers go, and how often they are woken to go on.
    scan.aheadWindows = kReadAheadBytes / scan.windowBytes;
    if (scan.aheadWindows < 1) scan.aheadWindows = 1;
    scan.reachWindows = kReadAheadReach / scan.windowBytes;
    if (scan.reachWindows < scan.aheadWindows) scan.reachWindows = scan.aheadWindows;
    if (scan.readAhead) scan.givenBack.assign(static_cast<std::size_t>(scan.windows), 0);
    for (std::uint64_t i = 0; i < workers; ++i) {
        try {
            scan.workers.emplace_back(&ScanAhead::Work, &scan, static_cast<std::size_t>(i));
        } catch (const std::system_error&) {
            break;  // the system has no more threads to give: fewer workers
        }
    }
    if (scan.workers.empty()) scan.slots.clear();
    // The readers start once the workers are under way.
    if (scan.readAhead && !scan.workers.empty()) {
        for (const bool ofCheck : {false, true}) {
            try {
                scan.readers.emplace_back(&ScanAhead::ReadAheadInOrder, &scan, ofCheck);
            } catch (const std::system_error&) {
                break;  // no thread for it: the workers' own faults read that file
            }
        }
    }

    std::unique_ptr<Difference[]> own(new Difference[g.piece]);
    const Buffers ownBuffers = scan.BuffersOf(scan.buffers.empty() ? 0 : scan.buffers.size() - 1);
    const Files files{master, check};
    for (std::uint64_t k = 0; k < scan.windows; ++k) {
        const std::uint64_t begin = scan.Begin(k), end = scan.End(k);
        Piece piece;
        piece.stoppedAt = begin;
        if (!scan.slots.empty()) {
            scan.AwaitWindow(k);
            bool waiters;
            Slot& slot = scan.slots[k % scan.slots.size()];
            if (scan.clean[k]) {
                piece.stoppedAt = end;
                // Nothing to write, but the stop point every window gives: the host is
                // served, and a stop asked for ends the run (or a search) here.
                if (!report.Lines(begin, nullptr, 0)) return COMPARE_WRITE_ERROR;
            } else {
                piece = slot.piece;
                if (!report.Lines(begin, slot.found.get(), piece.found)) return COMPARE_WRITE_ERROR;
            }
            {
                std::lock_guard<std::mutex> held(scan.lock);
                slot.ready = false;
                ++scan.released;
                waiters = scan.slotWaiters > 0;
            }
            // The window that may now take this slot is the one a round past this; windows
            // further rounds on may wait for the slot too, so all of them are woken.
            if (waiters) scan.slotFree[k % scan.slots.size()].notify_all();
        }
        if (piece.error != COMPARE_DONE) {
            report.errorAt = piece.stoppedAt;
            return piece.error;
        }
        if (piece.stoppedAt < end) {
            // The rest of a window with many differences, or every window when there are no
            // workers.
            WindowPair w;
            if (const CompareResult error =
                    Map(files, piece.stoppedAt, end, w, scan.sources, ownBuffers, scan.HolesIn(piece.stoppedAt, end));
                error != COMPARE_DONE) {
                report.errorAt = piece.stoppedAt;
                return error;
            }
            for (std::uint64_t from = piece.stoppedAt; from < end;) {
                piece = Scan(files, w, from, end, own.get(), g.piece);
                if (!report.Lines(w.begin, own.get(), piece.found)) return COMPARE_WRITE_ERROR;
                if (piece.error != COMPARE_DONE) {
                    report.errorAt = piece.stoppedAt;
                    return piece.error;
                }
                from = piece.stoppedAt;
            }
            std::unique_lock<std::mutex> held(scan.lock);
            scan.Done(k, held);
        }
    }
    return COMPARE_DONE;
}

}  // namespace tessarin
