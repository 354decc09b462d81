// Mapped windows of regular files: read-only, sequential advice, released one by one.
#include "platform/rtl.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::int64_t currentSize(std::FILE* stream) {
    struct stat st;
    if (!stream || fstat(fileno(stream), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

}  // namespace rtl
