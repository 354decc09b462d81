// `>` and `>>` to a file that fills part way (a file-size limit stands for the full disk, so
// the test needs no mount): the failure is said while the run goes on, the file holds only
// whole lines (for `>>` everything it had before the run too), and the run ends in the pane.
#include <algorithm>
#include <csignal>
#include <sys/resource.h>

#include "run_fixture.h"

namespace {

using namespace runtest;

constexpr int kRows = 20000;

// Ten-byte rows, each at a stop point as the comparison's report lines are.
int Rows(int, char**) {
    for (int i = 0; i < kRows; ++i) {
        std::printf("row %05d\n", i);
        rtl::stackCheck();
    }
    return 0;
}

// The test process's files may grow to `bytes` while it lives; a write past that fails (its
// signal ignored) as one on a full disk does.
struct FileSizeLimit {
    struct rlimit old {};
    void (*oldHandler)(int);
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = old;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
};

TEST_F(RunTest, ARedirectFileThatFillsKeepsItsWholeLinesAndTheRunGoesOn) {
    ScratchDrive drive;
    exitCapture().sCommandMain = Rows;
    struct Case {
        const char* line;
        std::string before;
    };
    const Case cases[] = {{"go >out.txt", "a line that was there\n"}, {"go >>out.txt", "a line that was there\n"}};
    for (const Case& c : cases) {
        WriteFile(drive.work / "out.txt", c.before);
        const bool append = std::string(c.line).find(">>") != std::string::npos;
        std::string expected = append ? c.before : "";
        // Room for many rows and part of one more: the limit falls inside a row.
        const std::size_t room = expected.size() + 100003;
        int16_t status;
        {
            const FileSizeLimit limit(room);
            status = RunLine(c.line);
        }
        EXPECT_EQ(status, 1) << c.line;
        const std::string file = ReadFile(drive.work / "out.txt");
        for (int i = 0; expected.size() + 10 <= room && i < kRows; ++i) {
            char row[16];
            std::snprintf(row, sizeof row, "row %05d\n", i);
            expected += row;
        }
        EXPECT_EQ(file.size(), expected.size()) << c.line;
        EXPECT_TRUE(file == expected) << c.line;  // whole lines, the earlier content first
        // Said once, while the run went on: more rows came after it, to the last.
        const Lines stored = StoredLines();
        const std::string said = "Cannot write redirect file: out.txt\n";
        ASSERT_EQ(std::count(stored.begin(), stored.end(), said), 1) << c.line;
        const auto at = std::find(stored.begin(), stored.end(), said) - stored.begin();
        // The rows the file took, then at most a buffer's worth (64 KiB) whose write failed.
        const long rowsKept = static_cast<long>(expected.size() - (append ? c.before.size() : 0)) / 10;
        EXPECT_LT(at, rowsKept + 1 + 65536 / 10 + 1) << c.line;
        EXPECT_LT(at, static_cast<long>(stored.size()) - 1000) << c.line;
        EXPECT_EQ(stored.back(), "row 19999\n") << c.line;
    }
}

}  // namespace
