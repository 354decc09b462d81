// The console I/O hook: which record a write reaches, cursor sharing, the active-window and
// process-stdout fallbacks, and pass-through of reads and other handles.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "console_fixture.h"

using namespace consoletest;

namespace {

// Records the start of the buffer in gBase before the write, because the recorder measures a
// piece's offset from it, and returns the hook's own result so that a test can compare it with the
// number of bytes handed in.
int Hook(int handle, const std::string& bytes) {
    gBase = bytes.data();
    return ConsoleIoHook(rtl::DOS_WRITE, handle, const_cast<char*>(bytes.data()),
                         static_cast<unsigned>(bytes.size()));
}

// Points the process's descriptor `fd` at a temporary file for the life of the object.
class CapturedFd {
public:
    // Buffered stdio text is flushed before the switch, since it would otherwise come out later
    // and land in the capture. The original descriptor is kept as a duplicate, because dup2 closes
    // whatever fd referred to.
    explicit CapturedFd(int fd) : fd_(fd) {
        std::fflush(nullptr);
        char name[] = "/tmp/console-fd-XXXXXX";
        file_ = mkstemp(name);
        // The name goes at once; the open descriptor keeps the file alive until the destructor
        // closes it, so nothing is left behind when a test fails.
        unlink(name);
        saved_ = dup(fd);
        dup2(file_, fd);
    }
    ~CapturedFd() { Restore(); close(file_); }
    // Can be called early and again from the destructor: saved_ turns to -1 after the first call,
    // so the second returns at once. Tests call it before checking the contents, which lets a
    // failure message reach the real output.
    void Restore() {
        if (saved_ < 0) return;
        dup2(saved_, fd_);
        close(saved_);
        saved_ = -1;
    }
    std::string Contents() {
        std::string out;
        char buf[256];
        // The redirected descriptor was made by dup2 and shares its file offset with file_, so
        // after a write the offset stands at the end. Without the rewind the read would find
        // nothing.
        lseek(file_, 0, SEEK_SET);
        for (ssize_t n; (n = read(file_, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
        return out;
    }

private:
    int fd_;
    int file_;
    int saved_;
};

class IoHookTest : public ConsoleTest {
protected:
    // Puts both records on the fixture's window, each with its own hook, so a piece's record
    // number tells which record handled the write even though both draw into the same client area.
    void AttachBoth() {
        TextWindowAttach(&sStdoutWindow, wnd);
        TextWindowSetHook(&sStdoutWindow, StdoutHook);
        TextWindowAttach(&sStderrWindow, wnd);
        TextWindowSetHook(&sStderrWindow, StderrHook);
    }
    // Width of one character in the standard output record. Expected x positions are multiples of
    // it, so they don't depend on the font's size.
    int Cell() const { return sStdoutWindow.charWidth; }
};

// The writes alternate between the handles. After "ab" and "cd" both records stand at column 4;
// "ef" and the line end then put both at the start of the second line, and "g" leaves stderr at
// column 1 there.
TEST_F(IoHookTest, StderrAndStdoutShareOneCursorInTheSameWindow) {
    AttachBoth();
    EXPECT_EQ(Hook(1, "ab"), 2);
    EXPECT_EQ(Hook(2, "cd"), 2);
    EXPECT_EQ(sStderrWindow.x, 4 * Cell());
    EXPECT_EQ(sStdoutWindow.x, 4 * Cell());
    EXPECT_EQ(Hook(1, "ef\r\n"), 4);
    EXPECT_EQ(sStderrWindow.y, sStdoutWindow.lineHeight);
    EXPECT_EQ(Hook(2, "g"), 1);
    EXPECT_EQ(sStderrWindow.x, Cell());

    // A line end arrives as its own piece of length 0, so neither CR nor LF shows up in any text.
    // The offsets of -1 are fillers: the loop below compares record, text and kind.
    const std::vector<Piece> expected = {
        {1, "ab", -1, 2, PIECE_TEXT}, {2, "cd", -1, 2, PIECE_TEXT}, {1, "ef", -1, 2, PIECE_TEXT},
        {1, "", -1, 0, PIECE_NEWLINE}, {2, "g", -1, 1, PIECE_TEXT},
    };
    ASSERT_EQ(gPieces.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(gPieces[i].record, expected[i].record) << i;
        EXPECT_EQ(gPieces[i].text, expected[i].text) << i;
        EXPECT_EQ(gPieces[i].kind, expected[i].kind) << i;
    }

    // The pixels are those of the same text written in one request.
    const std::vector<uint32_t> interleaved = Block(wnd, 0, 0, 598, 2 * sStdoutWindow.lineHeight);
    // The reference window has the same size as the fixture's, and its record is local and has no
    // hook. It gets the nine bytes in one request, so equal blocks show that switching records
    // left no gap or overlap.
    HWND ref = MakeWindow(598, 374);
    TextWindow refTw{};
    TextWindowAttach(&refTw, ref);
    TextWindowWrite(&refTw, "abcdef\r\ng", 9);
    EXPECT_EQ(Block(ref, 0, 0, 598, 2 * sStdoutWindow.lineHeight), interleaved);
    TextWindowRelease(&refTw);
    DestroyWindow(ref);
}

// The opposite of the shared case: "d" lands in column 1 of the other window, not in column 4
// after "abc". The cursor is shared because of the common window, not because both are console
// records.
TEST_F(IoHookTest, RecordsInDifferentWindowsKeepTheirOwnCursors) {
    HWND other = MakeWindow(300, 200);
    TextWindowAttach(&sStdoutWindow, wnd);
    TextWindowAttach(&sStderrWindow, other);
    Hook(1, "abc");
    Hook(2, "d");
    EXPECT_EQ(sStdoutWindow.x, 3 * Cell());
    EXPECT_EQ(sStderrWindow.x, sStderrWindow.charWidth);
    EXPECT_TRUE(HasInk(other, 0, 0, 300, 200));
    TextWindowRelease(&sStderrWindow);
    DestroyWindow(other);
}

// With stderr released and stdout still attached, the three bytes pass through the stdout record:
// its hook sees the piece and its cursor moves by three columns.
TEST_F(IoHookTest, StderrGoesToStdoutWhenItsRecordIsReleased) {
    AttachBoth();
    TextWindowRelease(&sStderrWindow);
    EXPECT_EQ(Hook(2, "err"), 3);
    ASSERT_EQ(gPieces.size(), 1u);
    EXPECT_EQ(gPieces[0].record, 1);
    EXPECT_EQ(gPieces[0].text, "err");
    EXPECT_EQ(sStdoutWindow.x, 3 * Cell());
}

// The window is checked for being blank before the writes, so the ink found afterwards must come
// from the fallback. Both handles go through the stdout record here, which is why its x is checked
// for handle 2 as well.
TEST_F(IoHookTest, ReleasedStdoutDrawsIntoTheActiveWindowUncaptured) {
    HWND active = GetActiveWindow();
    ASSERT_NE(active, 0);
    AttachBoth();
    TextWindowRelease(&sStdoutWindow);
    TextWindowRelease(&sStderrWindow);
    ASSERT_FALSE(HasInk(active, 0, 0, 598, 374));

    struct Case {
        int handle;
        const char* text;
        int endColumn;
    };
    // Successive fallback writes continue one another in the same active window.
    const Case cases[] = {{1, "ab", 2}, {2, "cd", 4}, {1, "e\r\n", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Hook(c.handle, c.text), static_cast<int>(std::strlen(c.text)));
        // The record is detached again after each write, yet its position survives: "ab" ends at
        // column 2, "cd" goes on to 4, and the line end in "e\r\n" returns it to 0.
        EXPECT_EQ(sStdoutWindow.hwnd, TEXTWINDOW_DETACHED);
        EXPECT_EQ(sStdoutWindow.x, c.endColumn * sStdoutWindow.charWidth) << c.text;
    }
    EXPECT_TRUE(gPieces.empty());
    EXPECT_TRUE(HasInk(active, 0, 0, 598, sStdoutWindow.lineHeight));
    EXPECT_EQ(sStdoutWindow.savedHwnd, active);
}

// In the first two cases the window still exists and the output goes to the process all the same:
// a record that was never attached doesn't borrow the active window, as a released one does.
TEST_F(IoHookTest, WithoutAnyWindowOutputGoesToTheProcessStdout) {
    struct Case {
        const char* name;
        bool attachThenRelease;
        bool destroyWindows;
        int handle;
    };
    const Case cases[] = {
        {"never attached, stdout", false, false, 1},
        {"never attached, stderr", false, false, 2},
        {"released, no active window", true, true, 1},
        {"released, no active window, stderr", true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRecord(&sStdoutWindow);
        ResetRecord(&sStderrWindow);
        if (c.attachThenRelease) {
            TextWindowAttach(&sStdoutWindow, wnd);
            TextWindowRelease(&sStdoutWindow);
        }
        // The window goes after the attach and release, so the record is a released one with no
        // active window left. Setting wnd to 0 keeps the next case and TearDown from destroying it
        // twice.
        if (c.destroyWindows && wnd) {
            DestroyWindow(wnd);
            wnd = 0;
            headless::Pump();
            ASSERT_EQ(GetActiveWindow(), 0);
        }
        gPieces.clear();
        CapturedFd out(1);
        EXPECT_EQ(Hook(c.handle, "lost?\r\n"), 7);
        out.Restore();
        // All seven bytes arrive with CR and LF intact, for handle 2 too: the fallback writes to
        // descriptor 1 whichever of the two was named.
        EXPECT_EQ(out.Contents(), "lost?\r\n");
        EXPECT_TRUE(gPieces.empty());
    }
}

// Checked with attached records and again with never attached ones, since the two take different
// paths: no piece and no ink on the first, no byte in the process's output on the second.
TEST_F(IoHookTest, ZeroByteWriteDoesNothing) {
    AttachBoth();
    EXPECT_EQ(Hook(1, ""), 0);
    EXPECT_EQ(Hook(2, ""), 0);
    EXPECT_TRUE(gPieces.empty());
    EXPECT_FALSE(HasInk(wnd, 0, 0, 598, 374));
    ResetRecord(&sStdoutWindow);
    ResetRecord(&sStderrWindow);
    CapturedFd out(1);
    EXPECT_EQ(Hook(1, ""), 0);
    out.Restore();
    EXPECT_EQ(out.Contents(), "");
}

TEST_F(IoHookTest, OtherHandlesAndReadsPassThrough) {
    AttachBoth();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // A write to another handle reaches the descriptor unchanged, CR and all.
    char data[] = "to the pipe\r\n";
    EXPECT_EQ(ConsoleIoHook(rtl::DOS_WRITE, pipeFds[1], data, 13), 13);
    char in[32] = {};
    EXPECT_EQ(ConsoleIoHook(rtl::DOS_READ, pipeFds[0], in, sizeof in), 13);
    EXPECT_STREQ(in, "to the pipe\r\n");

    // Reads of handles 0, 1 and 2 are never taken for the console.
    for (int handle : {0, 1, 2}) {
        SCOPED_TRACE(handle);
        // The real descriptor is saved, replaced by the pipe's read end and put back before the
        // expectations. The three bytes are written to the pipe before the read, which would
        // otherwise block on an empty pipe.
        const int saved = dup(handle);
        dup2(pipeFds[0], handle);
        char msg[] = "xyz";
        ASSERT_EQ(write(pipeFds[1], msg, 3), 3);
        char got[8] = {};
        const int n = ConsoleIoHook(rtl::DOS_READ, handle, got, sizeof got);
        dup2(saved, handle);
        close(saved);
        EXPECT_EQ(n, 3);
        EXPECT_STREQ(got, "xyz");
    }
    // A write to handle 0 is not the console's either.
    {
        const int saved = dup(0);
        dup2(pipeFds[1], 0);
        char msg[] = "zero";
        const int n = ConsoleIoHook(rtl::DOS_WRITE, 0, msg, 4);
        dup2(saved, 0);
        close(saved);
        EXPECT_EQ(n, 4);
        char got[8] = {};
        EXPECT_EQ(read(pipeFds[0], got, sizeof got), 4);
        EXPECT_STREQ(got, "zero");
    }
    close(pipeFds[0]);
    close(pipeFds[1]);
    EXPECT_TRUE(gPieces.empty());
    EXPECT_FALSE(HasInk(wnd, 0, 0, 598, 374));
}

TEST_F(IoHookTest, FailedPassThroughSetsTheErrorVariable) {
    // A duplicate that is closed at once gives a descriptor number that is no longer open. Nothing
    // may open a file before the loop, or the number could be handed out again.
    const int closedFd = dup(0);
    close(closedFd);
    char buf[4] = "abc";
    for (int function : {rtl::DOS_READ, rtl::DOS_WRITE}) {
        // Cleared for each function, so a nonzero value must come from this call and not from the
        // read before it.
        rtl::dosError() = 0;
        EXPECT_EQ(ConsoleIoHook(function, closedFd, buf, 3), -1);
        EXPECT_NE(rtl::dosError(), 0);
    }
}

TEST_F(IoHookTest, StandardStreamsReachTheHookThroughTheRunTimeLibrary) {
    AttachBoth();
    rtl::setIoHook(ConsoleIoHook);
    std::printf("out\n");
    // Standard output may hold its text back while standard error does not. The flush before
    // switching streams keeps the lines in the order they were printed.
    std::fflush(stdout);
    std::fprintf(stderr, "err\n");
    std::printf("%d\tx\n", 42);
    std::fflush(stdout);
    // Removed before the checks, so that GoogleTest's own messages don't end up in the test window
    // and in gPieces.
    rtl::setIoHook(nullptr);

    std::vector<std::pair<int, std::string>> got;
    std::string line;
    // Rebuilds lines from pieces: a newline piece closes the line under its record, and a tab
    // piece adds the tab after its text. One buffer serves both records because each line is
    // finished before the other stream writes.
    for (const Piece& p : gPieces) {
        if (p.kind == PIECE_NEWLINE) {
            got.push_back({p.record, line});
            line.clear();
        } else {
            line += p.text + (p.kind == PIECE_TAB ? "\t" : "");
        }
    }
    const std::vector<std::pair<int, std::string>> expected = {{1, "out"}, {2, "err"}, {1, "42\tx"}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(sStdoutWindow.y, 3 * sStdoutWindow.lineHeight);
}

}  // namespace

namespace {

// A standard output hook that reports on standard error while it handles its first piece, as
// the line store does when its memory runs out.
bool sReported = false;
// The flag is set before the nested write, so the report is made once. Newline and empty pieces
// don't trigger it, which places the report right after the first text.
int16_t ReportingStdoutHook(LPCSTR text, WORD length, WORD kind) {
    Record(1, text, length, kind);
    if (!sReported && kind == PIECE_TEXT && length) {
        sReported = true;
        ConsoleIoHook(rtl::DOS_WRITE, 2, const_cast<char*>("!!"), 2);
    }
    return 1;
}

// The report is drawn where the standard output had got to, not over its line.
TEST_F(IoHookTest, ReportOnStderrFromInsideAStdoutWriteContinuesAtTheCursor) {
    AttachBoth();
    // This line is written under the plain hook, so it produces no report and puts the cursor on
    // the second line, where drawing at the origin would show.
    Hook(1, "ab\r\n");
    TextWindowSetHook(&sStdoutWindow, ReportingStdoutHook);
    sReported = false;
    Hook(1, "cd\r\nef");
    const int lh = sStdoutWindow.lineHeight;
    HWND ref = MakeWindow(598, 374);
    TextWindow refTw{};
    TextWindowAttach(&refTw, ref);
    // The expected picture: "!!" follows "cd" on the second line, and the rest of the interrupted
    // request, the line end and "ef", continues after it on the third.
    TextWindowWrite(&refTw, "ab\r\ncd!!\r\nef", 12);
    EXPECT_EQ(Block(wnd, 0, 0, 598, 3 * lh), Block(ref, 0, 0, 598, 3 * lh));
    EXPECT_EQ(sStdoutWindow.y, refTw.y);
    TextWindowRelease(&refTw);
    DestroyWindow(ref);
}

}  // namespace
