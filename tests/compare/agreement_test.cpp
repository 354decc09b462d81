// Agreement with a comparison that reads one byte of each file at a time, over every way the
// command reads its files: mapped windows scanned ahead by workers, windows scanned on the
// caller, and block reads; with edges of windows and blocks among the differences, start
// offsets, ranges, files of different lengths, and a file cut short while it is compared.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <thread>
#include <unistd.h>

#include "harness.h"

namespace {

using harness::AfterBanner;
using harness::ByteAtATime;
using harness::RunCommand;

const char kThanks[] = "Thanks for using Tessarin.";

struct Way {
    const char* name;
    tessarin::ScanGeometry geometry;
    bool fromDisk = false;  // both files are dropped from the cache first: they are read ahead
};

// Writes the file out and drops it from the cache, where the file system keeps a cache.
void DropFromCache(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

// {mapFiles, windowBytes, blockBytes, piece, workers, mapWhole, readFiles}
const Way kWays[] = {
    {"the command's own", {}},
    {"small windows, three workers", {true, 12305, 0, 5, 3}},
    {"small windows mapped one by one, three workers", {true, 12305, 0, 5, 3, false}},
    {"one worker", {true, 8192, 0, 2, 1}},
    {"windows on the caller's thread", {true, 65536, 0, 1000, -1}},
    {"small windows read, three workers", {true, 12305, 0, 5, 3, true, 1}},
    {"windows read, none mapped, one worker", {true, 8192, 0, 2, 1, false, 1}},
    {"windows read on the caller's thread", {true, 65536, 0, 1000, -1, true, 1}},
    {"block reads", {false, 0, 8191, 3, 0}},
    {"block reads of the command's own size", {false, 0, 0, 0, 0}},
    {"the command's own, from the disk", {}, true},
    {"small windows, three workers, from the disk", {true, 12305, 0, 5, 3}, true},
};

// The lengths at which windows and blocks of the ways above meet.
const std::size_t kEdges[] = {1 << 20, 2 << 20, 4 << 20, 12305, 65536, 8192, 4096};

TEST(TessarinAgreement, EveryWayOfReadingAgreesWithByteAtATime) {
    harness::TempDir dir;
    std::mt19937_64 rng(12345);
    const std::size_t block = 1 << 20;
    const std::size_t sizes[] = {0,     1,         7,     33,        4096,          12305,        12306,
                                 65539, block - 1, block, block + 9, 2 * block + 100, 9 * block + 77};
    for (int round = 0; round < 48; ++round) {
        const std::size_t size = round < 13 ? sizes[round] : sizes[rng() % std::size(sizes)];
        std::string m(size, '\0');
        for (auto& ch : m) ch = static_cast<char>(rng());
        std::string c = m;
        // Differences: single bytes, runs, and some on both sides of every edge.
        const int density = static_cast<int>(rng() % 4);
        if (size) {
            const int n = density == 0 ? 3 : density == 1 ? 40 : density == 2 ? 200 : 0;
            for (int k = 0; k < n; ++k) c[rng() % size] ^= static_cast<char>(1 + rng() % 255);
            if (density == 3) {
                const std::size_t from = rng() % size, len = std::min<std::size_t>(size - from, rng() % 20000);
                for (std::size_t i = from; i < from + len; ++i) c[i] = static_cast<char>(~m[i]);
            }
            for (const std::size_t edge : kEdges)
                for (std::size_t at = edge; at <= size && at <= 3 * edge; at += edge) {
                    c[at - 1] ^= 0x5A;
                    if (at < size) c[at] ^= 0x3C;
                }
        }
        // One file may be shorter.
        const bool masterShorter = rng() % 2;
        if (size && rng() % 3 == 0) (masterShorter ? m : c).resize(rng() % size);
        std::vector<std::string> options;
        std::int64_t start = 0, end = 0;
        if (size && rng() % 2) {
            start = static_cast<std::int64_t>(1 + rng() % size);
            char text[32];
            std::snprintf(text, sizeof text, "-b%llX", static_cast<unsigned long long>(start));
            options.push_back(text);
        }
        if (size && rng() % 2) {
            end = static_cast<std::int64_t>(1 + rng() % (size + 10));
            char text[32];
            std::snprintf(text, sizeof text, "-e%llX", static_cast<unsigned long long>(end));
            options.push_back(text);
        }
        const std::string mp = dir.Write("m", m), cp = dir.Write("c", c);
        std::vector<std::string> args{mp, cp};
        args.insert(args.end(), options.begin(), options.end());
        const std::int16_t before = static_cast<std::int16_t>(rng() % 21);
        std::int16_t expectedCount = static_cast<std::int16_t>(before + 1);
        const std::string expected = ByteAtATime(m, c, start, end, expectedCount) + kThanks;

        for (const Way& way : kWays) {
            SCOPED_TRACE("round " + std::to_string(round) + ", size " + std::to_string(size) + ", " + way.name);
            harness::GeometryScope scope(way.geometry);
            if (way.fromDisk) {
                DropFromCache(mp);
                DropFromCache(cp);
            }
            tessarin::lineCount = before;
            const harness::Run run = RunCommand(args);
            ASSERT_EQ(run.status, 0);
            ASSERT_EQ(AfterBanner(run), expected);
            EXPECT_EQ(tessarin::lineCount, expectedCount);
        }
    }
}

// A file cut short while the report waits at its first pause: what was read before is
// reported, and the comparison ends with a read error of that file where it now ends,
// whether the cut falls inside a page (its tail reads as zeros) or on a page edge (the next
// read is a bus error), on a worker or on the caller's thread.
TEST(TessarinAgreement, FileCutShortWhileComparedIsAReadError) {
    struct Case {
        const char* name;
        tessarin::ScanGeometry geometry;
        bool cutMaster;
        std::size_t cut;
    };
    // The workers run at most four windows each ahead of the report, far from the cut.
    const Case cases[] = {
        {"check file, inside a page, two workers", {true, 65536, 0, 50, 2}, false, 700001},
        {"master file, on a page edge, two workers", {true, 65536, 0, 50, 2}, true, 720896},
        {"check file, on a page edge, windows mapped one by one", {true, 65536, 0, 50, 2, false}, false, 720896},
        {"check file, on a page edge, caller's thread", {true, 65536, 0, 20, -1}, false, 720896},
        {"master file, inside a page, caller's thread", {true, 65536, 0, 20, -1}, true, 699999},
        {"check file, read by two workers", {true, 65536, 0, 50, 2, true, 1}, false, 700001},
        {"master file, read on a page edge by two workers", {true, 65536, 0, 50, 2, true, 1}, true, 720896},
        {"master file, read on the caller's thread", {true, 65536, 0, 20, -1, true, 1}, true, 699999},
    };
    harness::TempDir dir;
    std::mt19937_64 rng(99);
    const std::size_t size = (1 << 20) + 5;
    std::string m(size, '\0');
    for (auto& ch : m) ch = static_cast<char>(rng());
    std::string c = m;
    for (std::size_t i = 0; i < 40; ++i) c[i] = static_cast<char>(~m[i]);  // the first pause comes early
    for (std::size_t i = 40; i < size; i += 4099) c[i] ^= 0x11;

    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        const std::string mp = dir.Write("m", m), cp = dir.Write("c", c);
        harness::GeometryScope scope(t.geometry);
        harness::RunOptions options;
        options.onKey = [&](int key) {
            if (key == 1) {
                ASSERT_EQ(truncate((t.cutMaster ? mp : cp).c_str(), static_cast<off_t>(t.cut)), 0);
            }
        };
        tessarin::lineCount = 0;
        std::int16_t count = 1;
        char cutAt[24];
        std::snprintf(cutAt, sizeof cutAt, "%zX", t.cut);
        const std::string expected =
            ByteAtATime(t.cutMaster ? m.substr(0, t.cut) : m, t.cutMaster ? c : c.substr(0, t.cut), 0, 0, count, true) +
            (t.cutMaster ? "Read error in master file " + mp : "Read error in check file " + cp) + " at " + cutAt + ".\n";
        const harness::Run run = RunCommand({mp, cp}, options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(AfterBanner(run), expected);
    }
}

// An exit from the pager, which the host turns into an exception, leaves no worker behind.
TEST(TessarinAgreement, ExitFromThePagerJoinsTheWorkers) {
    harness::TempDir dir;
    const std::string m = dir.Write("m", std::string(3 << 20, 'a'));
    std::string cb(3 << 20, 'a');
    for (std::size_t i = 0; i < cb.size(); i += 997) cb[i] = 'b';
    const std::string c = dir.Write("c", cb);
    harness::GeometryScope scope({true, 65536, 0, 8, 4});
    const int threadsBefore = harness::ThreadCount();
    harness::RunOptions options;
    options.onKey = [](int key) {
        if (key == 3) rtl::exit(7);
    };
    tessarin::lineCount = 0;
    const harness::Run run = RunCommand({m, c}, options);
    EXPECT_EQ(run.status, 7);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.keysRead, 3);
    // A joined thread may linger in the task list for a moment after it is gone.
    int threads = harness::ThreadCount();
    for (int i = 0; i < 100 && threads != threadsBefore; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        threads = harness::ThreadCount();
    }
    EXPECT_EQ(threads, threadsBefore);
}

// While the report waits at a pause, the workers run on over equal windows, and windows with
// differences a round of slots apart (the same slot) wait for it together; each is reported
// in its turn. Three workers have twelve slots.
TEST(TessarinAgreement, WindowsThatShareASlotAreReportedInTurn) {
    harness::TempDir dir;
    const std::size_t window = 8192;
    std::string m(60 * window, 'a');
    std::string c = m;
    for (std::size_t i = 0; i < 30; ++i) c[i] = 'b';  // the first pause comes in window 0
    for (const std::size_t k : {1, 13, 25, 37, 49}) c[k * window + 5] = 'c';
    const std::string mp = dir.Write("m", m), cp = dir.Write("c", c);
    harness::GeometryScope scope({true, window, 0, 2, 3});
    harness::RunOptions options;
    options.onKey = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
    tessarin::lineCount = 0;
    std::int16_t count = 1;
    const std::string expected = ByteAtATime(m, c, 0, 0, count) + kThanks;
    const harness::Run run = RunCommand({mp, cp}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(AfterBanner(run), expected);
}

// Equal windows are stop points too: a stop asked for while the report passes over them ends
// the run there, as an exit would, not at the end of the pass. The pass is timed first.
TEST(TessarinAgreement, StopWhilePassingEqualWindowsEndsTheRun) {
    harness::TempDir dir;
    std::string m(256 << 20, 'a');
    std::string c = m;
    for (std::size_t i = 0; i < 30; ++i) c[i] = 'b';  // a pause first, then equal bytes
    const std::string mp = dir.Write("m", m), cp = dir.Write("c", c);
    m.clear();
    c.clear();
    harness::GeometryScope scope({true, 4096, 0, 64, 3});
    using Clock = std::chrono::steady_clock;
    Clock::time_point paused;
    std::thread stopper;
    bool stop = false;
    harness::RunOptions options;
    options.onKey = [&](int key) {
        if (key != 1) return;
        paused = Clock::now();
        if (!stop) return;
        rtl::setStoppable(true);
        stopper = std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            rtl::requestStop(rtl::STOP_KEY, rtl::STOP_STATUS);
        });
    };
    tessarin::lineCount = 0;
    harness::Run run = RunCommand({mp, cp}, options);
    const auto pass = Clock::now() - paused;
    ASSERT_EQ(run.status, 0);
    stop = true;
    tessarin::lineCount = 0;
    run = RunCommand({mp, cp}, options);
    const auto stopped = Clock::now() - paused;
    if (stopper.joinable()) stopper.join();
    rtl::setStoppable(false);
    rtl::clearStop();
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, rtl::STOP_STATUS);
    EXPECT_LT(stopped, pass / 4) << "the pass took " << std::chrono::duration<double>(pass).count() << " s";
}

}  // namespace
