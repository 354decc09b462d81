// The comparison over block reads, for what cannot be mapped: pipes, devices, files of /proc.
// Both files are read in page-aligned blocks on the caller's thread.
#include <climits>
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
    std::uint64_t offset = 0;  // the position of the file that data[end] stands for
    bool sought = false;       // the stream was moved to `offset` and has read nothing since
    bool failed = false;       // the read ended in an error, not at the end of the file

    std::size_t Available() const { return end - begin; }

    // Reads the next block, at most `wanted` bytes; false at end of file or on a read error.
    bool Fill(std::uint64_t wanted) {
        rtl::stackCheck();
        const std::size_t n = wanted < blockBytes ? static_cast<std::size_t>(wanted) : blockBytes;
        begin = 0;
        end = std::fread(data, 1, n, file);
        offset += end;
        if (end != 0) sought = false;
        // A read that waited for another process (a FIFO, a device) comes back short when the
        // run was stopped meanwhile: the run ends here, not with a read error.
        if (end < n) rtl::stackCheck();
        if (end == 0) failed = std::ferror(file) != 0;
        return end != 0;
    }

    // Moves the stream to `position` from the beginning. A stream that cannot seek (a pipe)
    // is read up to the position instead, so that the locations reported stay true.
    bool Skip(std::uint64_t position) {
        rtl::stackCheck();
        // No file reaches past the largest offset a seek takes: such a start lies past its end.
        const bool reachable = position <= static_cast<std::uint64_t>(LONG_MAX);
        if (reachable ? std::fseek(file, static_cast<long>(position), SEEK_SET) == 0 : std::fseek(file, 0, SEEK_END) == 0) {
            offset = position;
            sought = true;
            return true;
        }
        std::clearerr(file);
        std::uint64_t left = position;
        while (left) {
            if (!Fill(left)) return !failed;
            left -= end;
        }
        begin = end = 0;
        return true;
    }

    // The file's length once it has given its end: where it was read up to, or, when it was
    // moved past its end, the size the system gives it.
    std::uint64_t Length() const {
        if (!sought) return offset;
        const std::int64_t size = rtl::currentSize(file);
        return size >= 0 && static_cast<std::uint64_t>(size) < offset ? static_cast<std::uint64_t>(size) : offset;
    }
};

// The comparison stopped where `ended` has no byte left. When `other` has one there, or ends
// elsewhere, the report says where the shorter file ends. A read error of `other` here, past
// what the comparison reads, leaves the lengths untold.
bool SayShorter(Report& report, Reader& master, Reader& check, bool masterEnded) {
    Reader& other = masterEnded ? check : master;
    const bool more = other.Available() || other.Fill(1);
    if (!more && other.failed) return true;
    const std::uint64_t otherLength = more ? UINT64_MAX : other.Length();
    const std::uint64_t endedLength = (masterEnded ? master : check).Length();
    return masterEnded ? report.Ends(endedLength, otherLength) : report.Ends(otherLength, endedLength);
}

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
        if (!m.Skip(start)) {
            report.errorAt = m.offset;
            return COMPARE_MASTER_READ_ERROR;
        }
        if (!c.Skip(start)) {
            report.errorAt = c.offset;
            return COMPARE_CHECK_READ_ERROR;
        }
    }

    std::uint64_t position = start;
    while (left) {
        // The master file is read first at every position, as one byte at a time would.
        for (Reader* r : {&m, &c}) {
            if (r->Available() || r->Fill(left)) continue;
            if (r->failed) {
                report.errorAt = position;
                return r == &m ? COMPARE_MASTER_READ_ERROR : COMPARE_CHECK_READ_ERROR;
            }
            return SayShorter(report, m, c, r == &m) ? COMPARE_DONE : COMPARE_WRITE_ERROR;
        }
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
