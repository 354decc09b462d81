// The comparison over block reads, for what cannot be mapped: pipes, devices, files of /proc.
// Both files are read in page-aligned blocks on the caller's thread.
#include <cstdlib>
#include <memory>
#include <new>

#include "compare/file_reading.h"
#include "platform/rtl.h"

namespace tessarin {
namespace {

constexpr std::size_t kPageSize = 4096;

// One file read ahead in blocks.
struct Reader {
    std::FILE* file;
    unsigned char* data;
    std::size_t blockBytes;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool failed = false;  // the read ended in an error, not at the end of the file

    std::size_t Available() const { return end - begin; }

    // Reads the next block, at most `wanted` bytes; false at end of file or on a read error.
    bool Fill(std::uint64_t wanted) {
        rtl::stackCheck();
        const std::size_t n = wanted < blockBytes ? static_cast<std::size_t>(wanted) : blockBytes;
        begin = 0;
        end = std::fread(data, 1, n, file);
        if (end == 0) failed = std::ferror(file) != 0;
        return end != 0;
    }

    // Moves the stream to `position` from the beginning. A stream that cannot seek (a pipe)
    // is read up to the position instead, so that the locations reported stay true.
    bool Skip(std::uint64_t position) {
        rtl::stackCheck();
        if (std::fseek(file, static_cast<long>(position), SEEK_SET) == 0) return true;
        std::clearerr(file);
        std::uint64_t left = position;
        while (left) {
            if (!Fill(left)) return !failed;
            left -= end;
        }
        begin = end = 0;
        return true;
    }
};

}  // namespace

CompareResult CompareBlocks(std::FILE* master, std::FILE* check, std::uint64_t start, std::uint64_t left,
                            Report& report) {
    rtl::stackCheck();
    const Geometry g = CurrentGeometry();
    // Page-aligned blocks: the host copies file data into an unaligned buffer several times
    // more slowly.
    const std::size_t blockBytes = (g.blockBytes + kPageSize - 1) / kPageSize * kPageSize;
    std::unique_ptr<unsigned char, void (*)(void*)> blocks(
        static_cast<unsigned char*>(std::aligned_alloc(kPageSize, 2 * blockBytes)), std::free);
    std::unique_ptr<Difference[]> found(new Difference[g.piece]);
    if (!blocks) throw std::bad_alloc();
    Reader m{master, blocks.get(), g.blockBytes};
    Reader c{check, blocks.get() + blockBytes, g.blockBytes};
    if (start != 0) {
        if (!m.Skip(start)) return COMPARE_MASTER_READ_ERROR;
        if (!c.Skip(start)) return COMPARE_CHECK_READ_ERROR;
    }

    std::uint64_t position = start;
    while (left) {
        // The master file is read first at every position, as one byte at a time would.
        if (!m.Available() && !m.Fill(left)) return m.failed ? COMPARE_MASTER_READ_ERROR : COMPARE_DONE;
        if (!c.Available() && !c.Fill(left)) return c.failed ? COMPARE_CHECK_READ_ERROR : COMPARE_DONE;
        std::size_t n = m.Available() < c.Available() ? m.Available() : c.Available();
        if (n > left) n = static_cast<std::size_t>(left);
        const unsigned char* a = m.data + m.begin;
        const unsigned char* b = c.data + c.begin;
        for (std::size_t at = 0; at < n;) {
            std::size_t count = 0;
            at = FindDifferences(a, b, at, n, found.get(), g.piece, &count);
            if (!report.Lines(position, found.get(), count)) return COMPARE_WRITE_ERROR;
        }
        m.begin += n;
        c.begin += n;
        position += n;
        left -= n;
    }
    return COMPARE_DONE;
}

}  // namespace tessarin
