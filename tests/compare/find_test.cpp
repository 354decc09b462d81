// Finding the next and the previous difference from a position, for the view of the bytes:
// agreement with a search one byte at a time over ranges, files of different lengths, and
// every way the comparison reads its files; and the record of the last comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unistd.h>

#include "harness.h"

namespace {

struct Files {
    std::string m, c;
};

// Every position at which the files differ, one byte at a time, a byte past one file's end
// differing.
std::vector<std::uint64_t> Differences(const Files& f) {
    std::vector<std::uint64_t> at;
    for (std::uint64_t p = 0; p < std::max(f.m.size(), f.c.size()); ++p)
        if (p >= f.m.size() || p >= f.c.size() || f.m[p] != f.c[p]) at.push_back(p);
    return at;
}

// Of those within `range`: the first at or after `from`, the last before `before`; -1 for none.
std::int64_t NextOf(const std::vector<std::uint64_t>& all, const tessarin::CompareRange& range, std::uint64_t from) {
    const auto it = std::lower_bound(all.begin(), all.end(), std::max(from, range.start));
    if (it == all.end() || (range.bounded && *it > range.last)) return -1;
    return static_cast<std::int64_t>(*it);
}
std::int64_t PreviousOf(const std::vector<std::uint64_t>& all, const tessarin::CompareRange& range, std::uint64_t before) {
    if (range.bounded && before > range.last) before = range.last + 1;
    auto it = std::lower_bound(all.begin(), all.end(), before);
    if (it == all.begin() || *--it < range.start) return -1;
    return static_cast<std::int64_t>(*it);
}

struct Opened {
    std::FILE* m;
    std::FILE* c;
    Opened(const std::string& mp, const std::string& cp) : m(rtl::fopen(mp.c_str(), "rb")), c(rtl::fopen(cp.c_str(), "rb")) {}
    ~Opened() {
        if (m) std::fclose(m);
        if (c) std::fclose(c);
    }
};

std::int64_t Next(const Opened& o, const tessarin::CompareRange& range, std::uint64_t from) {
    std::uint64_t at = 0;
    const tessarin::FindResult r = tessarin::findNextDifference(o.m, o.c, range, from, &at);
    EXPECT_TRUE(r == tessarin::FIND_FOUND || r == tessarin::FIND_NONE) << r;
    return r == tessarin::FIND_FOUND ? static_cast<std::int64_t>(at) : -1;
}
std::int64_t Previous(const Opened& o, const tessarin::CompareRange& range, std::uint64_t before) {
    std::uint64_t at = 0;
    const tessarin::FindResult r = tessarin::findPreviousDifference(o.m, o.c, range, before, &at);
    EXPECT_TRUE(r == tessarin::FIND_FOUND || r == tessarin::FIND_NONE) << r;
    return r == tessarin::FIND_FOUND ? static_cast<std::int64_t>(at) : -1;
}

// {mapFiles, windowBytes, blockBytes, piece, workers, mapWhole, readFiles}
const struct {
    const char* name;
    tessarin::ScanGeometry geometry;
} kWays[] = {
    {"the command's own", {}},
    {"small windows, three workers", {true, 12305, 0, 5, 3}},
    {"windows read on the caller's thread", {true, 65536, 0, 7, -1, true, 1}},
    {"block reads", {false, 0, 8191, 3, 0}},
};

TEST(TessarinFind, AgreesWithOneByteAtATime) {
    harness::TempDir dir;
    std::mt19937_64 rng(2024);
    struct Shape {
        std::size_t size;
        int differences;
        std::size_t cut;  // taken off the end of one file
        bool cutMaster;
    };
    const std::size_t mib = 1 << 20;
    const Shape shapes[] = {
        {10, 2, 0, false},          {3 * mib + 3, 3, 0, false},   {3 * mib, 0, 0, false},
        {3 * mib + 11, 1, 7, true}, {2 * mib, 0, mib + 5, false}, {70000, 400, 0, false},
        {0, 0, 0, false},
    };
    for (const Shape& shape : shapes) {
        Files f;
        f.m.resize(shape.size);
        for (auto& ch : f.m) ch = static_cast<char>(rng());
        f.c = f.m;
        for (int k = 0; k < shape.differences && shape.size; ++k) f.c[rng() % shape.size] ^= 0x40;
        if (shape.size > 70000) f.c[65536] ^= 1, f.c[65535] ^= 2;  // at the edge of the near stretch
        if (shape.cut) (shape.cutMaster ? f.m : f.c).resize(shape.size - shape.cut);
        const std::string mp = dir.Write("m", f.m), cp = dir.Write("c", f.c);
        const std::vector<std::uint64_t> all = Differences(f);
        const std::uint64_t longer = std::max(f.m.size(), f.c.size());
        const std::uint64_t shorter = std::min(f.m.size(), f.c.size());
        const tessarin::CompareRange ranges[] = {
            tessarin::MakeRange(1, shorter),  // ends on the first byte past the shorter file
            tessarin::MakeRange(0, 0),
            tessarin::MakeRange(longer / 3, 0),
            tessarin::MakeRange(longer / 4, longer / 2),
            tessarin::MakeRange(longer / 2, 5, true),  // below zero: the start alone
            tessarin::MakeRange(longer + 10, 0),
        };
        // Positions: the ends, both sides of the first and last few differences and of the
        // shorter file's end, and some at random.
        std::vector<std::uint64_t> from{0, 1, longer, longer + 1, UINT64_MAX, 65535, 65536, 65537};
        for (std::size_t k = 0; k < all.size() && k < 4; ++k)
            for (const std::uint64_t d : {all[k], all[all.size() - 1 - k]}) from.insert(from.end(), {d, d + 1});
        from.insert(from.end(), {shorter - 1, shorter, shorter + 1});
        for (int k = 0; k < 6 && longer; ++k) from.push_back(rng() % longer);
        for (const auto& way : kWays) {
            harness::GeometryScope scope(way.geometry);
            Opened o(mp, cp);
            ASSERT_TRUE(o.m && o.c);
            for (const auto& range : ranges) {
                for (const std::uint64_t p : from) {
                    SCOPED_TRACE(std::string(way.name) + ", size " + std::to_string(shape.size) + ", range from " +
                                 std::to_string(range.start) + (range.bounded ? " thru " + std::to_string(range.last) : "") +
                                 ", position " + std::to_string(p));
                    ASSERT_EQ(Next(o, range, p), NextOf(all, range, p));
                    ASSERT_EQ(Previous(o, range, p), PreviousOf(all, range, p));
                }
            }
        }
    }
}

// Past 2 GiB and 4 GiB on sparse files: a search reaches far without reading the files whole
// into memory, and positions stay 64-bit.
TEST(TessarinFind, PositionsPastFourGiB) {
    harness::TempDir dir;
    const std::string mp = (dir.path / "m").string(), cp = (dir.path / "c").string();
    for (const auto& p : {mp, cp}) {
        std::FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fclose(f);
        std::error_code ec;
        std::filesystem::resize_file(p, 0x100000100ull, ec);
        if (ec) GTEST_SKIP() << "no sparse files here";
    }
    std::FILE* f = std::fopen(cp.c_str(), "r+b");
    ASSERT_EQ(std::fseek(f, 0x100000005l, SEEK_SET), 0);
    std::fputc(1, f);
    std::fclose(f);
    Opened o(mp, cp);
    const auto all = tessarin::MakeRange(0, 0);
    EXPECT_EQ(Previous(o, all, 0x100000100ull), 0x100000005ll);
    EXPECT_EQ(Next(o, all, 0xFFFFFF00ull), 0x100000005ll);
    EXPECT_EQ(Next(o, all, 0xFF000000ull), 0x100000005ll);      // 16 MiB on
    EXPECT_EQ(Previous(o, all, 0x110000000ull), 0x100000005ll);  // from past the end
    EXPECT_EQ(Next(o, all, 0x100000006ull), -1);
    EXPECT_EQ(Next(o, tessarin::MakeRange(0, 0x100000004ull), 0xFFFFFF00ull), -1);
}

TEST(TessarinFind, FilesThatCannotBeReadOrAStopEndTheSearch) {
    harness::TempDir dir;
    const std::string m = dir.Write("m", std::string(200000, 'a'));
    const std::string c = dir.Write("c", std::string(200000, 'a'));
    Opened o(m, c);
    std::uint64_t at = 0;
    const auto all = tessarin::MakeRange(0, 0);
    // A file cut while it is open: its size is asked again, and the bytes past the cut differ.
    ASSERT_EQ(truncate(m.c_str(), 150000), 0);
    EXPECT_EQ(tessarin::findNextDifference(o.m, o.c, all, 0, &at), tessarin::FIND_FOUND);
    EXPECT_EQ(at, 150000u);
    EXPECT_EQ(tessarin::findNextDifference(nullptr, o.c, all, 0, &at), tessarin::FIND_READ_ERROR);
    // A stop asked for while the run may be stopped ends a search that goes on past the near
    // stretch.
    dir.Write("m", std::string(200000, 'a'));  // the same file again, whole
    rtl::setStoppable(true);
    rtl::requestStop(rtl::STOP_KEY, rtl::STOP_STATUS);
    EXPECT_EQ(tessarin::findNextDifference(o.m, o.c, all, 0, &at), tessarin::FIND_STOPPED);
    EXPECT_EQ(tessarin::findPreviousDifference(o.m, o.c, all, 200000, &at), tessarin::FIND_STOPPED);
    rtl::clearStop();
    rtl::setStoppable(false);
    EXPECT_EQ(tessarin::findNextDifference(o.m, o.c, all, 0, &at), tessarin::FIND_NONE);
}

TEST(TessarinLastComparison, NamesPathsAndRangeOfTheLastComparisonRun) {
    harness::TempDir dir;
    const std::string m = dir.Write("m", "abc"), c = dir.Write("c", "abd");
    const unsigned before = tessarin::lastComparison().serial;
    harness::RunCommand({m, c, "-b1", "-e7"});
    const tessarin::LastComparison& last = tessarin::lastComparison();
    EXPECT_EQ(last.serial, before + 1);
    EXPECT_EQ(last.masterName, m);
    EXPECT_EQ(last.checkName, c);
    EXPECT_EQ(last.masterPath, std::filesystem::canonical(m).string());
    EXPECT_EQ(last.checkPath, std::filesystem::canonical(c).string());
    EXPECT_EQ(last.range.start, 1u);
    EXPECT_TRUE(last.range.bounded);
    EXPECT_EQ(last.range.last, 7u);
    // Runs that compare nothing leave the record alone.
    harness::RunCommand({m});
    harness::RunCommand({m, (dir.path / "missing").string()});
    harness::RunCommand({m, c, "-x"});
    EXPECT_EQ(tessarin::lastComparison().serial, before + 1);
    // A pipe has no path.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[1]);
    harness::RunCommand({"/dev/fd/" + std::to_string(fds[0]), c});
    close(fds[0]);
    EXPECT_EQ(tessarin::lastComparison().serial, before + 2);
    EXPECT_EQ(tessarin::lastComparison().masterPath, "");
    EXPECT_EQ(tessarin::lastComparison().checkPath, std::filesystem::canonical(c).string());
    // An empty file has one.
    const std::string empty = dir.Write("empty", "");
    harness::RunCommand({empty, c});
    EXPECT_EQ(tessarin::lastComparison().masterPath, std::filesystem::canonical(empty).string());
}

}  // namespace
