// The comparison over block reads, for what cannot be mapped: pipes, devices, files of /proc.
// Each file is read on a thread of its own into a few large blocks ahead of the comparison,
// so that both writers of two pipes go on at once and the caller's thread only compares and
// reports. The caller waits for a block in short spells, each ended by a stop point of the
// run-time library, so a run that waits on another process can still be stopped; the readers
// are woken out of their waits and joined however the comparison ends.
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "compare/file_reading.h"
#include "platform/rtl.h"

namespace tessarin {
namespace {

constexpr std::size_t kPageSize = 4096;
constexpr std::size_t kBlocksAhead = 4;  // blocks of each file read ahead of the comparison
// How long the caller waits for a block between two stop points.
constexpr std::chrono::milliseconds kWaitSpell{10};
// How long a reader with some bytes of a block waits for more before it looks again whether
// the caller waits for them.
constexpr int kTopUpMs = 5;
// The buffer asked for a pipe: its writer and the reader take turns a sixteenth as often as
// with the usual 64 KiB (a fourth less time through two pipes from cat).
constexpr std::size_t kPipeBytes = 1 << 20;

// One file read ahead in blocks, on a thread of its own when there is one.
struct BlockReader {
    std::FILE* file = nullptr;
    std::size_t blockBytes = 0;
    std::uint64_t skip = 0;        // bytes to read and drop first (a stream that cannot seek)
    std::uint64_t wanted = 0;      // bytes the comparison may need after them
    std::unique_ptr<unsigned char, void (*)(void*)> memory{nullptr, std::free};
    std::size_t lengths[kBlocksAhead] = {};
    rtl::ReadWaker* waker = nullptr;

    std::mutex lock;
    std::condition_variable filled;  // a block was filled, or the reading ended
    std::condition_variable freed;   // a block was taken back, or the reader is to stop
    std::uint64_t produced = 0, consumed = 0;  // blocks filled and given back
    bool ended = false;       // no block comes after those produced
    bool failed = false;      // and the reading ended in an error
    bool stop = false;        // the comparison is over
    bool awaited = false;     // the caller waits for the next block
    bool sought = false;      // the stream was moved to the start
    bool skipDone = false;    // the bytes to skip were read (or the file ended first)
    std::uint64_t skipped = 0;  // of them
    std::thread thread;

    BlockReader() = default;
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;
    ~BlockReader() {
        {
            std::lock_guard<std::mutex> held(lock);
            stop = true;
        }
        freed.notify_all();
        rtl::wakeReads(waker);
        if (thread.joinable()) thread.join();
        rtl::freeReadWaker(waker);
    }

    unsigned char* Block(std::uint64_t k) const { return memory.get() + (k % kBlocksAhead) * blockBytes; }

    // Reads into `data` up to `room` bytes: until the room is full, or, on a thread of its
    // own, until the caller waits for them and no more have come. Sets `end` at the end of the
    // file or an error.
    std::size_t ReadBlock(unsigned char* data, std::size_t room, bool& end, bool threaded) {
        std::size_t got = 0;
        while (got < room) {
            int waitMs = -1;
            if (got && threaded) {
                std::lock_guard<std::mutex> held(lock);
                waitMs = awaited ? 0 : kTopUpMs;
            }
            const long n = rtl::readWhenReady(file, data + got, room - got, waitMs, waker);
            if (n == rtl::READ_NOTHING_YET) {
                // The caller waits: it takes what there is. Otherwise wait for more.
                std::lock_guard<std::mutex> held(lock);
                if (awaited || stop) break;
                continue;
            }
            if (n == rtl::READ_WOKEN) {
                end = true;
                break;
            }
            if (n <= 0) {
                std::lock_guard<std::mutex> held(lock);
                failed = n == rtl::READ_FAILED;
                end = true;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        return got;
    }

    // The reader's thread: drops the bytes to skip, then fills blocks as they are given back.
    void Run() {
        bool end = false;
        std::uint64_t dropped = 0;
        while (dropped < skip && !end) {
            const std::uint64_t rest = skip - dropped;
            dropped += ReadBlock(Block(0), rest < blockBytes ? static_cast<std::size_t>(rest) : blockBytes, end, false);
        }
        std::unique_lock<std::mutex> held(lock);
        skipped = dropped;
        skipDone = true;
        if (skip) filled.notify_one();
        while (!end && wanted && !stop) {
            freed.wait(held, [this] { return stop || produced < consumed + kBlocksAhead; });
            if (stop) break;
            const std::uint64_t k = produced;
            held.unlock();
            const std::size_t room = wanted < blockBytes ? static_cast<std::size_t>(wanted) : blockBytes;
            const std::size_t n = ReadBlock(Block(k), room, end, true);
            held.lock();
            wanted -= n;
            if (n) {
                lengths[k % kBlocksAhead] = n;
                ++produced;
                if (awaited) filled.notify_one();
            }
        }
        ended = true;
        filled.notify_one();
    }

    bool Start() {
        waker = rtl::newReadWaker();
        if (!waker) return false;
        try {
            thread = std::thread(&BlockReader::Run, this);
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    // Waits, with a stop point every spell, until `ready` holds (called with `lock` held).
    template <typename Ready>
    void Await(std::unique_lock<std::mutex>& held, Ready ready) {
        while (!ready()) {
            awaited = true;
            if (!filled.wait_for(held, kWaitSpell, ready)) {
                held.unlock();
                rtl::stackCheck();  // a stop point: a run stopped here ends as by an exit
                held.lock();
            }
        }
        awaited = false;
    }

    // The bytes skipped, once the thread has read them: fewer when the file ended first or
    // failed (`failed`).
    std::uint64_t Skipped() {
        std::unique_lock<std::mutex> held(lock);
        Await(held, [this] { return skipDone; });
        return skipped;
    }

    // The next block, once read: false when none comes (`failed` says whether by an error).
    // The block is the caller's until Release.
    bool Next(const unsigned char** data, std::size_t* length) {
        std::unique_lock<std::mutex> held(lock);
        Await(held, [this] { return produced > consumed || ended; });
        if (produced == consumed) return false;
        *data = Block(consumed);
        *length = lengths[consumed % kBlocksAhead];
        return true;
    }

    void Release() {
        {
            std::lock_guard<std::mutex> held(lock);
            ++consumed;
        }
        freed.notify_one();
    }

    // Without a thread: reads on the caller's, as the thread would, in waits of a spell each
    // ended by a stop point. Returns the bytes read: fewer than `room` at the end of the file
    // or on an error (`failed`).
    std::size_t ReadHere(unsigned char* data, std::size_t room) {
        std::size_t got = 0;
        while (got < room) {
            rtl::stackCheck();
            const long n = rtl::readWhenReady(file, data + got, room - got, static_cast<int>(kWaitSpell.count()), nullptr);
            if (n == rtl::READ_NOTHING_YET) continue;
            if (n <= 0) {
                failed = n == rtl::READ_FAILED;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        return got;
    }
};

// The bytes of one file the comparison has in hand, and where they stand in the file.
struct Reader {
    BlockReader* source;
    bool threaded;  // the source reads on a thread of its own
    const unsigned char* data = nullptr;
    std::size_t begin = 0, end = 0;
    std::uint64_t offset = 0;  // the position of the file that data[end] stands for
    bool sought = false;       // the stream was moved to `offset` and has read nothing since
    bool held = false;         // a block of the source's is in hand

    std::size_t Available() const { return end - begin; }
    bool Failed() const { return source->failed; }

    // The next block, after the one in hand, of at most `wanted` bytes (read here; a thread
    // reads ahead as far as the comparison may go); false at the end of the file or on a
    // read error.
    bool Fill(std::uint64_t wanted) {
        if (held && threaded) source->Release();
        held = false;
        begin = end = 0;
        std::size_t n = 0;
        if (threaded) {
            if (!source->Next(&data, &n)) return false;
            held = true;
        } else {
            data = source->Block(0);
            n = source->ReadHere(source->Block(0), wanted < source->blockBytes ? static_cast<std::size_t>(wanted)
                                                                                : source->blockBytes);
        }
        end = n;
        offset += n;
        if (n) sought = false;
        return n != 0;
    }

    // Takes the file to `position`, as Prepare began: false when reading up to it failed.
    bool Skip(std::uint64_t position) {
        rtl::stackCheck();
        if (source->sought) {
            offset = position;
            sought = true;
            return true;
        }
        if (threaded) {
            offset = source->Skipped();
        } else {
            while (offset < position) {
                const std::uint64_t rest = position - offset;
                const std::size_t n = source->ReadHere(
                    source->Block(0), rest < source->blockBytes ? static_cast<std::size_t>(rest) : source->blockBytes);
                offset += n;
                if (n == 0) break;
            }
        }
        return !source->failed;
    }

    // The file's length once it has given its end: where it was read up to, or, when it was
    // moved past its end, the size the system gives it.
    std::uint64_t Length() const {
        if (!sought) return offset;
        const std::int64_t size = rtl::currentSize(source->file);
        return size >= 0 && static_cast<std::uint64_t>(size) < offset ? static_cast<std::uint64_t>(size) : offset;
    }
};

// The comparison stopped where `ended` has no byte left. When `other` has one there, or ends
// elsewhere, the report says where the shorter file ends. A read error of `other` here, past
// what the comparison reads, leaves the lengths untold.
bool SayShorter(Report& report, Reader& master, Reader& check, bool masterEnded) {
    Reader& other = masterEnded ? check : master;
    const bool more = other.Available() || other.Fill(1);
    if (!more && other.Failed()) return true;
    const std::uint64_t otherLength = more ? UINT64_MAX : other.Length();
    const std::uint64_t endedLength = (masterEnded ? master : check).Length();
    return masterEnded ? report.Ends(endedLength, otherLength) : report.Ends(otherLength, endedLength);
}

// Sets the source up for `left` positions from `start`: the stream is moved there, or, when
// it cannot seek (a pipe), is read up to it, so that the locations reported stay true.
void Prepare(BlockReader& r, std::FILE* file, std::size_t blockBytes, std::uint64_t start, std::uint64_t left) {
    r.file = file;
    r.blockBytes = blockBytes;
    r.wanted = left;
    // Page-aligned blocks: the host copies file data into an unaligned buffer several times
    // more slowly.
    const std::size_t bytes = (kBlocksAhead * blockBytes + kPageSize - 1) / kPageSize * kPageSize;
    r.memory.reset(static_cast<unsigned char*>(std::aligned_alloc(kPageSize, bytes)));
    if (!r.memory) throw std::bad_alloc();
    rtl::widenPipe(file, kPipeBytes);
    if (start == 0) return;
    // Moved before the thread reads. No file reaches past the largest offset a seek takes:
    // such a start lies past its end.
    r.sought = rtl::seekReads(file, start, start > static_cast<std::uint64_t>(LONG_MAX));
    if (!r.sought) r.skip = start;
}

}  // namespace

CompareResult CompareBlocks(std::FILE* master, std::FILE* check, std::uint64_t start, std::uint64_t left,
                            Report& report) {
    rtl::stackCheck();
    const Geometry g = CurrentGeometry();
    std::unique_ptr<Difference[]> found(new Difference[g.piece]);
    BlockReader sources[2];
    Prepare(sources[0], master, g.blockBytes, start, left);
    Prepare(sources[1], check, g.blockBytes, start, left);
    // Readers of their own when the system gives threads; a file without is read here.
    Reader m{&sources[0], sources[0].Start()};
    Reader c{&sources[1], sources[1].Start()};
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
            if (r->Failed()) {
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
