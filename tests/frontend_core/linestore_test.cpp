// The output line store: capture, the busy guard, redirection, re-printing, scrolling, the
// clipboard copy and running out of memory.
#include "core_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "frontend/host/state.h"
#include "frontend/host/redirect_file.h"
#include "frontend/window/pane.h"

namespace {

using namespace coretest;
using Lines = std::vector<std::string>;

struct Piece {
    std::string text;
    WORD kind;
};
constexpr WORD T = PIECE_TEXT;
constexpr WORD NL = PIECE_NEWLINE;
constexpr WORD TAB = PIECE_TAB;

void Feed(const std::vector<Piece>& pieces) {
    for (const Piece& p : pieces)
        ASSERT_EQ(CaptureOutput(p.text.data(), static_cast<WORD>(p.text.size()), p.kind), 1) << p.text;
}

// Stores the lines "0\n" .. "<n-1>\n".
void StoreNumberedLines(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        const std::string text = std::to_string(i);
        CaptureOutput(text.data(), static_cast<WORD>(text.size()), T);
        CaptureOutput("", 0, NL);
    }
}

struct CaptureCase {
    const char* name;
    std::vector<Piece> pieces;
    Lines lines;
    WORD lineEnded;
};

TEST_F(CoreTest, CaptureJoinsPiecesIntoLines) {
    const CaptureCase cases[] = {
        {"pieces joined", {{"ab", T}, {"c", T}, {"", NL}}, {"abc\n"}, 1},
        {"tab stays in the line", {{"a", TAB}, {"b", T}}, {"a\tb"}, 0},
        {"tab then more", {{"a", TAB}, {"", TAB}, {"b", T}, {"", NL}, {"c", T}}, {"a\t\tb\n", "c"}, 0},
        {"two line feeds", {{"x", T}, {"", NL}, {"", NL}}, {"x\n", "\n"}, 1},
        {"line feed first", {{"", NL}, {"y", T}}, {"\n", "y"}, 0},
        {"empty text piece starts a line", {{"", T}}, {""}, 0},
        {"text before a carriage return", {{"ab", T}, {"", T}, {"cd", T}}, {"abcd"}, 0},
    };
    for (const CaptureCase& c : cases) {
        coretest::ResetStore();
        Feed(c.pieces);
        EXPECT_EQ(StoredLines(), c.lines) << c.name;
        EXPECT_EQ(sOutput.lineEnded, c.lineEnded) << c.name;
        EXPECT_LE(sOutput.count, sOutput.capacity) << c.name;
    }
}

TEST_F(CoreTest, NothingIsStoredWhileBusy) {
    sOutput.busy = 1;
    EXPECT_EQ(CaptureOutput("a", 1, T), 0);
    EXPECT_EQ(CaptureOutput("", 0, NL), 0);
    EXPECT_EQ(sOutput.count, 0u);
    char* line = LocalCopy("x\n");
    EXPECT_FALSE(sOutput.AddLine(line, 2));
    LocalFree(line);
    sOutput.busy = 0;
    EXPECT_EQ(CaptureOutput("b", 1, T), 1);
    EXPECT_EQ(StoredLines(), Lines{"b"});
}

// Lines lie in a few chunks whatever their number; Clear gives back all but one empty first
// chunk and index page, and the store is as good as new after it.
TEST_F(CoreTest, LinesLieInFewChunksAndClearGivesThemBack) {
    StoreNumberedLines(200000);
    EXPECT_LE(sOutput.count, sOutput.capacity);
    EXPECT_LE(sOutput.chunkCount, 6u);
    EXPECT_EQ(sOutput.lines.pageCount, 4u);
    EXPECT_STREQ(sOutput.lines[199999], "199999\n");
    sOutput.lineEnded = 1;
    sOutput.Clear();
    EXPECT_EQ(sOutput.count, 0u);
    EXPECT_EQ(sOutput.lineEnded, 1);  // left as it was
    EXPECT_EQ(sOutput.TotalLength(), 0u);
    EXPECT_LE(sOutput.chunkCount, 1u);
    EXPECT_EQ(sOutput.lines.pageCount, 1u);
    // The next command's first lines need no memory of their own.
    const unsigned long before = plat::kernel::AllocationCount();
    StoreNumberedLines(100);
    EXPECT_EQ(plat::kernel::AllocationCount(), before);
    EXPECT_STREQ(sOutput.lines[0], "0\n");
    EXPECT_STREQ(sOutput.lines[99], "99\n");
}

TEST_F(CoreTest, OutputPastSixtyFiveThousandLinesIsKeptWhole) {
    constexpr uint32_t kLines = 70000;
    StoreNumberedLines(kLines);
    ASSERT_EQ(sOutput.count, kLines);
    EXPECT_STREQ(sOutput.lines[65535], "65535\n");
    EXPECT_STREQ(sOutput.lines[kLines - 1], "69999\n");
    uint64_t expected = 0;
    for (uint32_t i = 0; i < kLines; ++i) expected += std::to_string(i).size() + 2;
    EXPECT_EQ(sOutput.TotalLength(), expected);
}

// A line is kept whole however long it grows, piece by piece past the end of its chunk (it
// moves, and the lines before it stay where they are) or past the first chunk's size in one
// piece; a long line compares by size and content, so that a failure does not print it.
TEST_F(CoreTest, LinesOfAnyLengthAreKeptWhole) {
    const std::string big(60000, 'a');
    Feed({{"first", NL}, {big, T}, {"b", T}, {"", TAB}, {big, T}, {"", NL}, {"c", T}});
    const std::string second = big + "b\t" + big + "\n";
    ASSERT_EQ(sOutput.count, 3u);
    EXPECT_STREQ(sOutput.lines[0], "first\n");
    EXPECT_EQ(std::strlen(sOutput.lines[1]), second.size());
    EXPECT_TRUE(second == sOutput.lines[1]);
    EXPECT_STREQ(sOutput.lines[2], "c");
    EXPECT_EQ(sOutput.TotalLength(), 7 + second.size() + 1 + 2);

    // A line that has its chunk to itself grows with it, to several times the first chunk.
    Feed({{"", NL}});
    std::string huge;
    for (int i = 0; i < 20; ++i) {
        const std::string piece(65535, static_cast<char>('A' + i));
        Feed({{piece, T}});
        huge += piece;
    }
    Feed({{"", NL}, {"after", T}});
    ASSERT_EQ(sOutput.count, 5u);
    EXPECT_TRUE("c\n" == std::string(sOutput.lines[2]));
    EXPECT_TRUE(second == sOutput.lines[1]);
    EXPECT_TRUE(huge + "\n" == sOutput.lines[3]);
    EXPECT_STREQ(sOutput.lines[4], "after");
    EXPECT_EQ(sOutput.TotalLength(), 7 + second.size() + 1 + 3 + huge.size() + 2 + 6);
    sOutput.Clear();  // long lines are freed like any other
    EXPECT_EQ(sOutput.count, 0u);
}

TEST_F(CoreTest, TotalLengthCountsEveryLinePlusOne) {
    EXPECT_EQ(sOutput.TotalLength(), 0u);
    Feed({{"ab", T}, {"", NL}, {"c", T}});
    EXPECT_EQ(sOutput.TotalLength(), 6u);
}

// ---- Redirection ---------------------------------------------------------------------------

struct RedirectCase {
    const char* name;
    WORD mode;
    std::string before;  // file content before the run
    std::vector<Piece> pieces;
    std::string after;
};

TEST_F(CoreTest, RedirectEchoesEachFinishedLineOnce) {
    const RedirectCase cases[] = {
        {"write replaces", REDIRECT_WRITE, "old\n", {{"a", T}, {"b", T}, {"", NL}, {"c", T}}, "ab\n"},
        {"append keeps", REDIRECT_APPEND, "old\n", {{"x", TAB}, {"y", T}, {"", NL}}, "old\nx\ty\n"},
        {"more arrows append", 3, "old\n", {{"z", T}, {"", NL}}, "old\nz\n"},
        {"empty lines", REDIRECT_WRITE, "", {{"", NL}, {"", NL}}, "\n\n"},
        {"unfinished last line left out", REDIRECT_WRITE, "", {{"p", T}, {"", NL}, {"q", T}}, "p\n"},
    };
    ScratchDir dir;
    for (const RedirectCase& c : cases) {
        coretest::ResetStore();
        const std::string path = dir.File("out.txt", c.before);
        redirect().redirectMode = c.mode;
        redirect().redirectName = LocalCopy(path);
        OpenRedirect();
        ASSERT_NE(redirect().redirectFile, nullptr) << c.name;
        Feed(c.pieces);
        CloseRedirect();
        EXPECT_EQ(redirect().redirectFile, nullptr);
        EXPECT_EQ(ReadFile(path), c.after) << c.name;
    }
    // The store still holds the unfinished line the file does not.
    EXPECT_EQ(StoredLines(), (Lines{"p\n", "q"}));
}

TEST_F(CoreTest, RedirectFileThatCannotBeOpenedIsDroppedSilently) {
    ScratchDir dir;
    const std::string names[] = {dir.path.string() + "/missing/out.txt", dir.Dir("folder"), ""};
    for (const std::string& name : names) {
        coretest::ResetStore();
        redirect().redirectMode = REDIRECT_WRITE;
        redirect().redirectName = LocalCopy(name);
        OpenRedirect();
        EXPECT_EQ(redirect().redirectMode, REDIRECT_NONE) << name;
        EXPECT_EQ(redirect().redirectFile, nullptr) << name;
        Feed({{"still captured", T}, {"", NL}});
        EXPECT_EQ(StoredLines(), Lines{"still captured\n"});
        CloseRedirect();
    }
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

TEST_F(CoreTest, ClearClosesAndForgetsTheRedirection) {
    ScratchDir dir;
    const std::string path = dir.File("out.txt");
    redirect().redirectMode = REDIRECT_WRITE;
    redirect().redirectName = LocalCopy(path);
    OpenRedirect();
    Feed({{"kept", T}, {"", NL}});
    ForgetRedirect();  // a file left open is closed, so nothing written is lost
    EXPECT_EQ(redirect().redirectMode, REDIRECT_NONE);
    EXPECT_EQ(redirect().redirectName, nullptr);
    EXPECT_EQ(redirect().redirectFile, nullptr);
    EXPECT_EQ(ReadFile(path), "kept\n");
    OpenRedirect();  // nothing to open
    EXPECT_EQ(redirect().redirectFile, nullptr);
}

// ---- Re-printing -----------------------------------------------------------------------------

struct RangeCase {
    uint32_t from, too;
    std::string printed;
};

TEST_F(CoreTest, PrintRangeClampsToTheStoredLines) {
    StoreNumberedLines(7);
    const RangeCase cases[] = {
        {5, 9, "2\n3\n4\n5\n6\n"},  // moved down, length kept
        {0, 9, "0\n1\n2\n3\n4\n5\n6\n"},
        {3, 2, ""},  // inside the store: nothing
        {2, 4, "2\n3\n4\n"},
        {6, 6, "6\n"},
        {7, 7, "6\n"},
        {0, 0, "0\n"},
        {0, UINT32_MAX, "0\n1\n2\n3\n4\n5\n6\n"},
    };
    for (const RangeCase& c : cases) {
        OutputCapture out(/*feedStore=*/true);
        sOutput.PrintRange(c.from, c.too);
        EXPECT_EQ(out.Stop(), c.printed) << c.from << ".." << c.too;
        EXPECT_EQ(sOutput.busy, 0);
    }
    // Re-printing went back through standard output without being stored again.
    EXPECT_EQ(sOutput.count, 7u);
}

// The pane prints at most the first bytes of a line that can show: a long line is cut there,
// keeping its line feed.
TEST_F(CoreTest, PrintRangeAndPrintLineCutALineAtTheBoundKeepingItsLineFeed) {
    Feed({{"abcdef", T}, {"", NL}, {"ab", T}, {"", NL}, {"", NL}});
    struct Case {
        uint64_t most;
        std::string printed;
    };
    const Case cases[] = {
        {3, "abc\nab\n\n"},
        {2, "ab\nab\n\n"},
        {0, "\n\n\n"},
        {6, "abcdef\nab\n\n"},  // a line feed does not count against the bound
        {UINT64_MAX, "abcdef\nab\n\n"},
    };
    for (const Case& c : cases) {
        OutputCapture out(/*feedStore=*/true);
        sOutput.PrintRange(0, 2, c.most);
        EXPECT_EQ(out.Stop(), c.printed) << c.most;
        OutputCapture one(/*feedStore=*/true);
        sOutput.PrintLine(0, c.most);
        EXPECT_EQ(one.Stop(), c.printed.substr(0, c.printed.find('\n') + 1)) << c.most;
    }
    EXPECT_EQ(sOutput.count, 3u);
}

TEST_F(CoreTest, PrintLineAndEmptyStore) {
    {
        OutputCapture out(/*feedStore=*/true);
        sOutput.PrintRange(0, 5);
        sOutput.PrintLine(0);
        EXPECT_EQ(out.Stop(), "");
    }
    Feed({{"a", T}, {"", NL}, {"b", T}});
    OutputCapture out(/*feedStore=*/true);
    sOutput.PrintLine(1);
    sOutput.PrintLine(0);
    sOutput.PrintLine(2);
    EXPECT_EQ(out.Stop(), "ba\n");
    EXPECT_EQ(sOutput.count, 2u);
    EXPECT_EQ(sOutput.busy, 0);
}

TEST(LineStoreDeathTest, ImpossibleRangeFailsTheCheck) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    coretest::ResetStore();
    StoreNumberedLines(7);
    EXPECT_EXIT(sOutput.PrintRange(9, 8), ::testing::ExitedWithCode(1), "Warning: Memory may be corrupted");
    coretest::ResetStore();
}

// ---- Scroll position --------------------------------------------------------------------

LRESULT PaneProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(wnd, msg, wParam, lParam); }

HWND MakePane() {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = PaneProc;
        wc.lpszClassName = "CoreTestPaneClass";
        registered = RegisterClass(&wc) != 0;
    }
    return CreateWindow("CoreTestPaneClass", "pane", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 200, 100, 0, 0, 0,
                        nullptr);
}

// A pane whose text window draws standard output and hands it to CaptureOutput; 0 when no
// pane was made.
HWND MakeCapturingPane() {
    const HWND pane = MakePane();
    if (pane) {
        TextWindowAttach(&sStdoutWindow, pane);
        TextWindowSetHook(&sStdoutWindow, CaptureOutput);
    }
    return pane;
}

// Puts the process's own streams back and ends the pane.
void EndCapturingPane(HWND pane) {
    rtl::setIoHook(nullptr);
    TextWindowRelease(&sStdoutWindow);
    DestroyWindow(pane);
}

struct TopLineCase {
    uint32_t maxTopLine;
    LONG span;
    uint32_t position;
    uint32_t topLine;  // afterwards; the value before is 7
    int thumb;
};

TEST_F(CoreTest, SetTopLineMovesTheThumb) {
    const HWND paneWindow = MakePane();
    ASSERT_NE(paneWindow, 0);
    SetScrollRange(paneWindow, SB_VERT, 0, 32767, FALSE);
    pane().paneWnd = paneWindow;
    const TopLineCase cases[] = {
        {50, 100, 25, 25, 50},
        {50, 100, 50, 50, 100},
        {3, 100, 1, 1, 33},  // truncated
        {0, 100, 40, 7, 0},  // all lines fit: topLine unchanged, thumb at 0
        // A product past 32 bits still gives the right thumb.
        {200000, 32767, 200000, 200000, 32767},
        {200000, 32767, 100000, 100000, 16383},
        // Either side of where position x span first passes 2^32 (131077 x 32767): a 32-bit
        // product would give 0 for the second.
        {131077, 32767, 131076, 131076, 32766},
        {131077, 32767, 131077, 131077, 32767},
    };
    for (const TopLineCase& c : cases) {
        pane().topLine = 7;
        pane().maxTopLine = c.maxTopLine;
        pane().scrollSpan = c.span;
        SetScrollPos(paneWindow, SB_VERT, 999, FALSE);
        SetTopLine(c.position);
        EXPECT_EQ(pane().topLine, c.topLine) << c.maxTopLine << "/" << c.position;
        EXPECT_EQ(GetScrollPos(paneWindow, SB_VERT), c.thumb) << c.maxTopLine << "/" << c.position;
    }
    DestroyWindow(paneWindow);
}

// ---- Clipboard ---------------------------------------------------------------------------

struct CrlfCase {
    std::string source;
    WORD length;
    std::string written;
};

TEST(CopyLineCRLF, EndsEveryCopyWithCarriageReturnLineFeed) {
    const CrlfCase cases[] = {
        {"ab\n", 0, "ab\r\n"},
        {"c", 0, "c\r\n"},
        {"\n", 0, "\r\n"},
        {"", 0, "\r\n"},
        {"abc\n", 2, "ab\r\n"},
        {"abc\n", 4, "abc\r\n"},
        {"a\tb", 0, "a\tb\r\n"},
    };
    for (const CrlfCase& c : cases) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        char* end = LineStore::CopyLineCRLF(c.length, c.source.c_str(), buffer);
        EXPECT_EQ(std::string(buffer, end), c.written) << c.source;
        EXPECT_EQ(*end, '#');  // nothing written behind
    }
}

TEST_F(CoreTest, SetClipboardTextOffersOemText) {
    const char offered[] = "a\r\nb\r\n";
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof offered);
    ASSERT_NE(block, 0);
    std::memcpy(GlobalLock(block), offered, sizeof offered);
    GlobalUnlock(block);
    EXPECT_TRUE(LineStore::SetClipboardText(block));

    ASSERT_TRUE(OpenClipboard(0));
    const HANDLE data = GetClipboardData(CF_OEMTEXT);
    ASSERT_NE(data, 0);
    const char* text = static_cast<const char*>(GlobalLock(data));
    EXPECT_EQ(std::string(text, GlobalSize(data)).c_str(), std::string("a\r\nb\r\n"));
    GlobalUnlock(data);
    EmptyClipboard();  // the clipboard frees the block
    CloseClipboard();
}

TEST(ClipboardDeathTest, HeadlessModeFailsTheGuard) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            hostRun().VORKFrontEndVersion = 300;
            LineStore::SetClipboardText(GlobalAlloc(GMEM_MOVEABLE, 1));
        },
        ::testing::ExitedWithCode(1), "Warning: Memory may be corrupted");
}

// ---- Blocks made from the store ------------------------------------------------------------

struct BlockCase {
    const char* name;
    std::vector<Piece> pieces;
    LineEnding ending;
    std::string bytes;  // the whole block
};

TEST_F(CoreTest, BlocksHoldTheLinesEndedAsAsked) {
    using namespace std::string_literals;
    const BlockCase cases[] = {
        {"clipboard: CR LF and a NUL", {{"a", NL}, {"b", T}}, LINES_CRLF, "a\r\nb\r\n\0"s},
        {"clipboard: empty lines", {{"", NL}, {"", NL}}, LINES_CRLF, "\r\n\r\n\0"s},
        // A zero byte in a line would end the text (or, first in a line, the hand-off's list)
        // early: it goes as the blank the pane shows.
        {"clipboard: a zero byte as a blank", {{"a\0b"s, NL}, {"\0"s, T}}, LINES_CRLF, "a b\r\n \r\n\0"s},
        {"hand-off: a zero byte as a blank", {{"\0"s, NL}, {"c\0"s, T}}, LINES_ZERO_SEPARATED,
         " \n\0c \0\0\0\0"s},
        {"clipboard: nothing stored", {}, LINES_CRLF, "\0"s},
        {"hand-off: as stored, zeros to the end", {{"AB", NL}, {"C", T}}, LINES_ZERO_SEPARATED,
         "AB\n\0C\0\0\0\0"s},
        {"hand-off: nothing stored", {}, LINES_ZERO_SEPARATED, "\0"s},
    };
    for (const BlockCase& c : cases) {
        coretest::ResetStore();
        Feed(c.pieces);
        BlockFailure failure = BLOCK_NO_MEMORY;
        uint64_t size = 0;
        HGLOBAL block = MakeLinesBlock(c.ending, GMEM_MOVEABLE | GMEM_DDESHARE, &failure, &size);
        ASSERT_NE(block, 0) << c.name;
        EXPECT_EQ(failure, BLOCK_MADE) << c.name;
        EXPECT_EQ(size, c.bytes.size()) << c.name;
        ASSERT_EQ(GlobalSize(block), c.bytes.size()) << c.name;
        EXPECT_EQ(GlobalFlags(block) & 0xFF, 0u) << c.name;  // unlocked
        const char* data = static_cast<const char*>(GlobalLock(block));
        EXPECT_EQ(std::string(data, c.bytes.size()), c.bytes) << c.name;
        GlobalUnlock(block);
        GlobalFree(block);
    }
    // Without memory there is no block, and the store is as it was.
    plat::kernel::FailAllocationAfter(1);
    BlockFailure failure = BLOCK_MADE;
    uint64_t size = 0;
    EXPECT_EQ(MakeLinesBlock(LINES_CRLF, GMEM_MOVEABLE, &failure, &size), 0);
    EXPECT_EQ(failure, BLOCK_NO_MEMORY);
    EXPECT_EQ(size, 1u);
}

// ---- Earlier runs kept -----------------------------------------------------------------------

// A run begun after others keeps their lines, starts with its heading on a line of its own
// (an unfinished last line is ended first, and no piece of the new run joins it), and its
// blocks and length hold only its own lines.
TEST_F(CoreTest, AKeptRunFollowsItsHeadingAndItsBlocksHoldOnlyItsLines) {
    Feed({{"one", NL}, {"open", T}});
    sOutput.busy = 1;  // as between runs
    sOutput.BeginRun("Enter Command: two");
    sOutput.busy = 0;
    EXPECT_EQ(sOutput.runStart, 3u);
    Feed({{"x", NL}, {"y", T}});
    EXPECT_EQ(StoredLines(), (Lines{"one\n", "open\n", "Enter Command: two\n", "x\n", "y"}));
    EXPECT_EQ(sOutput.TotalLength(), 5u + 6 + 20 + 3 + 2);
    EXPECT_EQ(sOutput.RunLength(), 5u);

    BlockFailure failure;
    uint64_t size;
    HGLOBAL block = MakeLinesBlock(LINES_ZERO_SEPARATED, GMEM_MOVEABLE, &failure, &size);
    ASSERT_NE(block, 0);
    const std::string expected("x\n\0y\0\0\0\0", 8);  // (2 + 1) + (1 + 1) + 2 + 1
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(block)), GlobalSize(block)), expected);
    GlobalUnlock(block);
    GlobalFree(block);

    sOutput.Clear();  // a run without the toggle starts from nothing again
    EXPECT_EQ(sOutput.runStart, 0u);
    Feed({{"z", T}});
    EXPECT_EQ(StoredLines(), Lines{"z"});
}

// With the limit reached, each new line lets the oldest earlier line go (chunks and index
// pages go with their last line); the running command's lines are never dropped.
TEST_F(CoreTest, EarlierLinesGoFirstPastTheLimit) {
    constexpr uint32_t kLimit = 70000;  // past one index page
    sOutput.keptLines = kLimit;
    StoreNumberedLines(kLimit - 10);
    sOutput.BeginRun("run 2");
    EXPECT_FALSE(sOutput.earlierDropped);
    StoreNumberedLines(kLimit - 100);
    EXPECT_TRUE(sOutput.earlierDropped);
    ASSERT_EQ(sOutput.count, kLimit);
    EXPECT_EQ(sOutput.runStart, 100u);
    EXPECT_STREQ(sOutput.lines[0], (std::to_string(kLimit - 109) + "\n").c_str());
    EXPECT_STREQ(sOutput.lines[99], "run 2\n");
    EXPECT_STREQ(sOutput.lines[100], "0\n");
    EXPECT_EQ(sOutput.lines.pageCount, 2u);
    uint64_t total = 0;
    for (uint32_t i = 0; i < sOutput.count; ++i) total += std::strlen(sOutput.lines[i]) + 1;
    EXPECT_EQ(sOutput.TotalLength(), total);

    // Once only the run's lines are left, it grows past the limit.
    StoreNumberedLines(200);
    EXPECT_EQ(sOutput.runStart, 0u);
    EXPECT_EQ(sOutput.count, kLimit - 100 + 200);
    EXPECT_STREQ(sOutput.lines[0], "0\n");
    EXPECT_EQ(sOutput.RunLength(), sOutput.TotalLength());
    EXPECT_EQ(sOutput.lines.pageCount, 2u);
}

// What frees or moves the store's memory waits for the threads that read it (a search's
// helpers): Clear, a line dropped for the limit, a chunk that grows.
TEST_F(CoreTest, FreeingWaitsForTheStoresReaders) {
    const std::vector<std::pair<const char*, void (*)()>> cases = {
        {"clear", [] { sOutput.Clear(); }},
        {"drop", [] {
             sOutput.keptLines = 3;
             sOutput.BeginRun("run");
             StoreNumberedLines(1);
         }},
        {"a line growing in its own chunk", [] {
             const std::string piece(60000, 'x');
             for (int i = 0; i < 10; ++i) CaptureOutput(piece.data(), static_cast<WORD>(piece.size()), T);
         }},
    };
    for (const auto& [name, change] : cases) {
        coretest::ResetStore();
        StoreNumberedLines(5);
        std::atomic<bool> reading{false}, released{false};
        std::thread reader([&] {
            StoreReader hold(sOutput);
            reading = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            released = true;
        });
        while (!reading) std::this_thread::yield();
        change();
        EXPECT_TRUE(released) << name;
        reader.join();
    }
}

// Defined with the out-of-memory tests below.
void FillLastChunk();

// Whole lines handed over at once store what their pieces store: after an unfinished line
// (joined), past the kept-lines limit (earlier lines go), across a full chunk, and into the
// redirect file; nothing while busy.
TEST_F(CoreTest, WholeLinesAtOnceStoreWhatTheirPiecesStore) {
    struct Case {
        const char* name;
        void (*before)();
    };
    const Case cases[] = {
        {"empty store", [] {}},
        {"after an unfinished line", [] { Feed({{"a", T}, {"b", T}}); }},
        {"after a TAB", [] { Feed({{"x", TAB}}); }},
        {"past the kept lines", [] {
             sOutput.keptLines = 50;
             StoreNumberedLines(45);
             sOutput.BeginRun("run 2");
         }},
        {"across a full chunk", [] { FillLastChunk(); }},
        {"while busy", [] { sOutput.busy = 1; }},
    };
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += "line " + std::to_string(i) + std::string(i % 7, '\0') + "\r\n";
    ScratchDir dir;
    for (const Case& c : cases) {
        Lines stored[2];
        std::string files[2];
        uint64_t totals[2] = {};
        for (const bool atOnce : {false, true}) {
            coretest::ResetStore();
            const std::string path = dir.File("out.txt", "");
            redirect().redirectMode = REDIRECT_WRITE;
            redirect().redirectName = LocalCopy(path);
            OpenRedirect();
            c.before();
            if (atOnce) CaptureLines(lines.data(), static_cast<WORD>(lines.size()));
            else OutputCapture::Pieces(lines.data(), static_cast<unsigned>(lines.size()));
            sOutput.busy = 0;
            CloseRedirect();
            stored[atOnce] = StoredLines();
            totals[atOnce] = sOutput.TotalLength();
            files[atOnce] = ReadFile(path);
        }
        EXPECT_TRUE(stored[0] == stored[1]) << c.name;
        EXPECT_EQ(totals[0], totals[1]) << c.name;
        EXPECT_EQ(files[0], files[1]) << c.name;
    }
}

// ---- Out of memory -------------------------------------------------------------------------

// Makes the last chunk full, so that the next new line needs a chunk of its own.
void FillLastChunk() {
    if (sOutput.chunkCount == 0) CaptureOutput("", 0, NL);
    const TextChunk& last = sOutput.chunks[sOutput.chunkCount - 1];
    uint32_t left = last.size - last.used;
    while (left > 2) {
        const uint32_t piece = left - 2 > 60000 ? 60000 : left - 2;
        const std::string text(piece, 'f');
        CaptureOutput(text.data(), static_cast<WORD>(text.size()), T);
        CaptureOutput("", 0, NL);
        left = last.size - last.used;
    }
}

// Fails the allocations of one capture from the n-th on, for n = 1, 2, ... until the capture
// succeeds; every failure must leave the store as it was.
void CaptureUnderFailures(const Piece& piece, const char* name) {
    const Lines before = StoredLines();
    const uint64_t total = sOutput.TotalLength();
    unsigned n = 1;
    for (;; ++n) {
        ASSERT_LT(n, 20u) << name;
        const WORD lineEnded = sOutput.lineEnded;
        plat::kernel::FailAllocationAfter(n, true);
        const int16_t result = CaptureOutput(piece.text.data(), static_cast<WORD>(piece.text.size()), piece.kind);
        plat::kernel::FailAllocationAfter(0);
        if (result == 1) break;
        EXPECT_TRUE(StoredLines() == before) << name << " n=" << n;
        EXPECT_EQ(sOutput.TotalLength(), total) << name << " n=" << n;
        EXPECT_EQ(sOutput.lineEnded, lineEnded) << name << " n=" << n;
    }
    EXPECT_GT(n, 1u) << name << ": the capture needed no memory";
}

TEST_F(CoreTest, OutOfMemoryDropsThePieceAndKeepsTheStore) {
    // A new line that needs a new chunk.
    StoreNumberedLines(3);
    FillLastChunk();
    CaptureUnderFailures({"new", T}, "new chunk");
    // A new line that needs a new index page.
    coretest::ResetStore();
    StoreNumberedLines(LINESTORE_INDEX_PAGE);
    CaptureUnderFailures({"new", NL}, "new index page");
    // The last line growing past its chunk's end, where other lines lie before it: it moves.
    FillLastChunk();
    Feed({{"x", T}});
    FillLastChunk();
    CaptureUnderFailures({std::string(5000, 'm'), T}, "moving line");
    // A line that has its chunk to itself: the chunk grows.
    Feed({{"", NL}, {std::string(65535, 'g'), T}});
    for (int i = 0; i < 4; ++i) Feed({{std::string(65535, 'h'), T}});
    const TextChunk& own = sOutput.chunks[sOutput.chunkCount - 1];
    FillLastChunk();
    const std::string tail(own.size - own.used, 't');
    CaptureUnderFailures({tail.substr(0, 60000), T}, "growing chunk");
    // The store is still usable afterwards, and nothing was shown in a box.
    Feed({{"", NL}, {"next", T}});
    EXPECT_EQ(StoredLines().back(), "next");
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

// Dropped output is said once on standard error, and again after the next Clear.
TEST_F(CoreTest, DroppedOutputIsReportedOnceOnStandardError) {
    FillLastChunk();
    OutputCapture out;
    plat::kernel::FailAllocationAfter(1, true);
    EXPECT_EQ(CaptureOutput("a", 1, T), 0);
    EXPECT_EQ(CaptureOutput("", 0, NL), 0);
    sOutput.Clear();
    FillLastChunk();  // needs no memory: the first chunk stays
    EXPECT_EQ(CaptureOutput("b", 1, T), 0);
    plat::kernel::FailAllocationAfter(0);
    EXPECT_EQ(CaptureOutput("c", 1, T), 1);
    const std::string printed = out.Stop();
    EXPECT_EQ(printed, std::string(LINESTORE_DROPPED) + LINESTORE_DROPPED);
    EXPECT_EQ(StoredLines().back(), "c");
}

}  // namespace

namespace {

// Through the real console layer: printf on hooked standard output, drawn into a text window
// whose output hook is CaptureOutput.
TEST_F(CoreTest, PrintfThroughTheConsoleLayerIsStoredAsLines) {
    const HWND pane = MakeCapturingPane();
    ASSERT_NE(pane, 0);
    rtl::setIoHook(ConsoleIoHook);
    std::printf("ab\tc\n\nd");
    std::fflush(stdout);
    ++sOutput.busy;
    std::printf("not stored\n");
    std::fflush(stdout);
    --sOutput.busy;
    std::printf("e\n");
    std::fflush(stdout);
    EndCapturingPane(pane);
    EXPECT_EQ(StoredLines(), (Lines{"ab\tc\n", "\n", "de\n"}));
}

// A line longer than the console layer hands over in one piece reaches the store and the
// redirect file whole.
TEST_F(CoreTest, PrintfOfALongLineIsStoredAndRedirectedWhole) {
    ScratchDir dir;
    const std::string file = dir.path.string() + "/out.txt";
    const HWND pane = MakeCapturingPane();
    ASSERT_NE(pane, 0);
    redirect().redirectMode = REDIRECT_WRITE;
    redirect().redirectName = LocalCopy(file);
    OpenRedirect();
    ASSERT_NE(redirect().redirectFile, nullptr);
    rtl::setIoHook(ConsoleIoHook);
    std::string text(70000, 'x');
    text[0] = 'A';
    text[65534] = 'B';
    text[65535] = 'C';
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    rtl::setIoHook(nullptr);
    CloseRedirect();
    TextWindowRelease(&sStdoutWindow);
    DestroyWindow(pane);
    ASSERT_EQ(sOutput.count, 1u);
    EXPECT_EQ(std::strlen(sOutput.lines[0]), text.size() + 1);
    EXPECT_TRUE(text + "\n" == sOutput.lines[0]);
    const std::string written = ReadFile(file);
    EXPECT_EQ(written.size(), text.size() + 1);
    EXPECT_TRUE(written == text + "\n");
}

}  // namespace

namespace {

// Out of memory on the write path: the command's printf goes on through the console layer
// while the store cannot grow, the store keeps what it had, and it takes lines again once
// there is memory. Nothing throws through the C library's stream functions.
TEST_F(CoreTest, PrintfWhileMemoryRunsOutDropsOutputAndGoesOn) {
    const HWND pane = MakeCapturingPane();
    ASSERT_NE(pane, 0);
    rtl::setIoHook(ConsoleIoHook);
    const std::string text(100, 'r');
    // A first chunk as the last Clear leaves it.
    sOutput.AddLine("x\n", 2);
    sOutput.Clear();
    plat::kernel::FailAllocationAfter(1, true);
    for (int i = 0; i < 5000; ++i) std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    const uint32_t kept = sOutput.count;
    plat::kernel::FailAllocationAfter(0);
    std::printf("after\n");
    std::fflush(stdout);
    EndCapturingPane(pane);
    // The first chunk took what fits in it, the report that output was dropped once among
    // it; the rest was dropped. A dropped line feed leaves its line open, and the next text
    // joins it.
    ASSERT_GT(kept, 1u);
    EXPECT_LT(kept, 5000u);
    ASSERT_GE(sOutput.count, kept);
    EXPECT_LE(sOutput.count, kept + 1);
    int reports = 0;
    for (uint32_t i = 0; i + 1 < kept; ++i) {
        const std::string line = sOutput.lines[i];
        if (line == LINESTORE_DROPPED) {
            ++reports;
            continue;
        }
        const std::size_t r = line.find_first_not_of('r');
        EXPECT_TRUE(r == std::string::npos || (r == line.size() - 1 && line[r] == '\n')) << i << ": " << line;
    }
    EXPECT_EQ(reports, 1);
    std::string end = sOutput.lines[kept - 1];
    if (sOutput.count > kept) end += sOutput.lines[kept];
    ASSERT_GE(end.size(), 6u);
    EXPECT_EQ(end.substr(end.size() - 6), "after\n");
}

}  // namespace

namespace {

// A write hook that runs out of memory fails the write; the stream reports the error and the
// program goes on.
int ThrowingHook(int, int, void*, unsigned) { throw std::bad_alloc(); }

TEST(WritePath, AHookThatRunsOutOfMemoryFailsTheWrite) {
    rtl::setIoHook(ThrowingHook);
    std::printf("lost\n");
    std::fflush(stdout);
    const bool failed = std::ferror(stdout) != 0;
    std::clearerr(stdout);
    rtl::setIoHook(nullptr);
    EXPECT_TRUE(failed);
}

}  // namespace
