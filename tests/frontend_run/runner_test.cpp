// The command runner: statuses through return and exit, exit functions and frames, nesting to
// 16, the unfinished last text, redirection and its failures, the clipboard copy and running
// out of memory.
#include <chrono>
#include <new>
#include <thread>

#include "run_fixture.h"
#include "frontend/host/state.h"
#include "frontend/host/runner.h"
#include "frontend/window/pane.h"

namespace {

using namespace runtest;
namespace fs = std::filesystem;

// Counted on entry to Scripted, so a run that leaves through exit or a throw counts too. Tests
// zero it first; 0 afterwards means the command was never entered.
int sCalls = 0;
std::string sRan;

void SayBye() { std::printf("bye\n"); }
// Leaves its mark in sRan and prints nothing, so the mark lasts over several runs whatever happens
// to the stored lines.
void FrontEndOwn() { sRan += "front end's own;"; }

// A command driven by its first argument.
int Scripted(int argc, char** argv) {
    ++sCalls;
    if (argc == 1) return 100 + argc;  // no words: tells argc 1 apart
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "return7") return 7;
    // Relies on exit not coming back: if it did, control would fall through to the final return 0
    // and the 1, -1 and 300 cases would fail.
    if (what == "exit0") rtl::exit(0);
    if (what == "exit1") rtl::exit(1);
    if (what == "exit-1") rtl::exit(-1);
    if (what == "exit300") rtl::exit(300);
    if (what == "atexit") {
        rtl::atexit(SayBye);
        rtl::exit(2);
    }
    if (what == "atexit-return") {
        rtl::atexit(SayBye);
        return 3;
    }
    if (what == "unfinished") {
        // The last text has no newline. The store keeps it as a line of its own, while a redirect
        // file gets just "line\n".
        std::printf("line\nThanks for using it.");
        return 0;
    }
    if (what == "lines-exit") {
        std::printf("one\ntwo\nthree");
        rtl::exit(4);
    }
    if (what == "stderr") {
        std::fprintf(stderr, "err\n");
        std::printf("out\n");
        return 0;
    }
    if (what == "many") {
        for (int i = 0; i < 100; ++i) std::printf("%d\n", i);
        return 0;
    }
    if (what == "clip") {
        std::printf("a\nb");
        return 0;
    }
    if (what == "nomemory") throw std::bad_alloc();
    // Counts the program name too: "argc a b c" gives 5.
    if (what == "argc") return argc;
    return 0;
}

struct StatusCase {
    const char* line;
    int16_t result;
    Lines lines;
};

TEST_F(RunTest, StatusesThroughReturnAndExit) {
    exitCapture().sCommandMain = Scripted;
    const StatusCase cases[] = {
        {"return0", 0, {}},
        {"return7", 7, {}},
        {"exit0", 0, {}},
        {"exit1", 1, {}},
        {"exit-1", -1, {}},
        {"exit300", 300, {}},
        {"atexit", 2, {"bye\n"}},       // the command's exit function runs at its exit
        {"atexit-return", 3, {}},       // and is dropped unrun when main returns
        {"unfinished", 0, {"line\n", "Thanks for using it."}},
        {"lines-exit", 4, {"one\n", "two\n", "three"}},
        {"stderr", 0, {"err\n", "out\n"}},
        {"", 101, {}},                  // argc 1
        {"argc a b c", 5, {}},
    };
    for (const StatusCase& c : cases) {
        sCalls = 0;
        EXPECT_EQ(RunLine(c.line), c.result) << c.line;
        EXPECT_EQ(StoredLines(), c.lines) << c.line;
        EXPECT_EQ(sCalls, 1) << c.line;  // exit never runs main again
        EXPECT_EQ(ExitFrameDepth(), 0) << c.line;
        EXPECT_EQ(rtl::exitHook(), nullptr) << c.line;
        EXPECT_EQ(hostRun().sNameWordSkipped, 0) << c.line;
        EXPECT_EQ(sOutput.busy, 1) << c.line;
    }
}

TEST_F(RunTest, TheRealCommandShowsItsUsageForAnEmptyLine) {
    EXPECT_EQ(RunLine(""), 1);
    EXPECT_NE(StoredText().find("Tessarin"), std::string::npos) << StoredText();
}

TEST_F(RunTest, TheFrontEndsExitFunctionsAreKeptAcrossARun) {
    exitCapture().sCommandMain = Scripted;
    rtl::ExitTable saved = rtl::exitTable();
    rtl::exitTable().top = 0;
    rtl::atexit(FrontEndOwn);
    sRan.clear();
    for (const char* line : {"atexit", "atexit-return", "exit0"}) {
        RunLine(line);
        EXPECT_EQ(rtl::exitTable().top, 1) << line;
        EXPECT_EQ(rtl::exitTable().functions[0], FrontEndOwn) << line;
    }
    EXPECT_EQ(sRan, "");  // never run by a command's exit
    rtl::exitTable() = saved;
}

TEST_F(RunTest, TheUnfinishedLastTextStaysWithItsRun) {
    exitCapture().sCommandMain = Scripted;
    RunLine("unfinished");
    RunLine("stderr");
    EXPECT_EQ(StoredLines(), (Lines{"err\n", "out\n"}));
}

TEST_F(RunTest, ThePaneShowsTheEndOfTheOutput) {
    exitCapture().sCommandMain = Scripted;
    RunLine("many");
    EXPECT_GT(pane().maxTopLine, 0u);
    EXPECT_EQ(pane().topLine, pane().maxTopLine);
    RunLine("return0");
    EXPECT_EQ(pane().topLine, 0u);
}

// Each level runs the next one from inside its command, up to `sNestLimit` levels.
int sDepthSeen = 0;
int sNestLimit = 0;
std::vector<int16_t> sNestResults;
// Keeps its depth in a local, because sDepthSeen has moved on by the time the inner run returns.
// The inner result is pushed after that return, so the deepest level comes first. With a limit of
// 2, level 2 returns 2, which is pushed, and level 1 returns 1 to the test.
int Nesting(int, char**) {
    const int depth = ++sDepthSeen;
    if (depth < sNestLimit) {
        char line[] = "next";
        sNestResults.push_back(RunCommandLine(line));
    }
    // The deepest level allowed leaves by exit, which must land in level 15 and not unwind the
    // outer runs.
    if (depth == 16) rtl::exit(16);
    return depth;
}

TEST_F(RunTest, RunsNestSixteenDeepAndTheSeventeenthIsRefused) {
    exitCapture().sCommandMain = Nesting;
    ConsoleOn console;
    for (int limit : {2, 16, 17, 20}) {
        sDepthSeen = 0;
        sNestLimit = limit;
        sNestResults.clear();
        char line[] = "first";
        const int16_t outer = RunCommandLine(line);
        const int ran = limit < 16 ? limit : 16;
        EXPECT_EQ(sDepthSeen, ran) << limit;
        // Inner results, innermost first: the 17th is refused with 1, the 16th exits with 16,
        // every other level returns its depth.
        std::vector<int16_t> expected;
        if (limit > 16) expected.push_back(1);
        for (int d = ran; d >= 2; --d) expected.push_back(static_cast<int16_t>(d));
        EXPECT_EQ(sNestResults, expected) << limit;
        EXPECT_EQ(outer, 1) << limit;
        EXPECT_EQ(ExitFrameDepth(), 0) << limit;
        EXPECT_EQ(rtl::exitHook(), nullptr) << limit;
    }
}

// Push gives 0 or, when full, 2; pop gives 0 or, when empty, 1. A refused push leaves the hook
// installed, and the last pop removes it.
TEST_F(RunTest, ExitFramesPushAndPop) {
    EXPECT_EQ(PopExitFrame(), 1);
    for (int i = 0; i < MAX_EXIT_FRAMES; ++i) ASSERT_EQ(PushExitFrame(), 0) << i;
    EXPECT_EQ(PushExitFrame(), 2);
    EXPECT_EQ(rtl::exitHook(), ExitHook);
    for (int i = 0; i < MAX_EXIT_FRAMES; ++i) ASSERT_EQ(PopExitFrame(), 0) << i;
    EXPECT_EQ(PopExitFrame(), 1);
    EXPECT_EQ(rtl::exitHook(), nullptr);
}

TEST_F(RunTest, RedirectionKeepsTheFinishedLines) {
    ScratchDrive drive;
    exitCapture().sCommandMain = Scripted;
    const fs::path out = drive.work / "out.txt";
    const struct {
        const char* line;
        int16_t result;
        std::string file;
    } cases[] = {
        {"lines-exit > out.txt", 4, "one\ntwo\n"},
        {"unfinished >> out.txt", 0, "one\ntwo\nline\n"},
        {"stderr >out.txt", 0, "err\nout\n"},
        {"many>>out.txt", 0, ""},  // checked below
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunLine(c.line), c.result) << c.line;
        if (!c.file.empty()) {
            EXPECT_EQ(ReadFile(out), c.file) << c.line;
        }
    }
    const std::string text = ReadFile(out);
    EXPECT_EQ(text.substr(0, 8), "err\nout\n");
    EXPECT_EQ(text.substr(text.size() - 6), "98\n99\n");
    EXPECT_EQ(StoredLines().size(), 100u);  // the redirected output is in the pane too
}

// A command that writes a line, is quiet for longer than the file waits for more, then writes
// a few dozen lines and looks at its redirect file while it still runs.
fs::path sSlowFile;
std::string sSlowFileWhileRunning;
int SlowThenMany(int, char**) {
    std::printf("first\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    for (int i = 0; i < 64; ++i) std::printf("%d\n", i);
    std::fflush(stdout);
    sSlowFileWhileRunning = ReadFile(sSlowFile);
    return 0;
}

// Lines wait for more before they go to the file, but not for long: one watching the file sees
// them while the command still runs, though it never waits for a key.
TEST_F(RunTest, RedirectedLinesReachTheFileSoonWhileTheCommandRuns) {
    ScratchDrive drive;
    sSlowFile = drive.work / "slow.txt";
    exitCapture().sCommandMain = SlowThenMany;
    EXPECT_EQ(RunLine("x > slow.txt"), 0);
    const std::string whole = ReadFile(sSlowFile);
    EXPECT_EQ(whole.substr(0, 6), "first\n");
    EXPECT_EQ(whole.substr(whole.size() - 3), "63\n");
    // A part of it, in whole lines, was there already.
    ASSERT_FALSE(sSlowFileWhileRunning.empty());
    EXPECT_EQ(whole.compare(0, sSlowFileWhileRunning.size(), sSlowFileWhileRunning), 0);
    EXPECT_EQ(sSlowFileWhileRunning.back(), '\n');
}

TEST_F(RunTest, RedirectFailuresAreReported) {
    ScratchDrive drive;
    exitCapture().sCommandMain = Scripted;
    // A file that cannot be opened: said once, and the command still runs.
    EXPECT_EQ(RunLine("stderr > nofolder/out.txt"), 0);
    EXPECT_EQ(StoredLines(), (Lines{"Cannot open redirect file: nofolder/out.txt\n", "err\n", "out\n"}));
    EXPECT_EQ(RunLine("return7 >"), 7);
    EXPECT_EQ(StoredLines(), (Lines{"Cannot open redirect file: \n"}));
    // A file that cannot take the output: said on a line of its own, naming the file, and the
    // run fails.
    EXPECT_EQ(RunLine("many > /dev/full"), 1);
    Lines lines = StoredLines();
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines.back(), "Cannot write redirect file: /dev/full\n");
    EXPECT_EQ(RunLine("unfinished > /dev/full"), 1);
    EXPECT_EQ(StoredLines(), (Lines{"line\n", "Thanks for using it.\n", "Cannot write redirect file: /dev/full\n"}));
    EXPECT_EQ(RunLine("return0 > /dev/full"), 0);  // nothing written, nothing lost
}

std::string ClipboardBytes() {
    std::string bytes;
    if (!OpenClipboard(hostRun().sMainWnd)) return "<no clipboard>";
    const HANDLE block = GetClipboardData(CF_OEMTEXT);
    if (block) {
        const char* p = static_cast<const char*>(GlobalLock(block));
        bytes.assign(p, GlobalSize(block));
        GlobalUnlock(block);
    } else {
        bytes = "<empty>";
    }
    CloseClipboard();
    return bytes;
}

void SetClipboardMarker() {
    OpenClipboard(hostRun().sMainWnd);
    EmptyClipboard();
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 7);
    std::memcpy(GlobalLock(block), "marker", 7);
    GlobalUnlock(block);
    SetClipboardData(CF_OEMTEXT, block);
    CloseClipboard();
}

TEST_F(RunTest, RedirectToClipboardCopiesEveryLine) {
    ScratchDrive drive;
    exitCapture().sCommandMain = Scripted;
    toggles().sRedirectToClipboard = 1;
    const struct {
        const char* line;
        std::string bytes;
    } cases[] = {
        {"clip", std::string("a\r\nb\r\n\0", 7)},
        {"stderr", std::string("err\r\nout\r\n\0", 11)},
        {"lines-exit", std::string("one\r\ntwo\r\nthree\r\n\0", 18)},
        {"return0", std::string("\0", 1)},
        {"cls", "marker" + std::string("\0", 1)},  // built-ins never copy
        {"dir", "marker" + std::string("\0", 1)},
    };
    for (const auto& c : cases) {
        SetClipboardMarker();
        RunLine(c.line);
        EXPECT_EQ(ClipboardBytes(), c.bytes) << c.line;
    }
    // Off, or headless: no copy.
    toggles().sRedirectToClipboard = 0;
    SetClipboardMarker();
    RunLine("clip");
    EXPECT_EQ(ClipboardBytes(), "marker" + std::string("\0", 1));
}

// The comparison's own lines in the window: the shorter file said and 64-bit values, in the
// pane's lines, the redirect file and the clipboard alike.
TEST_F(RunTest, TheComparisonsLinesReachPaneRedirectFileAndClipboard) {
    ScratchDrive drive;
    WriteFile(drive.work / "short.bin", "abc");
    WriteFile(drive.work / "long.bin", "abXdef");
    toggles().sRedirectToClipboard = 1;
    const struct {
        const char* line;
        Lines lines;  // after the banner, before the closing message
    } cases[] = {
        {"short.bin long.bin >r.txt",
         {"\n", "Location   Mstr   Comp     DifH   DifD\n", "       2    63     58       3B     59\n",
          "Master file ends at 3.\n"}},
        {"long.bin short.bin -bFFFFFFFF -c4 >r.txt",
         {"\n", "Comparing from: FFFFFFFF thru 100000003.\n", "Check file ends at 3.\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        tessarin::lineCount = 0;
        SetClipboardMarker();
        EXPECT_EQ(RunLine(c.line), 0);
        Lines finished{"\n", "Tessarin 1.01 (Apr  7 1993) - byte comparison of two files\n"};
        finished.insert(finished.end(), c.lines.begin(), c.lines.end());
        std::string text, crlf;
        for (const std::string& l : finished) {
            text += l;
            crlf += l.substr(0, l.size() - 1) + "\r\n";
        }
        Lines stored = finished;
        stored.push_back("Thanks for using Tessarin.");
        EXPECT_EQ(StoredLines(), stored);
        EXPECT_EQ(ReadFile(drive.work / "r.txt"), text);  // the finished lines
        EXPECT_EQ(ClipboardBytes(), crlf + "Thanks for using Tessarin.\r\n" + std::string("\0", 1));
    }
}

TEST_F(RunTest, RunningOutOfMemory) {
    exitCapture().sCommandMain = Scripted;
    sCalls = 0;
    plat::kernel::FailAllocationAfter(1);  // the line's copy
    EXPECT_EQ(RunLine("return7"), 1);
    plat::kernel::FailAllocationAfter(0);
    EXPECT_EQ(sCalls, 0);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].text, "Out Of Memory.");
    EXPECT_EQ(hostRun().sNameWordSkipped, 0);

    // The command itself runs out: reported, and the front end goes on.
    headless::ClearMessageBoxes();
    EXPECT_EQ(RunLine("nomemory"), 1);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].caption, "RUNTIME ERROR");
    EXPECT_EQ(ExitFrameDepth(), 0);
    EXPECT_EQ(RunLine("return7"), 7);
}

}  // namespace
