// The clipboard over the headless back end's host clipboard.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/headless.h"
#include "platform/internal/bridge.h"
#include "platform/internal/host_text.h"
#include "platform/win16.h"

namespace {

// GMEM_ZEROINIT supplies the terminating NUL: one byte more is allocated than is copied. Without
// terminate the block ends right at the last character. The caller owns the handle until a
// SetClipboardData takes it.
HGLOBAL Block(const std::string& bytes, bool terminate = true) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(bytes.size() + (terminate ? 1 : 0)));
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

std::string Text(HANDLE h) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    std::string text = p ? std::string(p, strnlen(p, GlobalSize(h))) : "<none>";
    GlobalUnlock(h);
    return text;
}

// Each test leaves the clipboard closed and empty, as the next expects it. Blocks given to Put
// belong to the clipboard afterwards: tests still read through the handle but do not free it.
class Clipboard : public ::testing::Test {
protected:
    void TearDown() override {
        // First, so that an allocation failure armed by a test that ended early cannot reach the
        // cleanup.
        plat::kernel::FailAllocationAfter(0);
        // A failed ASSERT may have left the clipboard open, and then the OpenClipboard below would
        // be refused. When it is already closed this merely returns FALSE.
        CloseClipboard();
        if (OpenClipboard(0)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    // Puts one block on the clipboard as a program does.
    void Put(UINT format, HGLOBAL h) {
        // An ASSERT in this helper returns from Put only; the calling test goes on.
        ASSERT_TRUE(OpenClipboard(0));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_EQ(SetClipboardData(format, h), h);
        ASSERT_TRUE(CloseClipboard());
    }
};

// The program's side keeps its bytes, while the host's side gets UTF-8 with LF line ends. Only a
// CR directly before an LF is dropped, so "lone\rcr" keeps its CR.
TEST_F(Clipboard, TextIsKeptAsSetAndOfferedToTheHost) {
    struct Case {
        UINT format;
        std::string bytes;
        std::string hostUtf8;
    } cases[] = {
        {CF_OEMTEXT, "a\r\nb\x01\xC4\xDB\r\n", "a\nb\xE2\x98\xBA\xE2\x94\x80\xE2\x96\x88\n"},
        {CF_TEXT, "caf\xE9\t\x80\r\nx", "caf\xC3\xA9\t\xE2\x82\xAC\nx"},
        {CF_OEMTEXT, "lone\rcr", "lone\rcr"},
        // UTF-8 text goes as it is; a byte that is not valid UTF-8 as its ANSI character.
        {CF_UTF8TEXT, "\xE6\x97\xA5\xF0\x9F\x98\x80\r\nM\xFCnchen\x80", "\xE6\x97\xA5\xF0\x9F\x98\x80\nM\xC3\xBCnchen\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        HGLOBAL h = Block(c.bytes);
        Put(c.format, h);
        EXPECT_EQ(plat::GetHostClipboardText(), c.hostUtf8);
        ASSERT_TRUE(OpenClipboard(0));
        EXPECT_TRUE(IsClipboardFormatAvailable(c.format));
        EXPECT_EQ(GetClipboardData(c.format), h);  // the very block, unchanged
        EXPECT_EQ(Text(h), c.bytes);
        CloseClipboard();
    }
}

// The host's forms of a text, made piece by piece (as a transfer serves them) in pieces of
// every small size, so that a piece ends at every place: inside a character of several bytes,
// between the CR and the LF of a line end.
TEST_F(Clipboard, HostFormsAreTheSameInPiecesOfAnySize) {
    using Set = plat::HostText::Set;
    struct Case {
        Set set;
        std::string bytes, utf8, latin1;
    } cases[] = {
        {Set::OEM, "a\r\nb\x01\xC4\xDB\r\n\xE9\rz", "a\nb\xE2\x98\xBA\xE2\x94\x80\xE2\x96\x88\n\xCE\x98\rz", "a\nb???\n?\rz"},
        {Set::ANSI, "caf\xE9\t\x80\r\nx\x81", "caf\xC3\xA9\t\xE2\x82\xAC\nx?", "caf\xE9\t?\nx?"},
        // Valid UTF-8 as it is; a byte that is not as its ANSI character ("?" for an unassigned one).
        {Set::UTF8, "\xE6\x97\xA5\xF0\x9F\x98\x80\r\nM\xFCnchen\x80\x81\xC3\xA9\xE2\x82",
         "\xE6\x97\xA5\xF0\x9F\x98\x80\nM\xC3\xBCnchen\xE2\x82\xAC?\xC3\xA9\xC3\xA2\xE2\x80\x9A", "??\nM\xFCnchen??\xE9\xE2?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string bytes, utf8, latin1;
        // Five copies put the same sequences at different offsets from the piece ends. For the OEM
        // case that is 60 source bytes, 85 of UTF-8 and 50 of Latin-1. The cut-off E2 82 of the
        // UTF-8 case is followed by E6 between copies and by the end of the text in the last, and
        // is invalid in both places.
        for (int i = 0; i < 5; ++i) bytes += c.bytes, utf8 += c.utf8, latin1 += c.latin1;
        plat::HostText text;
        // The aliasing constructor with an empty owner: text only points into bytes and frees
        // nothing, so bytes must outlive it and stay unchanged.
        text.bytes = std::shared_ptr<const char>(std::shared_ptr<void>(), bytes.data());
        text.length = bytes.size();
        text.set = c.set;
        EXPECT_EQ(plat::HostTextString(text), utf8);
        EXPECT_EQ(plat::HostTextString(text, plat::HostForm::Latin1), latin1);
        EXPECT_EQ(plat::HostTextSize(text, plat::HostForm::UTF8), utf8.size());
        EXPECT_EQ(plat::HostTextSize(text, plat::HostForm::Latin1), latin1.size());
        EXPECT_TRUE(plat::HostTextEquals(text, utf8));
        // One character too many or too few must both count as different; a comparison that
        // stopped at the shorter length would pass the check above.
        EXPECT_FALSE(plat::HostTextEquals(text, utf8 + "x"));
        EXPECT_FALSE(plat::HostTextEquals(text, utf8.substr(0, utf8.size() - 1)));
        for (plat::HostForm form : {plat::HostForm::UTF8, plat::HostForm::Latin1}) {
            const std::string& whole = form == plat::HostForm::UTF8 ? utf8 : latin1;
            for (size_t room = plat::kHostPieceMinimum; room <= 12; ++room) {
                std::string joined, piece(room, '\0');
                // from counts source bytes, not bytes written, and carries the position from one
                // call to the next; each room starts again at 0.
                size_t from = 0, n;
                while ((n = plat::HostTextPiece(text, form, &from, piece.data(), room)) > 0) {
                    // An ASSERT, since a larger n would mean a write past the end of piece.
                    ASSERT_LE(n, room);
                    joined.append(piece, 0, n);
                }
                // A return of 0 has to mean that the source is used up, not that the next
                // character found no room.
                EXPECT_EQ(from, bytes.size());
                EXPECT_EQ(joined, whole) << "pieces of " << room;
            }
        }
    }
}

TEST_F(Clipboard, OtherTextFormatIsAConvertedCopy) {
    HGLOBAL h = Block("b\x01\xC4\x8E");
    Put(CF_OEMTEXT, h);
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    HANDLE ansi = GetClipboardData(CF_TEXT);
    ASSERT_NE(ansi, 0);
    EXPECT_NE(ansi, h);
    // OEM C4 is a box line, which ANSI lacks, so it becomes "-"; OEM 8E is Ä, which is C4 in ANSI.
    // The control byte 01 stays as it is.
    EXPECT_EQ(Text(ansi), "b\x01-\xC4");
    EXPECT_EQ(GetClipboardData(CF_OEMTEXT), h);
    CloseClipboard();
}

TEST_F(Clipboard, Utf8TextConvertsToAndFromTheByteSets) {
    HGLOBAL h = Block("\xC3\xA4\xE6\x97\xA5\xE2\x94\x80");  // ä 日 ─
    Put(CF_UTF8TEXT, h);
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(Text(GetClipboardData(CF_TEXT)), "\xE4?-");
    EXPECT_EQ(Text(GetClipboardData(CF_OEMTEXT)), "\x84?\xC4");
    EXPECT_EQ(GetClipboardData(CF_UTF8TEXT), h);
    CloseClipboard();
    Put(CF_OEMTEXT, Block("\x84\xC4"));
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_EQ(Text(GetClipboardData(CF_UTF8TEXT)), "\xC3\xA4\xE2\x94\x80");
    CloseClipboard();
    headless::SetHostClipboard("\xE6\x97\xA5\n\xF0\x9F\x98\x80");
    ASSERT_TRUE(OpenClipboard(0));
    // Text from the host gets CR LF line ends even when it is read as UTF-8; the characters
    // themselves are unchanged.
    EXPECT_EQ(Text(GetClipboardData(CF_UTF8TEXT)), "\xE6\x97\xA5\r\n\xF0\x9F\x98\x80");
    CloseClipboard();
}

TEST_F(Clipboard, EmptyFreesTheOldBlocks) {
    HGLOBAL first = Block("one");
    Put(CF_OEMTEXT, first);
    // Allocated while first is still live, so it cannot be given the same handle; otherwise the
    // size check on first below would prove nothing.
    HGLOBAL second = Block("two");
    Put(CF_OEMTEXT, second);
    EXPECT_EQ(GlobalSize(first), 0u);  // freed
    EXPECT_EQ(Text(second), "two");
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(GlobalSize(second), 0u);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_OEMTEXT));
    // Emptying withdraws the text offered to the host too, not just the program's blocks.
    EXPECT_EQ(plat::GetHostClipboardText(), "");
}

TEST_F(Clipboard, AnotherProgramsTextIsReadBack) {
    HGLOBAL ours = Block("ours");
    Put(CF_OEMTEXT, ours);
    headless::SetHostClipboard("x\ny \xC3\xA9 \xE2\x98\xBA \xE4\xB8\xAD\r\nz");  // é ☺ 中
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(0));
    HANDLE ansi = GetClipboardData(CF_TEXT);
    HANDLE oem = GetClipboardData(CF_OEMTEXT);
    // The lone LF gains a CR, while the CR LF already there is not doubled. ☺ has no ANSI
    // character and becomes "?", but in OEM it is the byte 01.
    EXPECT_EQ(Text(ansi), "x\r\ny \xE9 ? ?\r\nz");
    EXPECT_EQ(Text(oem), "x\r\ny \x82 \x01 ?\r\nz");
    EXPECT_EQ(GlobalSize(ours), 0u);  // ours was replaced
    EXPECT_EQ(GetClipboardData(CF_TEXT), ansi);  // asked again: the same block
    CloseClipboard();
}

TEST_F(Clipboard, MisuseAndFailures) {
    // The refused calls below do not take the block, so the same handle can still be set once the
    // clipboard is open.
    HGLOBAL h = Block("abc", false);  // no terminating NUL: the block's end stops the text
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), 0);  // not open
    EXPECT_EQ(GetClipboardData(CF_TEXT), 0);
    EXPECT_FALSE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(0));
    // A second open is refused even to the program that holds the clipboard, and leaves the first
    // one in force.
    EXPECT_FALSE(OpenClipboard(0));
    EmptyClipboard();
    EXPECT_EQ(SetClipboardData(CF_TEXT, 0), 0);
    EXPECT_EQ(SetClipboardData(CF_TEXT, 0xFFF0), 0);  // not a live block
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), h);
    CloseClipboard();
    EXPECT_EQ(plat::GetHostClipboardText(), "abc");

    // No memory for the converted copy: no block, and the clipboard is unharmed.
    ASSERT_TRUE(OpenClipboard(0));
    // Armed with 1, the conversion in the next call gets no memory; 0 disarms it again.
    plat::kernel::FailAllocationAfter(1);
    EXPECT_EQ(GetClipboardData(CF_OEMTEXT), 0);
    plat::kernel::FailAllocationAfter(0);
    // The failure is not remembered: the same request now makes the copy, from the original block
    // that is still in place.
    EXPECT_EQ(Text(GetClipboardData(CF_OEMTEXT)), "abc");
    EXPECT_EQ(GetClipboardData(CF_TEXT), h);
    CloseClipboard();
}

}  // namespace
