// Mapped windows of regular files: read-only, sequential advice, released one by one; reads
// at an offset and read-ahead advice for the same files.
#include "platform/rtl.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>

namespace rtl {
namespace {

std::size_t PageSize() {
    static const std::size_t size = [] {
        const long n = sysconf(_SC_PAGESIZE);
        return n > 0 ? static_cast<std::size_t>(n) : std::size_t{4096};
    }();
    return size;
}

}  // namespace

std::int64_t mappableSize(std::FILE* stream) {
    if (!stream) return -1;
    const int fd = fileno(stream);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return -1;
    // Files of /proc and /sys are regular files whose size says nothing of their content;
    // their systems refuse to map them, which tells them apart.
    void* probe = mmap(nullptr, PageSize(), PROT_READ, MAP_SHARED, fd, 0);
    if (probe == MAP_FAILED) return -1;
    munmap(probe, PageSize());
    return static_cast<std::int64_t>(st.st_size);
}

bool mapWindow(std::FILE* stream, std::uint64_t offset, std::size_t length, FileWindow* window) {
    *window = FileWindow{};
    if (!stream || length == 0) return false;
    const std::uint64_t from = offset & ~static_cast<std::uint64_t>(PageSize() - 1);
    const std::size_t lead = static_cast<std::size_t>(offset - from);
    const std::size_t size = lead + length;
    void* base = mmap(nullptr, size, PROT_READ, MAP_SHARED, fileno(stream), static_cast<off_t>(from));
    if (base == MAP_FAILED) return false;
    // The pages are read once, front to back: read ahead more, and they may go soon after.
    madvise(base, size, MADV_SEQUENTIAL);
    window->base = base;
    window->mapped = size;
    window->data = static_cast<const unsigned char*>(base) + lead;
    window->length = length;
    return true;
}

void unmapWindow(FileWindow* window) {
    if (window->base) munmap(window->base, window->mapped);
    *window = FileWindow{};
}

void releaseMappedPages(const unsigned char* data, std::size_t length) {
    if (!data || length == 0) return;
    const std::uintptr_t mask = PageSize() - 1;
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(data) & ~mask;
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + length + mask) & ~mask;
    // Unlike unmapping, this leaves the address space as it is, so it does not stall the page
    // faults of other threads reading the same mapping.
    madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

void releaseMappedPages(const MappedStretch* stretches, std::size_t count) {
    constexpr std::size_t kMost = 256;
    struct iovec ranges[kMost];
    std::size_t n = 0, total = 0;
    const std::uintptr_t mask = PageSize() - 1;
    for (std::size_t i = 0; i < count && n < kMost; ++i) {
        if (!stretches[i].data || stretches[i].length == 0) continue;
        const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(stretches[i].data) & ~mask;
        const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(stretches[i].data) + stretches[i].length + mask) & ~mask;
        ranges[n].iov_base = reinterpret_cast<void*>(from);
        ranges[n].iov_len = to - from;
        total += to - from;
        ++n;
    }
#if defined(SYS_process_madvise) && defined(MADV_DONTNEED)
    // The calling process by a descriptor that needs no opening; systems that lack either
    // refuse the call, and are not asked again.
    constexpr int kThisProcess = -10001;
    static std::atomic<bool> refused{false};
    if (count <= kMost && n > 1 && !refused.load(std::memory_order_relaxed)) {
        const long done = syscall(SYS_process_madvise, kThisProcess, ranges, n, MADV_DONTNEED, 0u);
        if (done >= 0 && static_cast<std::size_t>(done) == total) return;
        if (done < 0 && (errno == EBADF || errno == EINVAL || errno == ENOSYS || errno == EPERM))
            refused.store(true, std::memory_order_relaxed);
    }
#endif
    (void)total;
    for (std::size_t i = 0; i < count; ++i) releaseMappedPages(stretches[i].data, stretches[i].length);
}

std::int64_t currentSize(std::FILE* stream) {
    struct stat st;
    if (!stream || fstat(fileno(stream), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool truncateFile(std::FILE* stream, std::uint64_t length) {
    struct stat st;
    if (!stream || fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ftruncate(fileno(stream), static_cast<off_t>(length)) == 0;
}

DataRegion nextDataRegion(std::FILE* stream, std::uint64_t from) {
    DataRegion region;
    region.begin = region.end = from;
    struct stat st;
    if (!stream || fstat(fileno(stream), &st) != 0 || st.st_size < 0) return region;
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    if (from >= size) return region;
    const int fd = fileno(stream);
    // Both calls move the descriptor's offset: it is put back, for the stream's sake.
    const off_t was = lseek(fd, 0, SEEK_CUR);
    const off_t data = lseek(fd, static_cast<off_t>(from), SEEK_DATA);
    const int dataError = errno;
    const off_t hole = data < 0 ? -1 : lseek(fd, data, SEEK_HOLE);
    if (was >= 0) lseek(fd, was, SEEK_SET);
    if (data < 0) {
        if (dataError == ENXIO) return region;  // a hole up to the end
        region.end = size;                      // no word on holes: all of it is data
        return region;
    }
    region.begin = static_cast<std::uint64_t>(data);
    region.end = hole < 0 ? size : static_cast<std::uint64_t>(hole);
    if (region.end > size) region.end = size;
    if (region.begin > region.end) region.begin = region.end;
    return region;
}

bool mayHaveHoles(std::FILE* stream) {
    struct stat st;
    if (!stream || fstat(fileno(stream), &st) != 0) return false;
    return static_cast<std::uint64_t>(st.st_blocks) * 512 < static_cast<std::uint64_t>(st.st_size);
}

namespace {

// Whether the system tells this process which of the file's pages are cached (it tells only
// the file's owner, or one who may write to it): then a place that is not can be known
// without reading it.
bool CacheIsVisible(std::FILE* stream) {
    struct stat st;
    if (!stream || fstat(fileno(stream), &st) != 0) return false;
    return st.st_uid == geteuid() || geteuid() == 0;
}

// Whether most of the pages of [from, from + length) are in the file's cache.
bool MostlyCached(std::uintptr_t from, std::size_t length) {
    const std::size_t pages = length / PageSize();
    unsigned char resident[1024];
    if (pages == 0 || pages > sizeof resident) return true;
    if (mincore(reinterpret_cast<void*>(from), length, resident) != 0) return true;  // unknown: probe it
    std::size_t cached = 0;
    for (std::size_t i = 0; i < pages; ++i) cached += resident[i] & 1;
    return 2 * cached > pages;
}

}  // namespace

PageProbe probeMappedPages(std::FILE* stream, const unsigned char* data, std::size_t length) {
    // A file whose cache holds large pages is mapped a large page at a time, where the
    // mapping lies on their boundaries; small pages take a fault for every few of them. The
    // probe counts the faults of mapping in a large page at four places spread over the
    // window (a file read from its start is cached in small pages first, larger ones later,
    // and a file may be cached partly in each), and goes by most of them. A file of which
    // most are not in memory is read from its disk. A place that came from the disk now is
    // cached as reading it made it, so its size says nothing; nor does one whose fault was
    // retried, which counts the same. Where the system tells which pages are cached, a place
    // that is not is not read at all: reading it would only wait for the disk.
    constexpr std::uintptr_t kLarge = 2 << 20;
    constexpr int kPlaces = 4;
    PageProbe probe;
    if (!data) return probe;
    const bool visible = CacheIsVisible(stream);
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data);
    int small = 0, fromDisk = 0, probed = 0;
    for (int i = 0; i < kPlaces; ++i) {
        const std::uintptr_t at = begin + length / (2 * kPlaces) * (2 * i + 1);
        const std::uintptr_t from = at & ~(kLarge - 1);
        if (from < begin || from + kLarge > begin + length) continue;
        if (visible && !MostlyCached(from, kLarge)) {
            ++probed;
            ++fromDisk;
            continue;
        }
        struct rusage before, after;
        if (getrusage(RUSAGE_THREAD, &before) != 0) return PageProbe{};
#ifdef MADV_POPULATE_READ
        const int populated = madvise(reinterpret_cast<void*>(from), kLarge, MADV_POPULATE_READ);
#else
        const int populated = -1;
#endif
        if (populated != 0 || getrusage(RUSAGE_THREAD, &after) != 0) return PageProbe{};  // an older system
        ++probed;
        if (after.ru_majflt > before.ru_majflt) {
            ++fromDisk;
            continue;
        }
        // More than four faults for a large page: it was not mapped as one.
        if (after.ru_minflt - before.ru_minflt > 4) ++small;
    }
    probe.fromDisk = 2 * fromDisk > probed;
    probe.small = 2 * small > probed - fromDisk;
    return probe;
}

std::size_t readFileAt(std::FILE* stream, std::uint64_t offset, unsigned char* data, std::size_t length) {
    if (!stream) return 0;
    const int fd = fileno(stream);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = pread(fd, data + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void preferLargePages(const unsigned char* data, std::size_t length) {
#ifdef MADV_HUGEPAGE
    if (!data || length == 0) return;
    const std::uintptr_t mask = PageSize() - 1;
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(data) & ~mask;
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + length + mask) & ~mask;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // advice only: refusal changes nothing
#else
    (void)data;
    (void)length;
#endif
}

bool populateMappedPages(const unsigned char* data, std::size_t length) {
#ifdef MADV_POPULATE_READ
    if (!data || length == 0) return true;
    const std::uintptr_t mask = PageSize() - 1;
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(data) & ~mask;
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + length + mask) & ~mask;
    // A page past the file's end fails the call with EFAULT instead of a bus error; the
    // scan finds the end itself.
    return madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_READ) == 0 || errno != EINVAL;
#else
    (void)data;
    (void)length;
    return false;
#endif
}

void readAheadFile(std::FILE* stream, std::uint64_t offset, std::size_t length) {
    if (stream && length) posix_fadvise(fileno(stream), static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
}

}  // namespace rtl
