// Zero bytes in the output: a line keeps every byte after one, its length counts them, and the
// re-print and the redirect file give them back.
#include "core_fixture.h"
#include "frontend/host/redirect_file.h"

namespace {

using namespace coretest;

std::string Line(uint32_t i) { return std::string(sOutput.lines[i], sOutput.LineLength(i)); }

// Pieces as the console layer makes them from "a\0b\tc\0\r\n\0\r\nd\0".
void FeedZeroBytes() {
    using namespace std::string_literals;
    const std::string pieces[] = {"a\0b"s, "c\0"s, ""s, "\0"s, "d\0"s};
    CaptureOutput(pieces[0].data(), 3, PIECE_TAB);
    CaptureOutput(pieces[1].data(), 2, PIECE_TEXT);
    CaptureOutput("", 0, PIECE_NEWLINE);
    CaptureOutput(pieces[3].data(), 1, PIECE_TEXT);
    CaptureOutput("", 0, PIECE_NEWLINE);
    CaptureOutput(pieces[4].data(), 2, PIECE_TEXT);
}

TEST_F(CoreTest, ZeroBytesStayInTheirLinesWithTheRestOfTheText) {
    using namespace std::string_literals;
    ScratchDir dir;
    const std::string path = dir.File("out.txt", "");
    redirect().redirectMode = REDIRECT_WRITE;
    redirect().redirectName = LocalCopy(path);
    OpenRedirect();
    FeedZeroBytes();
    CloseRedirect();

    ASSERT_EQ(sOutput.count, 3u);
    EXPECT_EQ(Line(0), "a\0b\tc\0\n"s);
    EXPECT_EQ(Line(1), "\0\n"s);
    EXPECT_EQ(Line(2), "d\0"s);
    EXPECT_EQ(sOutput.TotalLength(), 8u + 3u + 3u);
    EXPECT_EQ(ReadFile(path), "a\0b\tc\0\n\0\n"s);

    OutputCapture out;
    sOutput.PrintRange(0, 2);
    EXPECT_EQ(out.Stop(), "a\0b\tc\0\n\0\nd\0"s);
}

TEST_F(CoreTest, ALineWithAZeroByteGrowsPastTheFirstChunkWhole) {
    using namespace std::string_literals;
    const std::string head = "x\0"s + std::string(LINESTORE_FIRST_CHUNK, 'y');
    CaptureOutput(head.data(), static_cast<WORD>(0xFFFF), PIECE_TEXT);
    CaptureOutput(head.data() + 0xFFFF, static_cast<WORD>(head.size() - 0xFFFF), PIECE_TEXT);
    CaptureOutput("", 0, PIECE_NEWLINE);
    ASSERT_EQ(sOutput.count, 1u);
    EXPECT_EQ(Line(0), head + "\n");
}

// A line with a zero byte that grows past its chunk's end behind another line moves whole; an
// earlier line with zero bytes that makes way takes its whole length out of the totals.
TEST_F(CoreTest, ZeroBytesKeepTheirLengthWhenALineMovesAndWhenEarlierLinesGo) {
    using namespace std::string_literals;
    const std::string piece = "\0"s + std::string(60000, 'z');
    CaptureOutput("first", 5, PIECE_NEWLINE);
    CaptureOutput(piece.data(), static_cast<WORD>(piece.size()), PIECE_TEXT);
    CaptureOutput(piece.data(), static_cast<WORD>(piece.size()), PIECE_NEWLINE);
    ASSERT_EQ(sOutput.count, 2u);
    EXPECT_EQ(Line(1), piece + piece + "\n");
    EXPECT_EQ(sOutput.TotalLength(), 7 + 2 * piece.size() + 2);

    sOutput.keptLines = 3;
    sOutput.BeginRun("run 2");
    CaptureOutput("\0x", 2, PIECE_NEWLINE);
    CaptureOutput("y", 1, PIECE_NEWLINE);
    ASSERT_EQ(sOutput.count, 3u);
    EXPECT_EQ(Line(0), "run 2\n");
    EXPECT_EQ(Line(1), "\0x\n"s);
    EXPECT_EQ(sOutput.TotalLength(), 7u + 4u + 3u);
    EXPECT_EQ(sOutput.RunLength(), 4u + 3u);
}

}  // namespace
