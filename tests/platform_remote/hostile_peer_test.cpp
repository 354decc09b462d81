// Peers that lie, stall or flood: an owner keeps serving its windows and its other callers,
// and what a peer made is given back when it goes.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/remote/protocol.h"
#include "platform/remote/records.h"
#include "platform/remote/remote.h"
#include "platform/remote/server.h"
#include "platform/remote/wire.h"
#include "tests/platform_remote/raw_peer.h"
#include "tests/platform_remote/remote_fixture.h"

namespace remotetest {
namespace {

using plat::remote::IoResult;
using plat::remote::Writer;

// Counts by trying each handle value from 0x100 through 0xFFFF with Lookup, so the number covers
// this whole process and not one connection. The tests compare it with a count taken before the
// peer connects.
size_t LiveObjects(plat::gdi::Kind kind) {
    size_t n = 0;
    for (unsigned h = 0x100; h <= 0xFFFF; ++h)
        if (plat::gdi::Lookup(static_cast<HANDLE>(h), kind)) ++n;
    return n;
}

// The height follows from the index and runs from 8 to 27: index 25 gives 8 + 5 = 13. The face
// name and the other fields stay zero. plat::remote::FontOp is written out in full because this
// function has the same short name.
Writer FontOp(uint16_t index) {
    Writer w;
    LOGFONT lf{};
    lf.lfHeight = static_cast<int16_t>(8 + index % 20);
    plat::remote::Put(w, plat::remote::FontOp{index, lf});
    return w;
}

TEST_F(RemoteTest, WhatARecordOrAConnectionTookIsGivenBack) {
    using plat::gdi::Kind;
    const std::string path = plat::remote::SocketPathForTesting();
    // The fixture may hold contexts and fonts of its own, so later checks are made against these
    // counts and not against zero.
    const size_t dcs = LiveObjects(Kind::DC), fonts = LiveObjects(Kind::FONT);
    Writer fill;
    fill.put<uint8_t>(plat::remote::OP_FILL);
    fill.put(pane_);
    fill.put(RECT{0, 0, 10, 10});
    fill.put<uint32_t>(0x0000FF);
    {
        SCOPED_TRACE("a malformed operation after a drawing one, each on a connection of its own");
        // A refused connection has ended, so each round needs a new one. Twenty rounds make a loss
        // of one context per round show as a difference of 20.
        for (int i = 0; i < 20; ++i) {
            const int fd = ConnectTo(path);
            Writer ops = fill;
            // The whole fill goes first and this cut one second, so the batch turns out bad only
            // after a valid drawing operation. That is the case where something already taken has
            // to be given back.
            ops.put<uint8_t>(plat::remote::OP_FILL);
            ops.put(pane_);  // and no rectangle
            ASSERT_TRUE(Send(fd, Batch(ops)));
            EXPECT_TRUE(headless::PumpUntil([&] { return Ended(fd); }, 3000)) << "refused";
            close(fd);
        }
        headless::Pump();
        EXPECT_EQ(LiveObjects(Kind::DC), dcs);
    }
    {
        SCOPED_TRACE("fonts of a connection, freed when it closes");
        const int fd = ConnectTo(path);
        Writer ops;
        // The pointer comes from one temporary Writer and the size from another. Both live until
        // the call returns, and the same index gives the same bytes, so the two agree.
        for (uint16_t i = 0; i < 10; ++i) ops.putBytes(FontOp(i).bytes().data(), FontOp(i).size());
        ASSERT_TRUE(Send(fd, Batch(ops)));
        // The indices 0 to 9 are distinct, so ten definitions must add ten fonts. Seeing them
        // arrive first gives the count after the close its meaning.
        EXPECT_TRUE(headless::PumpUntil([&] { return LiveObjects(Kind::FONT) == fonts + 10; }, 3000));
        close(fd);
        EXPECT_TRUE(headless::PumpUntil([&] { return LiveObjects(Kind::FONT) == fonts; }, 3000));
    }
    {
        SCOPED_TRACE("more fonts than a connection may hold");
        const int fd = ConnectTo(path);
        // Each batch defines a font under a new index and then draws, so the fonts pile up. The
        // connection has to be ended within these 1000 definitions for the check below to pass.
        for (uint16_t i = 0; i < 1000; ++i) {
            Writer ops = FontOp(i);
            ops.putBytes(fill.bytes().data(), fill.size());
            // A failed send ends the loop without failing the test, since being dropped is the
            // expected result. Ended decides below whether that happened.
            if (!Send(fd, Batch(ops))) break;
            headless::Pump();
        }
        EXPECT_TRUE(headless::PumpUntil([&] { return Ended(fd); }, 3000)) << "dropped";
        close(fd);
        EXPECT_TRUE(headless::PumpUntil([&] { return LiveObjects(Kind::FONT) == fonts; }, 3000));
        EXPECT_EQ(LiveObjects(Kind::DC), dcs);
    }
}

// A font definition of a raw peer: face, height and width as given.
Writer FontOp(uint16_t index, const char* face, int16_t height, int16_t width = 0) {
    Writer w;
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    // Copies at most LF_FACESIZE - 1 characters. The terminator of a longer name is the zero left
    // by the initialisation of lf.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    plat::remote::Put(w, plat::remote::FontOp{index, lf});
    return w;
}

// Asks the owner for a font's measurements, which renders every glyph of it.
bool FontInfo(int fd, uint16_t index, TEXTMETRIC* tm) {
    Writer call;
    call.put<uint8_t>(plat::remote::CALL_FONTINFO);
    call.put(index);
    if (!Send(fd, Call(call))) return false;
    std::vector<uint8_t> reply;
    int descriptor;
    // TIMED_OUT means that no record has come yet, so the wait goes on. Anything else ends it, a
    // closed connection included, and the size check then turns away a reply too short to hold the
    // metrics.
    if (!headless::PumpUntil([&] {
            return plat::remote::ReceiveRecord(fd, &reply, &descriptor) != IoResult::TIMED_OUT;
        }, 10000) || reply.size() < 9 + sizeof(TEXTMETRIC))
        return false;
    // The metrics start 9 bytes into the reply, an offset not aligned for the structure, so they
    // are copied out and not read through a cast pointer.
    std::memcpy(tm, reply.data() + 9, sizeof(TEXTMETRIC));
    return true;
}

// A peer's fonts are no larger than the platform draws, their glyphs together stay within the
// glyph cache's bound however many fonts it makes, and they go when its connection closes.
TEST_F(RemoteTest, APeersFontsAreBoundedAndGoWithItsConnection) {
    const size_t fontsBefore = plat::gdi::RealizedFontCount();
    const size_t bytesBefore = plat::gdi::GlyphCacheBytes();
    const int fd = ConnectTo(plat::remote::SocketPathForTesting());
    ASSERT_GE(fd, 0);
    {
        SCOPED_TRACE("out-of-range sizes");
        const struct {
            // Height is tried far out of range in both signs, because a LOGFONT height may be
            // negative, meaning character height instead of cell height. Width is tried with an
            // ordinary height, so that a bound on height alone would not pass.
            const char* face;
            int16_t height, width;
        } cases[] = {{"Courier", 30000, 0}, {"Courier", -30000, 0}, {"Courier", 20, 30000}, {"Terminus", 30000, 0}};
        uint16_t index = 1;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height) + "x" + std::to_string(c.width));
            ASSERT_TRUE(Send(fd, Batch(FontOp(index, c.face, c.height, c.width))));
            TEXTMETRIC tm{};
            // The index goes up only after this question, so the definition and the question name
            // the same font. The four cases use indices 1 to 4.
            ASSERT_TRUE(FontInfo(fd, index++, &tm));
            EXPECT_GT(tm.tmHeight, 0);
            EXPECT_LE(tm.tmHeight, plat::gdi::kLargestFontPixels);
            EXPECT_LE(tm.tmAveCharWidth, plat::gdi::kLargestFontPixels);
            EXPECT_LE(tm.tmMaxCharWidth, 3 * plat::gdi::kLargestFontPixels);
        }
    }
    {
        SCOPED_TRACE("many large fonts, every glyph of each rendered");
        size_t largest = 0;
        for (uint16_t i = 0; i < 96; ++i) {
            // Indices 100 to 195 keep clear of those used above. The heights run from 96 to 191
            // without repeating, so no two requests are alike: i = 5 asks for Courier at 101 under
            // index 105.
            const uint16_t index = static_cast<uint16_t>(100 + i);
            ASSERT_TRUE(Send(fd, Batch(FontOp(index, i % 2 ? "Courier" : "DejaVu Sans", static_cast<int16_t>(96 + i)))));
            TEXTMETRIC tm{};
            ASSERT_TRUE(FontInfo(fd, index, &tm));
            // Sampled after each font, because a peak in the middle would not show in the size at
            // the end.
            largest = std::max(largest, plat::gdi::GlyphCacheBytes());
        }
        std::printf("glyph cache at most %zu bytes (bound %zu)\n", largest, plat::gdi::kGlyphCacheBytes);
        // One font's glyphs at these sizes take about a MB: the cache may pass its bound by that.
        EXPECT_LE(largest, plat::gdi::kGlyphCacheBytes + (4u << 20));
        EXPECT_GT(plat::gdi::RealizedFontCount(), fontsBefore + 90) << "the peer's fonts are there while it is";
    }
    close(fd);
    EXPECT_TRUE(headless::PumpUntil([&] { return plat::gdi::RealizedFontCount() <= fontsBefore; }, 5000))
        << plat::gdi::RealizedFontCount() - fontsBefore << " of the peer's fonts are left";
    EXPECT_LE(plat::gdi::GlyphCacheBytes(), bytesBefore) << "its glyphs are left";
}

// The text of an edit control of this process's, read and set from another process.
TEST_F(RemoteTest, TextMessagesCrossWithTheirTextCopiedAndOtherPointersDoNot) {
    const HWND edit = CreateWindow("EDIT", "edit line", WS_CHILD | WS_VISIBLE, 0, 440, 200, 20, main_, 104, 0, nullptr);
    ASSERT_NE(edit, 0);
    // The peer's SendMessage calls are answered by this process, so the wait for its exit has to
    // pump. A plain wait would leave both sides waiting.
    Peer peer = StartPeer("text", {std::to_string(edit)});
    ASSERT_EQ(PumpUntilExit(peer), 0) << peer.text;
    EXPECT_EQ(peer.values["length"], "9");
    EXPECT_EQ(peer.values["text"], "edit line");
    // The peer offers a buffer of 5 bytes, which holds 4 characters and the terminator. Its bytes
    // 5 and 63 must still have their filler for "untouched" to be 1.
    EXPECT_EQ(peer.values["short"], "4");
    EXPECT_EQ(peer.values["shorttext"], "edit") << "cut to the caller's buffer";
    EXPECT_EQ(peer.values["untouched"], "1") << "nothing written past it";
    EXPECT_EQ(peer.values["set"], "1");
    EXPECT_EQ(peer.values["newlength"], "2");
    EXPECT_EQ(peer.values["minmax"], "0");
    EXPECT_EQ(peer.values["token"], "0");
    char text[16] = {};
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "cd");
    for (const Received& r : Log()) EXPECT_NE(r.msg, WM_FORBIDDEN) << "a pointer token crossed";
}

// A peer's number in lParam never becomes a pointer of this process, even when it names a
// token of this process's that is live.
TEST_F(RemoteTest, APeersNumberIsNeverTakenForAPointer) {
    const HWND edit = CreateWindow("EDIT", "kept", WS_CHILD | WS_VISIBLE, 0, 440, 200, 20, main_, 104, 0, nullptr);
    const int fd = ConnectTo(plat::remote::SocketPathForTesting());
    ASSERT_GE(fd, 0);
    static char stale[32] = "written through";
    const struct {
        const char* name;
        UINT msg;
        WPARAM wParam;
    } cases[] = {{"set", WM_SETTEXT, 0}, {"get", WM_GETTEXT, sizeof stale}, {"create", WM_CREATE, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The token is made in the process that receives it, so it does name real memory there. A
        // refusal therefore can't come from the number merely being unknown.
        const LPARAM token = plat::PointerToParam(stale);
        ASSERT_TRUE(Send(fd, Call(Message(edit, c.msg, c.wParam, token))));
        // The result starts at -1, so the 0 expected below must have come from the answer.
        int32_t found = 0, result = -1;
        ASSERT_TRUE(ReadAnswer(fd, &found, &result));
        EXPECT_EQ(found, 1);
        EXPECT_EQ(result, 0) << "refused";
    }
    // The two texts cover opposite directions: stale unchanged means the get wrote nothing through
    // the token, and "kept" in the edit means the set read nothing through it.
    EXPECT_STREQ(stale, "written through");
    char text[16] = {};
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "kept");
    close(fd);
}

// A block is lent only as a memory file that cannot be cut short.
TEST_F(RemoteTest, OnlyABlockThatCannotShrinkIsMapped) {
    const HGLOBAL own = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 100);
    int ownFd = -1;
    uint32_t size = 0;
    ASSERT_TRUE(plat::kernel::GlobalSharedFd(own, &ownFd, &size));
    // Touching a mapped page that lies beyond the end of a shortened file raises SIGBUS, so
    // whoever holds the file must not be able to cut it while another process has it mapped.
    EXPECT_NE(ftruncate(ownFd, 0), 0) << "this process's own lent blocks cannot shrink";
    EXPECT_TRUE(GlobalReAlloc(own, 20000, GMEM_MOVEABLE)) << "but still grow";
    GlobalFree(own);

    const int fd = ConnectTo(plat::remote::SocketPathForTesting());
    const struct {
        const char* name;
        unsigned flags;
        int seals;
        bool mapped;
    } cases[] = {
        {"not sealed", MFD_CLOEXEC, 0, false},
        {"sealed against growing only", MFD_CLOEXEC | MFD_ALLOW_SEALING, F_SEAL_GROW, false},
        {"sealed against shrinking", MFD_CLOEXEC | MFD_ALLOW_SEALING, F_SEAL_SHRINK | F_SEAL_SEAL, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        const int block = memfd_create("lent", c.flags);
        // The size is set before the seals, because F_SEAL_GROW would refuse the step from 0 to
        // 4096.
        ASSERT_EQ(ftruncate(block, 4096), 0);
        // A memory file made without MFD_ALLOW_SEALING accepts no seals, so the first case skips
        // this call.
        if (c.seals) {
            ASSERT_EQ(fcntl(block, F_ADD_SEALS, c.seals), 0);
        }
        // The low word of lParam goes out as 0 and the file travels beside the record. A handle
        // found in that word on arrival was therefore put there by the receiving side. The message
        // itself is expected in all three cases, with or without a block.
        ASSERT_TRUE(Send(fd, Call(Message(main_, WM_COMMAND, NOTIFY_HANDOFF, MAKELONG(0, 1), 4096)), block));
        // A descriptor passed over a Unix socket carries its own reference to the file, so closing
        // this one does not take the block from the receiver.
        close(block);
        int32_t found = 0, result = -1;
        ASSERT_TRUE(ReadAnswer(fd, &found, &result));
        ASSERT_EQ(Log().size(), 1u);
        EXPECT_EQ(LOWORD(static_cast<DWORD>(Log()[0].lParam)) != 0, c.mapped);
        EXPECT_EQ(Log()[0].block.size(), c.mapped ? 4096u : 0u);
    }
    close(fd);
}

// Clock ticks of CPU time the process has used.
long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or parentheses, so the
    // split starts after the last ')'. From "42 (a b) S 1" the first field read is "S", which is
    // field 3. The process must still exist: with no text to search, substr throws.
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// Takes the number after "VmRSS:", which the kernel gives in kB; stol skips the blanks before it
// and stops at the unit. Returns -1 if the file can't be opened or has no such line.
long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TEST_F(RemoteTest, AnOwnerOutOfDescriptorsDoesNotSpinAndServesAgainLater) {
    Peer peer = StartPeer("serve", {"6"});
    const HWND other = static_cast<HWND>(std::stol(PumpUntilValue(peer, "window")));
    ASSERT_NE(other, 0) << peer.text;
    // The peer prints its socket before its window, so this value has arrived once the wait for
    // "window" is over.
    const std::string path = peer.values["socket"];
    ASSERT_TRUE(IsWindow(other));
    std::vector<int> connections;
    for (int i = 0; i < 120; ++i) {
        const int fd = ConnectTo(path);
        if (fd < 0) break;  // the owner's backlog is full
        connections.push_back(fd);
    }
    std::printf("connections made: %zu\n", connections.size());
    // The peer allowed itself about 6 more descriptors, so over 20 connections leave some that it
    // can't accept. Those keep its listening socket readable, and a loop that simply retried would
    // never rest.
    EXPECT_GT(connections.size(), 20u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long before = CpuTicks(peer.pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const long used = CpuTicks(peer.pid) - before;
    // Linux normally counts 100 ticks a second, so a spinning thread would use about 100 here. The
    // limit is a fifth of that.
    EXPECT_LT(used, 20) << "ticks of CPU time in one second while connections wait";
    for (int fd : connections) close(fd);
    EXPECT_TRUE(headless::PumpUntil([&] { return IsWindow(other) != FALSE; }, 5000)) << "served again";
    // The peer's window procedure answers WM_CLOSE by posting the quit message, which ends its
    // loop with exit code 0.
    SendMessage(other, WM_CLOSE, 0, 0);
    EXPECT_EQ(PumpUntilExit(peer), 0);
}

TEST_F(RemoteTest, ACallerThatDoesNotReadItsRepliesIsDroppedAndOthersAreAnswered) {
    Peer peer = StartPeer("serve");
    const HWND other = static_cast<HWND>(std::stol(PumpUntilValue(peer, "window")));
    ASSERT_NE(other, 0);
    const int fd = ConnectTo(peer.values["socket"]);
    ASSERT_GE(fd, 0);
    Writer isWindow;
    isWindow.put<uint8_t>(plat::remote::CALL_ISWINDOW);
    isWindow.put(other);
    const std::vector<uint8_t> call = Call(isWindow);
    int sent = 0;
    const auto start = std::chrono::steady_clock::now();
    // Ends after 5000 accepted calls, after 3 seconds or when the connection closes. A send that
    // can't go through yet is tried again after a millisecond, as a full queue is expected when
    // nobody reads the replies.
    while (sent < 5000 && MsSince(start) < 3000) {
        const IoResult r = plat::remote::SendRecord(fd, call.data(), call.size(), -1, 0);
        if (r == IoResult::CLOSED) break;  // dropped already
        if (r == IoResult::OK) ++sent;
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("calls sent without reading a reply: %d\n", sent);
    const auto asked = std::chrono::steady_clock::now();
    // This call does not use fd, so its time shows whether an ordinary caller is held up by the
    // replies piling up there.
    EXPECT_TRUE(IsWindow(other));
    EXPECT_LT(MsSince(asked), 1000) << "the owner's thread waited for the caller that does not read";
    EXPECT_TRUE(headless::PumpUntil([&] { return Ended(fd); }, 5000)) << "the caller is dropped";
    close(fd);
    SendMessage(other, WM_CLOSE, 0, 0);
    EXPECT_EQ(PumpUntilExit(peer), 0);
}

TEST_F(RemoteTest, AFloodOfSmallRecordsWaitsInBoundedMemory) {
    Peer peer = StartPeer("serve");
    const HWND other = static_cast<HWND>(std::stol(PumpUntilValue(peer, "window")));
    ASSERT_NE(other, 0);
    const int slow = ConnectTo(peer.values["socket"]);
    const int flood = ConnectTo(peer.values["socket"]);
    ASSERT_GE(slow, 0);
    ASSERT_GE(flood, 0);
    const long rss = ResidentKb(peer.pid);
    // The owner's thread is busy for a while, and meanwhile empty batches pour in.
    ASSERT_TRUE(Send(slow, Call(Message(other, WM_SLEEP, 2000, 0))));
    const std::vector<uint8_t> empty = Batch(Writer());
    long sent = 0;
    const auto start = std::chrono::steady_clock::now();
    while (MsSince(start) < 1500) {
        // A failed send is not an error here: it is retried after a short pause, so the pressure
        // lasts for the whole period.
        if (Send(flood, empty)) ++sent;
        else std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const long grown = ResidentKb(peer.pid) - rss;
    std::printf("records sent while the owner was busy: %ld, its memory grew %ld KB\n", sent, grown);
    EXPECT_LT(grown, 16 * 1024);
    int32_t found = 0, result = 0;
    EXPECT_TRUE(ReadAnswer(slow, &found, &result));
    // The window procedure returns 1 once its sleep is over, and result started at 0, so this
    // shows that the slow call was completed despite the flood.
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(IsWindow(other)) << "still served";
    close(slow);
    close(flood);
    SendMessage(other, WM_CLOSE, 0, 0);
    EXPECT_EQ(PumpUntilExit(peer), 0);
}

}  // namespace
}  // namespace remotetest
