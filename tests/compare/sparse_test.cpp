// Files with holes: the report is the one a comparison one byte at a time gives (a hole reads
// as zeros), over every way the command reads its files, the plain block reads among them;
// and holes that face holes, or face data, are not read from the file that has them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "harness.h"

namespace {

using harness::AfterBanner;
using harness::RunCommand;

// The report of [start, end] one byte at a time, with the run's closing line.
std::string ByteAtATime(const std::string& m, const std::string& c, std::int64_t start, std::int64_t end) {
    std::int16_t count = 1;
    return harness::ByteAtATime(m, c, start, end, count) + "Thanks for using Tessarin.";
}

constexpr std::uint64_t kMiB = 1 << 20;

// A stretch of data in a file: random bytes, or zeros with a byte set now and then.
struct Extent {
    std::uint64_t at, length;
    bool zeros = false;
};

struct Layout {
    std::uint64_t size;
    std::vector<Extent> data;
};

// The file's bytes as they read, holes as zeros; the data stretches are the same bytes in
// both files but for a few positions of the check file.
std::string Bytes(const Layout& l, bool check) {
    std::string s(l.size, '\0');
    for (const Extent& e : l.data) {
        std::mt19937_64 rng(e.at * 31 + e.length);
        for (std::uint64_t i = e.at; i < e.at + e.length; ++i)
            s[i] = static_cast<char>(e.zeros ? (i % 40009 == 7 ? 0x40 | (i & 0x3F) : 0) : rng());
        if (check)
            for (int k = 0; k < 5; ++k) s[e.at + rng() % e.length] ^= 0x21;
    }
    return s;
}

// Writes the file with holes where the layout has no data; false when the file system made
// none (it stores every block).
bool WriteSparse(const std::string& path, const Layout& l, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(l.size)) != 0) return false;
    bool ok = true;
    for (const Extent& e : l.data)
        ok = ok && pwrite(fd, bytes.data() + e.at, e.length, static_cast<off_t>(e.at)) == static_cast<ssize_t>(e.length);
    struct stat st;
    ok = fsync(fd) == 0 && fstat(fd, &st) == 0 && ok;
    close(fd);
    return ok && static_cast<std::uint64_t>(st.st_blocks) * 512 < l.size;
}

// {mapFiles, windowBytes, blockBytes, piece, workers, mapWhole, readFiles}
const tessarin::ScanGeometry kWays[] = {
    {},
    {true, 12305, 0, 5, 3},
    {true, 12305, 0, 5, 3, false},
    {true, 65536, 0, 1000, -1},
    {true, 12305, 0, 5, 3, true, 1},
    {true, 65536, 0, 1000, -1, true, 1},
    {false, 0, 8191, 3, 0},  // block reads: every byte of both files is read
};

TEST(TessarinSparse, ReportAgreesWithByteAtATime) {
    struct Case {
        const char* name;
        Layout master, check;
    };
    const Case cases[] = {
        {"holes at the same places",
         {8 * kMiB, {{0, kMiB}, {3 * kMiB, kMiB + 5}, {7 * kMiB, kMiB}}},
         {8 * kMiB, {{0, kMiB}, {3 * kMiB, kMiB + 5}, {7 * kMiB, kMiB}}}},
        {"data against holes on both sides",
         {6 * kMiB + 7, {{kMiB, 2 * kMiB, true}, {6 * kMiB, 7}}},
         {6 * kMiB + 7, {{2 * kMiB + 4096, 3 * kMiB, true}}}},
        {"holes first and last, lengths differ",
         {9 * kMiB, {{2 * kMiB + 4096, 4096, true}, {5 * kMiB, 12345}}},
         {5 * kMiB + 3, {{2 * kMiB, 100000, true}, {5 * kMiB, 3}}}},
        {"one file a hole throughout", {4 * kMiB, {}}, {4 * kMiB, {{kMiB + 17, 300000, true}}}},
        {"both holes throughout", {3 * kMiB, {}}, {3 * kMiB + 1, {}}},
        {"holes too small to pass over",
         {4 * kMiB, {{0, 128 << 10}, {256 << 10, 128 << 10}, {640 << 10, 100}, {3 * kMiB, 200000, true}}},
         {4 * kMiB, {{0, 128 << 10}, {300 << 10, 128 << 10}, {3 * kMiB + 4096, 200000, true}}}},
    };
    // {start, end}: the whole, a start in a hole, a range across holes and data, one byte.
    const std::pair<std::int64_t, std::int64_t> ranges[] = {
        {0, 0}, {0x180000, 0}, {0x1FF000, 0x3FFFFF}, {0x200FFF, 0x200FFF}, {0x10, 0x5}};
    harness::TempDir dir;
    const std::string mp = (dir.path / "m").string(), cp = (dir.path / "c").string();
    bool holesMade = true;
    for (const Case& t : cases) {
        const std::string m = Bytes(t.master, false), c = Bytes(t.check, true);
        holesMade = WriteSparse(mp, t.master, m) && holesMade;
        holesMade = WriteSparse(cp, t.check, c) && holesMade;
        for (const auto& [start, end] : ranges) {
            std::vector<std::string> args{mp, cp};
            char text[32];
            if (start) args.push_back((std::snprintf(text, sizeof text, "-b%llX", static_cast<unsigned long long>(start)), text));
            if (end) args.push_back((std::snprintf(text, sizeof text, "-e%llX", static_cast<unsigned long long>(end)), text));
            const std::string expected = ByteAtATime(m, c, start, end);
            for (const tessarin::ScanGeometry& way : kWays) {
                SCOPED_TRACE(std::string(t.name) + ", from " + std::to_string(start) + " to " + std::to_string(end) +
                             ", window " + std::to_string(way.windowBytes) + (way.mapFiles ? "" : ", block reads"));
                harness::GeometryScope scope(way);
                tessarin::lineCount = 0;
                const harness::Run run = RunCommand(args);
                ASSERT_EQ(run.status, 0);
                ASSERT_EQ(AfterBanner(run), expected);
            }
        }
    }
    if (!holesMade) GTEST_SKIP() << "this file system stores no holes: nothing was passed over";
}

// How many pages of [from, from + length) of the file are in its cache.
std::size_t CachedPages(const std::string& path, std::uint64_t from, std::uint64_t length) {
    const int fd = open(path.c_str(), O_RDONLY);
    void* map = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(from));
    close(fd);
    if (map == MAP_FAILED) return SIZE_MAX;
    std::vector<unsigned char> resident(length / 4096);
    std::size_t cached = 0;
    if (mincore(map, length, resident.data()) == 0)
        for (const unsigned char r : resident) cached += r & 1;
    munmap(map, length);
    return cached;
}

TEST(TessarinSparse, HolesAreNotRead) {
    // 48 MiB: data at both ends of both files, and a stretch in the middle where the master
    // file has data and the check file a hole.
    const Layout master{48 * kMiB, {{0, kMiB}, {24 * kMiB, 2 * kMiB, true}, {47 * kMiB, kMiB}}};
    const Layout check{48 * kMiB, {{0, kMiB}, {47 * kMiB, kMiB}}};
    harness::TempDir dir;
    const std::string mp = (dir.path / "m").string(), cp = (dir.path / "c").string();
    const std::string m = Bytes(master, false), c = Bytes(check, true);
    if (!WriteSparse(mp, master, m) || !WriteSparse(cp, check, c)) GTEST_SKIP() << "no holes on this file system";
    // What of each place is cached after a run: far from the data in both files, the check
    // file's hole against the master file's data, and that data.
    struct Cached {
        std::size_t masterFar, checkFar, checkFacing, masterLate, masterData;
    } cached{};
    // A busy system may reclaim clean cached pages at any moment, those the run read among
    // them (a large page of them at once). The places that must not be cached tell something
    // only while the data the run read still is: a run whose pages went before they were
    // looked at is made again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        for (const std::string& path : {mp, cp}) {
            const int fd = open(path.c_str(), O_RDONLY);
            posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            close(fd);
        }
        tessarin::lineCount = 0;
        const harness::Run run = RunCommand({mp, cp});
        ASSERT_EQ(AfterBanner(run), ByteAtATime(m, c, 0, 0));
        cached = {CachedPages(mp, 6 * kMiB, 12 * kMiB), CachedPages(cp, 6 * kMiB, 12 * kMiB),
                  CachedPages(cp, 24 * kMiB, 2 * kMiB), CachedPages(mp, 30 * kMiB, 12 * kMiB),
                  CachedPages(mp, 24 * kMiB, 2 * kMiB)};
        if (cached.masterData > 0) break;
    }
    // The system reads a little ahead of what is asked for; far from the data, nothing.
    EXPECT_EQ(cached.masterFar, 0u);
    EXPECT_EQ(cached.checkFar, 0u);
    EXPECT_EQ(cached.checkFacing, 0u);  // against the master file's data
    EXPECT_EQ(cached.masterLate, 0u);
    EXPECT_GT(cached.masterData, 0u) << "the data the run read was never seen cached";
}

}  // namespace
