// The command's options and run flow, through tessarin::main with captured streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "harness.h"

namespace {

using harness::kBanner;
using harness::kUsage;
using harness::RunCommand;

// Builds one expected row; the XOR of the two bytes appears twice, in hex and in decimal. Position
// 5 with bytes 26 and 30 hex gives 16 and 22 in the last two columns.
std::string Line(unsigned long long position, unsigned m, unsigned c) {
    char text[96];
    std::snprintf(text, sizeof text, " %7llX    %2X     %2X %8X   %4d\n", position, m, c, m ^ c, m ^ c);
    return text;
}

const char kHeader[] = "\nLocation   Mstr   Comp     DifH   DifD\n";
// Closes the output of a run that ends with status 0, without a line feed; the failing runs in the
// tables below end without it.
const char kThanks[] = "Thanks for using Tessarin.";

// The fixture: 0x300 bytes each, differing at these positions.
const unsigned kDiffs[] = {0x05, 0x10, 0x11, 0x100, 0x1FF, 0x200, 0x2FF};

// 7 is odd, so 256 positions in a row take 256 different values, and bytes compared at slightly
// wrong offsets would show as differences.
unsigned MasterByte(unsigned i) { return (i * 7 + 3) & 0xFF; }
// The XOR mask lies between 0x11 and 0xFE, never 0, so a listed position always differs. At 5 the
// master byte is 0x26, the mask 0x11 + 5 = 0x16 and the check byte 0x30.
unsigned CheckByte(unsigned i) {
    for (unsigned d : kDiffs)
        if (d == i) return MasterByte(i) ^ (0x11 + i % 0xEE);
    return MasterByte(i);
}

// The report for the differences from `first` to `last` inclusive.
std::string Report(unsigned first, unsigned last) {
    std::string s;
    for (unsigned d : kDiffs)
        if (d >= first && d <= last) s += Line(d, MasterByte(d), CheckByte(d));
    // The column header comes only with a first difference, so a range without one gives an empty
    // string, not a lone header.
    return s.empty() ? s : kHeader + s;
}

// Gives each test its own pair of files in a fresh folder, and turns the short words of the tables
// into paths that are known only at run time.
class TessarinOptions : public ::testing::Test {
protected:
    void SetUp() override {
        // The count outlives a run in this process; what an earlier test left in it would move the
        // pauses.
        tessarin::lineCount = 0;
        std::string m, c;
        for (unsigned i = 0; i < 0x300; ++i) {
            m.push_back(static_cast<char>(MasterByte(i)));
            c.push_back(static_cast<char>(CheckByte(i)));
        }
        master = dir.Write("master.bin", m);
        check = dir.Write("check.bin", c);
    }
    // "A" and "B" stand for the two fixture files.
    std::vector<std::string> Args(std::vector<std::string> words) const {
        // Only whole words are replaced, so options such as -b10 and full paths pass through
        // unchanged. No file is made for MISSING.
        for (auto& w : words) {
            if (w == "A") w = master;
            if (w == "B") w = check;
            if (w == "DIR") w = dir.path.string();
            if (w == "MISSING") w = (dir.path / "missing.bin").string();
        }
        return words;
    }
    harness::TempDir dir;
    std::string master, check;
};

// One run and what it must give. `exited` tells two kinds of failure apart: a wrong command line
// leaves through the exit hook, while a file that is not found makes main return 1.
struct Case {
    std::vector<std::string> args;
    int status;
    bool exited;
    std::string out;
};

TEST_F(TessarinOptions, TableOfRuns) {
    const std::string all = Report(0, 0xFFFF);
    const std::string usage = kUsage;
    // The bound is inclusive, and a count is added to the -e value if there is one, otherwise to
    // the start: -c16 alone covers 0 to 10 hex, 17 bytes, while -b10 -c16 and -e10 -c16 both end
    // at 20 hex. A bound below the start still compares the first byte, as -b1FF -e100 shows.
    const Case cases[] = {
        {{}, 1, true, usage},
        {{"A"}, 1, true, usage},
        {{"A", "B", "-b1", "-e2", "-c3"}, 1, true, usage},
        {{"A", "B"}, 0, false, all + kThanks},
        {{"A", "B", "-b100", "-e1FF"}, 0, false, "\nComparing from: 100 thru 1FF.\n" + Report(0x100, 0x1FF) + kThanks},
        {{"A", "B", "-c16"}, 0, false, Report(0, 0x10) + kThanks},
        {{"A", "B", "-b10", "-c16"}, 0, false, "\nComparing from: 10 thru 20.\n" + Report(0x10, 0x20) + kThanks},
        {{"A", "B", "-e10", "-c16"}, 0, false, Report(0, 0x20) + kThanks},
        {{"A", "B", "-c 16"}, 0, false, Report(0, 0x10) + kThanks},
        {{"A", "B", "-c+16"}, 0, false, Report(0, 0x10) + kThanks},
        {{"A", "B", "-c-5"}, 0, false, Report(0, 0) + kThanks},             // bound -5: one byte
        {{"A", "B", "-b10", "-c-100"}, 0, false, "\nComparing from: 10 thru FFFFFFAC.\n" + Report(0x10, 0x10) + kThanks},
        {{"A", "B", "-b10", "-c-6"}, 0, false, "\nComparing from: 10 thru A.\n" + Report(0x10, 0x10) + kThanks},
        {{"A", "B", "-e5", "-c-5"}, 0, false, all + kThanks},  // a bound of 0 is none
        {{"A", "B", "-b10", "-b20"}, 0, false, "\nStarting compare at: 10.\n" + Report(0x10, 0xFFFF) + kThanks},
        {{"A", "B", "-B11", "-E1ff"}, 0, false, "\nComparing from: 11 thru 1FF.\n" + Report(0x11, 0x1FF) + kThanks},
        {{"A", "B", "-b100", "-e100"}, 0, false, "\nComparing from: 100 thru 100.\n" + Report(0x100, 0x100) + kThanks},
        {{"A", "B", "-b1FF", "-e100"}, 0, false, "\nComparing from: 1FF thru 100.\n" + Report(0x1FF, 0x1FF) + kThanks},
        // Values and sums at and past 32 and 64 bits: 64-bit unsigned offsets and counts up
        // to 2^63 - 1; nothing wraps, and what does not fit is rejected.
        {{"A", "B", "-b10", "-e80000000"}, 0, false, "\nComparing from: 10 thru 80000000.\n" + Report(0x10, 0xFFFF) + kThanks},
        {{"A", "B", "-eFFFFFFFF"}, 0, false, all + kThanks},
        {{"A", "B", "-b10", "-c2147483632"}, 0, false, "\nComparing from: 10 thru 80000000.\n" + Report(0x10, 0xFFFF) + kThanks},
        {{"A", "B", "-c4294967312"}, 0, false, all + kThanks},
        {{"A", "B", "-b123456789"}, 0, false, "\nStarting compare at: 123456789.\n" + std::string(kThanks)},
        {{"A", "B", "-bFFFFFFFF", "-c4"}, 0, false, "\nComparing from: FFFFFFFF thru 100000003.\n" + std::string(kThanks)},
        {{"A", "B", "-b10", "-c-3000000000"}, 0, false, "\nComparing from: 10 thru FFFFFFFF4D2FA210.\n" + Report(0x10, 0x10) + kThanks},
        {{"A", "B", "-c-9223372036854775808"}, 0, false, Report(0, 0) + kThanks},
        {{"A", "B", "-c9223372036854775807"}, 0, false, all + kThanks},
        {{"A", "B", "-b00000000000000000100"}, 0, false, "\nStarting compare at: 100.\n" + Report(0x100, 0xFFFF) + kThanks},
        {{"A", "B", "-eFFFFFFFFFFFFFFFF"}, 0, false, all + kThanks},
        {{"A", "B", "-bFFFFFFFFFFFFFFFF"}, 0, false, "\nStarting compare at: FFFFFFFFFFFFFFFF.\n" + std::string(kThanks)},
        {{"A", "B", "-bFFFFFFFFFFFFFFFE", "-c1"}, 0, false,
         "\nComparing from: FFFFFFFFFFFFFFFE thru FFFFFFFFFFFFFFFF.\n" + std::string(kThanks)},
        {{"A", "B", "-e8000000000000000", "-c-1"}, 0, false, all + kThanks},
        {{"A", "B", "-b10000000000000000"}, 1, true, "Error for -b value.\n" + usage},
        {{"A", "B", "-e10000000000000000"}, 1, true, "Error for -e value.\n" + usage},
        {{"A", "B", "-c9223372036854775808"}, 1, true, "Error for -c value.\n" + usage},
        {{"A", "B", "-c-9223372036854775809"}, 1, true, "Error for -c value.\n" + usage},
        {{"A", "B", "-bFFFFFFFFFFFFFFFF", "-c1"}, 1, true, "Error for -c value.\n" + usage},  // the bound is 2^64
        {{"A", "B", "-eFFFFFFFFFFFFFFFF", "-c1"}, 1, true, "Error for -c value.\n" + usage},
        {{"A", "B", "-b300"}, 0, false, "\nStarting compare at: 300.\n" + std::string(kThanks)},
        {{"A", "B", "-bxyz"}, 1, true, "Error for -b value.\n" + usage},
        {{"A", "B", "-b0"}, 1, true, "Error for -b value.\n" + usage},
        {{"A", "B", "-b"}, 1, true, "Error for -b value.\n" + usage},
        {{"A", "B", "-e000"}, 1, true, "Error for -e value.\n" + usage},
        {{"A", "B", "-cabc"}, 1, true, "Error for -c value.\n" + usage},
        {{"A", "B", "-c0"}, 1, true, "Error for -c value.\n" + usage},
        {{"A", "B", "-x5"}, 1, true, "Option invalid! Aborting.\n\n" + usage},
        {{"A", "B", "-"}, 1, true, "Option invalid! Aborting.\n\n" + usage},
        {{"A", "B", "100"}, 1, true, usage},
        {{"A", "B", "-bxyz", "-q"}, 1, true, "Option invalid! Aborting.\n\n" + usage},  // rightmost first
        {{"A", "B", "-q", "-bxyz"}, 1, true, "Error for -b value.\n" + usage},
        {{"MISSING", "B"}, 1, false, "Master file MISSING not found.\n"},
        {{"A", "MISSING"}, 1, false, "Check file MISSING not found.\n"},
        {{"A", "DIR"}, 1, false, "Check file DIR not found.\n"},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const auto& a : c.args) what += a + " ";
        SCOPED_TRACE(what);
        std::string expected = c.out;
        // Expected messages hold the words MISSING and DIR where the command prints a path, so the
        // real path is put in before comparing.
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"MISSING", (dir.path / "missing.bin").string()},
                                         {"DIR", dir.path.string()}}) {
            if (auto at = expected.find(key); at != std::string::npos) expected.replace(at, key.size(), value);
        }
        // Without this the count would add up over the runs. A report here adds at most ten: one
        // for the start line, two for the header and seven rows, while a pause needs more than 20.
        tessarin::lineCount = 0;  // no pause in these short reports
        const harness::Run run = RunCommand(Args(c.args));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.exited, c.exited);
        EXPECT_EQ(run.out, expected);
        // The banner comes first, before any check, and is all that goes to standard error.
        EXPECT_EQ(run.log.rfind(std::string("[[") + kBanner + "]]", 0), 0u);
        // Equality also shows that no pause prompt was written and that the option errors went to
        // standard output.
        EXPECT_EQ(run.err, kBanner);
        EXPECT_FALSE(run.bareLineFeed);
    }
}

TEST(TessarinParseHex, Values) {
    // Digits are read up to the first character that is not a hex digit, so 1g2 gives 1. The
    // result 0 also stands for no digits and for a value past 64 bits: sixteen Fs fit, a 1 with
    // sixteen zeros does not, and leading zeros do not count.
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"ca34", 0xCA34},        {"CA99", 0xCA99},  {"FE30A", 0xFE30A}, {"fFfF", 0xFFFF},
        {"123456789", 0x123456789}, {"ffffffff", 0xFFFFFFFF}, {"1g2", 1},  {"7fz", 0x7F},
        {"FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFF}, {"10000000000000000", 0}, {"000000000000000000001", 1},
        {"0", 0},                {"000", 0},        {"", 0},            {"xyz", 0},
        {"g1", 0},               {"-5", 0},         {" 5", 0},          {"12\xC3\xA9", 0x12},
        {"\xC3\xA9", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(tessarin::parseHex(text), value) << text;
}

TEST_F(TessarinOptions, DosStylePathsOpen) {
    // Drive C: is the root of the file system; backslashes separate path parts.
    std::string dosPath = "C:" + master;
    for (char& ch : dosPath)
        if (ch == '/') ch = '\\';
    // Only the master path is in DOS form; the full report checked below shows that it led to the
    // right file.
    const harness::Run run = RunCommand({dosPath, check});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Report(0, 0xFFFF) + kThanks);
}

// Every run closes what it opened: the host runs the command many times in one process.
TEST_F(TessarinOptions, FilesClosedOnEveryPath) {
    // The iterator's own descriptor is counted too, but in both calls alike, so it cancels out.
    auto openDescriptors = [] {
        int n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
        return n;
    };
    const int before = openDescriptors();
    // The entries leave the command at different points: after a full comparison, with one file
    // missing, on a bad option, and on a read error in either file.
    const std::vector<std::vector<std::string>> runs = {
        {"A", "B"}, {"A", "MISSING"}, {"MISSING", "B"}, {"A", "B", "-x"}, {"/proc/self/mem", "B"}, {"A", "/proc/self/mem"},
    };
    // A descriptor left open by one entry each time would show as 40 extra at the end.
    for (int repeat = 0; repeat < 40; ++repeat)
        for (const auto& args : runs) RunCommand(Args(args));
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(TessarinOptions, ReadErrorsAreReported) {
    // Reading /proc/self/mem in its first pages fails (nothing is mapped there): an error that
    // is not the end of the file, said at the place it came.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"/proc/self/mem", "B"}, "Read error in master file /proc/self/mem at 0.\n"},
        {{"A", "/proc/self/mem"}, "Read error in check file /proc/self/mem at 0.\n"},
        {{"/proc/self/mem", "B", "-b200"}, "\nStarting compare at: 200.\nRead error in master file /proc/self/mem at 200.\n"},
        {{"A", "/proc/self/mem", "-b2FF"}, "\nStarting compare at: 2FF.\nRead error in check file /proc/self/mem at 2FF.\n"},
    };
    for (const auto& c : cases) {
        const harness::Run run = RunCommand(Args(c.args));
        EXPECT_EQ(run.status, 1) << c.out;
        EXPECT_FALSE(run.exited) << c.out;
        // The start line is already out when the first read fails, and no closing thanks follows
        // the error.
        EXPECT_EQ(run.out, c.out);
    }
}

// In a host, standard output fails when what receives it does (a redirect file on a full
// disk): the run fails, says so on standard error, and a paged report stops at once.
TEST_F(TessarinOptions, WriteErrorOnStandardOutputFailsTheRun) {
    // Bytes 0 to 99 against 100 zeros: position 0 is equal and the other 99 differ, enough rows
    // for several pauses if the output worked.
    std::string many;
    for (int i = 0; i < 100; ++i) many.push_back(static_cast<char>(i));
    const std::string zeros = dir.Write("zeros", std::string(100, '\0'));
    const std::string counting = dir.Write("counting", many);
    // These runs have different things to print: a short report, only the thanks for equal files,
    // a missing file, the usage text and a report long enough to page.
    const std::vector<std::vector<std::string>> runs = {
        {"A", "B"}, {"A", "A"}, {"A", "MISSING"}, {"A"}, {counting, zeros},
    };
    harness::RunOptions failing;
    failing.stdoutFails = true;
    for (const auto& args : runs) {
        SCOPED_TRACE(args.size() > 1 ? args[1] : "usage");
        const harness::Run run = RunCommand(Args(args), failing);
        EXPECT_EQ(run.status, 1);
        // The whole of standard error is compared, so the message must come exactly once and no
        // pause prompt may appear.
        EXPECT_EQ(run.err, std::string(kBanner) + "Write error on standard output.\n");
        EXPECT_EQ(run.keysRead, 0);
    }
}

}  // namespace
