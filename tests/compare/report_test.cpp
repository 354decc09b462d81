// The comparison and its report: the line format, the pager, the line count that outlives a
// run, and agreement with a comparison that reads one byte of each file at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <unistd.h>

#include "harness.h"

namespace {

using harness::RunCommand;

const char kThanks[] = "Thanks for using Tessarin.";
const char kHeader[] = "\nLocation   Mstr   Comp     DifH   DifD\n";

std::string Report(const std::string& out) {
    const std::size_t at = out.find(kHeader);
    return at == std::string::npos ? "" : out.substr(at);
}

TEST(TessarinReport, LineLayout) {
    harness::TempDir dir;
    std::string m(0x200, 'x'), c(0x200, 'x');
    m[0x10] = 0x00, c[0x10] = static_cast<char>(0xFF);
    m[0x11] = 0x41, c[0x11] = 0x61;
    m[0x1F3] = 0x41, c[0x1F3] = 0x61;
    tessarin::lineCount = 0;
    const harness::Run run = RunCommand({dir.Write("m", m), dir.Write("c", c)});
    EXPECT_EQ(run.out,
              "\nLocation   Mstr   Comp     DifH   DifD\n"
              "      10     0     FF       FF    255\n"
              "      11    41     61       20     32\n"
              "     1F3    41     61       20     32\n"
              "Thanks for using Tessarin.");
}

// Where the range goes past the shorter file's end, a line says which file ends where; not
// where both end together or the range ends inside both. Over mapped files, block reads, and
// pipes (which are read up to a start, not sought).
TEST(TessarinReport, TheShorterFileIsSaid) {
    struct Case {
        const char* name;
        std::string master, check;
        std::vector<std::string> options;
        std::string out;  // before the closing message
    };
    const std::string ten = "0123456789", twelve = "0123456789XY";
    const Case cases[] = {
        {"lengths equal", ten, ten, {}, ""},
        {"lengths equal, start past both ends", ten, ten, {"-b20"}, "\nStarting compare at: 20.\n"},
        {"master shorter", ten, twelve, {}, "Master file ends at A.\n"},
        {"check shorter", twelve, ten, {}, "Check file ends at A.\n"},
        {"range inside both", ten, twelve, {"-c5"}, ""},
        {"range ends on the shorter file's last byte", twelve, ten, {"-e9"}, ""},
        {"range ends just past it", twelve, ten, {"-eA"}, "Check file ends at A.\n"},
        {"start at the shorter file's end", ten, twelve, {"-bA"}, "\nStarting compare at: A.\nMaster file ends at A.\n"},
        {"start past one end", twelve, ten, {"-bB", "-eB"}, "\nComparing from: B thru B.\nCheck file ends at A.\n"},
        {"start past both ends", ten, twelve, {"-b20"}, "\nStarting compare at: 20.\nMaster file ends at A.\n"},
        {"start past both ends, check shorter", twelve, ten, {"-b20"}, "\nStarting compare at: 20.\nCheck file ends at A.\n"},
        {"fifteen bytes against an empty file", "fifteen bytes!!", "", {}, "Check file ends at 0.\n"},
        {"an empty file against fifteen bytes", "", "fifteen bytes!!", {}, "Master file ends at 0.\n"},
        {"both empty", "", "", {}, ""},
        {"after the last report line", "abcdef", "abXdefgh", {},
         std::string(kHeader) + "       2    63     58       3B     59\nMaster file ends at 6.\n"},
    };
    struct Way {
        const char* name;
        tessarin::ScanGeometry geometry;
        bool pipes;
    };
    const Way ways[] = {
        {"mapped", {}, false},
        {"block reads", {false, 0, 4, 3, 0}, false},
        {"pipes", {}, true},
    };
    for (const Way& way : ways) {
        harness::GeometryScope scope(way.geometry);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ": " + c.name);
            harness::TempDir dir;
            std::vector<std::string> args;
            std::vector<int> pipes;
            for (const std::string* bytes : {&c.master, &c.check}) {
                if (!way.pipes) {
                    args.push_back(dir.Write(bytes == &c.master ? "m" : "c", *bytes));
                    continue;
                }
                int fds[2];
                ASSERT_EQ(pipe(fds), 0);
                ASSERT_EQ(write(fds[1], bytes->data(), bytes->size()), static_cast<ssize_t>(bytes->size()));
                close(fds[1]);
                pipes.push_back(fds[0]);
                args.push_back("/dev/fd/" + std::to_string(fds[0]));
            }
            args.insert(args.end(), c.options.begin(), c.options.end());
            tessarin::lineCount = 0;
            const harness::Run run = RunCommand(args);
            for (const int fd : pipes) close(fd);
            EXPECT_EQ(run.status, 0);  // a comparison took place
            EXPECT_EQ(run.out, c.out + kThanks);
        }
    }
}

// The pager counts the line like a report line.
TEST(TessarinPager, CountsTheShorterFileLine) {
    harness::TempDir dir;
    const std::string m = dir.Write("m", std::string(17, '\x01'));
    const std::string c = dir.Write("c", std::string(18, '\x00'));
    tessarin::lineCount = 0;
    const harness::Run run = RunCommand({m, c});  // 1 + 2 + 17 lines + this one: 21
    EXPECT_NE(run.log.find("\nMaster file ends at 11.\n[[-- more --]]\nThanks for using Tessarin."), std::string::npos)
        << run.log;
    EXPECT_EQ(tessarin::lineCount, 0);
}

// At the prompt the pager sleeps in the key source's wait until a key is there: no key test
// after key test.
int sPagerTests = 0, sPagerWaits = 0;
int PagerKbhit() { return ++sPagerTests, sPagerWaits > 0 || sPagerTests >= 5; }  // a poller ends too
int PagerGetch() { return ' '; }
void PagerWait() { ++sPagerWaits; }
TEST(TessarinPager, WaitsForTheKeyInTheKeySourcesWait) {
    const rtl::KeySource keys{PagerKbhit, PagerGetch, PagerWait};
    rtl::setKeySource(&keys);
    rtl::setIoHook([](int, int, void*, unsigned count) { return static_cast<int>(count); });
    tessarin::lineCount = 25;
    tessarin::pauseForKey();
    std::fflush(stdout);
    rtl::setIoHook(nullptr);
    rtl::setKeySource(nullptr);
    EXPECT_EQ(sPagerTests, 2);
    EXPECT_EQ(sPagerWaits, 1);
    EXPECT_EQ(tessarin::lineCount, 0);
}

// A file of `lines` differing bytes against zeros.
struct ManyDiffs {
    harness::TempDir dir;
    std::string master, check;
    explicit ManyDiffs(std::size_t lines) {
        master = dir.Write("m", std::string(lines, '\x01'));
        check = dir.Write("c", std::string(lines, '\x00'));
    }
};

// Where the prompts fall among the report lines: the number of lines before each one.
std::vector<int> PromptPositions(const std::string& log) {
    const std::string kPrompt = "[[-- more --]]\n";
    std::vector<int> at;
    int lines = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log.compare(i, 6, "      ") == 0 && (i == 0 || log[i - 1] == '\n')) ++lines;
        if (log.compare(i, kPrompt.size(), kPrompt) == 0) at.push_back(lines);
    }
    return at;
}

TEST(TessarinPager, PausesAfterTwentyLinesCountingFromProcessState) {
    ManyDiffs files(80);
    // A fresh count: 1 for the run, 2 for the header, so the first pause follows line 18,
    // then every 21 lines.
    tessarin::lineCount = 0;
    harness::Run run = RunCommand({files.master, files.check});
    EXPECT_EQ(PromptPositions(run.log), (std::vector<int>{18, 39, 60}));
    EXPECT_EQ(run.keysRead, 3);
    EXPECT_EQ(tessarin::lineCount, 20);  // 80 - 60 lines since the last pause
    // Prompt on standard error, then the newline on standard output.
    EXPECT_NE(run.log.find("   1\n[[-- more --]]\n      12"), std::string::npos);
    EXPECT_EQ(harness::WithoutBanner(run.err), "-- more ---- more ---- more --");

    // The next run goes on from 20: its own 1 and the header's 2 make 23, so the first line
    // already pauses.
    run = RunCommand({files.master, files.check, "-c4"});
    EXPECT_EQ(PromptPositions(run.log), (std::vector<int>{1}));

    // With a start message the first pause follows line 17.
    tessarin::lineCount = 0;
    run = RunCommand({files.master, files.check, "-b1"});
    EXPECT_EQ(PromptPositions(run.log), (std::vector<int>{17, 38, 59}));
}

// A host that turns the pauses off: no prompt, no newline of the pager's, no key read, and the
// count stays at 0; on again, it counts from 0.
TEST(TessarinPager, OffItDoesNothingAndOnAgainItCountsFromZero) {
    ManyDiffs files(80);
    tessarin::lineCount = 7;
    tessarin::setPauseLongReports(false);
    EXPECT_EQ(tessarin::lineCount, 0);
    harness::Run run = RunCommand({files.master, files.check});
    tessarin::setPauseLongReports(true);
    EXPECT_EQ(PromptPositions(run.log), std::vector<int>{});
    EXPECT_EQ(run.keysRead, 0);
    EXPECT_EQ(harness::WithoutBanner(run.err), "");
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2 + 80);  // the header's two, the lines
    EXPECT_EQ(tessarin::lineCount, 0);
    run = RunCommand({files.master, files.check});
    EXPECT_EQ(PromptPositions(run.log), (std::vector<int>{18, 39, 60}));
}

TEST(TessarinPager, CountCarriesAcrossRunsWithoutReports) {
    harness::TempDir dir;
    const std::string a = dir.Write("a", "abc");
    tessarin::lineCount = 0;
    for (int i = 0; i < 5; ++i) RunCommand({a, a});
    EXPECT_EQ(tessarin::lineCount, 5);
    RunCommand({a, a, "-b1"});  // the run and the start message
    EXPECT_EQ(tessarin::lineCount, 7);
    RunCommand({a});  // usage: the count is not touched
    EXPECT_EQ(tessarin::lineCount, 7);
}

// --- Positions past 2 GiB and 4 GiB ------------------------------------------------------

class TessarinLargeFiles : public ::testing::Test {
protected:
    // Sparse files of `size` bytes of zeros, the check file with 0x5A at each of `diffs`.
    bool Make(std::uint64_t size, std::initializer_list<std::uint64_t> diffs) {
        master = (dir.path / "big_m").string();
        check = (dir.path / "big_c").string();
        std::error_code ec;
        for (const auto& p : {master, check}) {
            std::FILE* f = std::fopen(p.c_str(), "wb");
            if (!f) return false;
            std::fclose(f);
            std::filesystem::resize_file(p, size, ec);
            if (ec) return false;
        }
        std::FILE* f = std::fopen(check.c_str(), "r+b");
        if (!f) return false;
        bool ok = true;
        for (const std::uint64_t diff : diffs)
            ok = ok && std::fseek(f, static_cast<long>(diff), SEEK_SET) == 0 && std::fputc(0x5A, f) == 0x5A;
        std::fclose(f);
        return ok;
    }
    harness::TempDir dir;
    std::string master, check;
};

TEST_F(TessarinLargeFiles, LocationsRightAlignedInSevenColumnsOrTheirWidth) {
    if (!Make(0x10000002ull, {0x0, 0xF, 0x10, 0xFFFFFFFull, 0x10000000ull, 0x10000001ull}))
        GTEST_SKIP() << "no sparse files here";
    tessarin::lineCount = 0;
    const harness::Run run = RunCommand({master, check});
    EXPECT_EQ(Report(run.out), std::string(kHeader) +
                                   "       0     0     5A       5A     90\n"
                                   "       F     0     5A       5A     90\n"
                                   "      10     0     5A       5A     90\n"
                                   " FFFFFFF     0     5A       5A     90\n"
                                   " 10000000     0     5A       5A     90\n"
                                   " 10000001     0     5A       5A     90\n" +
                                   kThanks);
}

TEST_F(TessarinLargeFiles, PositionsPastFourGiB) {
    if (!Make(0x100000020ull, {0x80000005ull, 0x100000005ull})) GTEST_SKIP() << "no sparse files here";
    tessarin::lineCount = 0;
    harness::Run run = RunCommand({master, check, "-bFFFFFFF0"});
    EXPECT_EQ(run.out, std::string("\nStarting compare at: FFFFFFF0.\n") + kHeader +
                           " 100000005     0     5A       5A     90\n" + kThanks);
    // Past 2 GiB: a start and an end with the top bit set are the unsigned offsets they name.
    run = RunCommand({master, check, "-b80000000", "-e80000010"});
    EXPECT_EQ(run.out, std::string("\nComparing from: 80000000 thru 80000010.\n") + kHeader +
                           " 80000005     0     5A       5A     90\n" + kThanks);
    // The -c sum is 64-bit: FFFFFFF0 + 0x20 is past 4 GiB.
    run = RunCommand({master, check, "-bFFFFFFF0", "-c32"});
    EXPECT_EQ(run.out, std::string("\nComparing from: FFFFFFF0 thru 100000010.\n") + kHeader +
                           " 100000005     0     5A       5A     90\n" + kThanks);
    // A start past 4 GiB, and a master file that ends before the check file.
    ASSERT_EQ(truncate(master.c_str(), 0x100000003), 0);
    run = RunCommand({master, check, "-b100000000"});
    EXPECT_EQ(run.out, std::string("\nStarting compare at: 100000000.\nMaster file ends at 100000003.\n") + kThanks);
}

TEST(TessarinReport, UnseekableInputKeepsTruePositions) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string data = "0123456789";
    ASSERT_EQ(write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(fds[1]);
    harness::TempDir dir;
    const std::string check = dir.Write("c", "0123456x89");
    tessarin::lineCount = 0;
    const harness::Run run = RunCommand({"/dev/fd/" + std::to_string(fds[0]), check, "-b3"});
    close(fds[0]);
    EXPECT_EQ(Report(run.out), std::string(kHeader) + "       7    37     78       4F     79\n" + kThanks);
}

}  // namespace
