// Global and local memory: flags, lock counts, ZEROINIT, and the allocation-failure switch on
// every allocation path.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/kernel_internal.h"
#include "platform/win16.h"

namespace {

// These tests drive the local and global allocators through their Win16 calls and through a switch
// in plat::kernel that makes a chosen coming allocation fail. The switch belongs to the whole
// process, so the fixture turns it off after each test, even one that stopped early. Local blocks
// are tracked by pointer and global ones by handle, which changes what a reallocation hands back.
// The leak test stands outside the fixture and works in child processes, because its result is an
// exit status.
class Memory : public ::testing::Test {
protected:
    void TearDown() override { plat::kernel::FailAllocationAfter(0); }
};

TEST_F(Memory, SwitchReachesEveryAllocationPath) {
    // Blocks to reallocate, made while the switch is off.
    void* local = LocalAlloc(LMEM_FIXED, 10);
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, 10);
    std::vector<void*> locals;
    std::vector<HGLOBAL> globals;
    struct Path {
        const char* name;
        std::function<bool()> attempt;  // true when the allocation succeeded
    };
    const Path paths[] = {
        {"LocalAlloc", [&] {
             void* p = LocalAlloc(LMEM_FIXED, 10);
             if (p) locals.push_back(p);
             return p != nullptr;
         }},
        {"LocalReAlloc", [&] {
             // Asking for the current size plus 10 keeps this a growing request: 20 bytes here,
             // once the failed first attempt has left the block at 10. After a failure the old
             // pointer is still the one to free.
             void* p = LocalReAlloc(local, LocalSize(local) + 10, LMEM_MOVEABLE);
             if (p) local = p;
             return p != nullptr;
         }},
        {"GlobalAlloc", [&] {
             HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 10);
             if (h) globals.push_back(h);
             return h != 0;
         }},
        {"GlobalReAlloc", [&] { return GlobalReAlloc(global, GlobalSize(global) + 10, GMEM_MOVEABLE) != 0; }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        // Arming inside the loop restarts the count for each path. With 1, the very next
        // allocation fails, so a path that bypassed the switch would succeed on its first attempt
        // and be named by the trace.
        plat::kernel::FailAllocationAfter(1);
        EXPECT_FALSE(path.attempt());
        EXPECT_TRUE(path.attempt());  // only the chosen one fails
    }
    for (void* p : locals) LocalFree(p);
    for (HGLOBAL h : globals) GlobalFree(h);
    LocalFree(local);
    GlobalFree(global);
}

TEST_F(Memory, SwitchCountsAndSticks) {
    // Earlier tests have already raised the counter, so only the difference means anything.
    const unsigned long before = plat::kernel::AllocationCount();
    plat::kernel::FailAllocationAfter(3);
    void* a = LocalAlloc(LMEM_FIXED, 4);
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 4);
    void* c = LocalAlloc(LMEM_FIXED, 4);  // the third: fails
    void* d = LocalAlloc(LMEM_FIXED, 4);  // not sticky: works again
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, 0);
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(d, nullptr);
    // The failed third request is counted too: four attempts, three blocks.
    EXPECT_EQ(plat::kernel::AllocationCount() - before, 4u);

    // In sticky mode the first request succeeds, and the second and all later ones fail until the
    // switch is set to 0.
    plat::kernel::FailAllocationAfter(2, true);
    void* e = LocalAlloc(LMEM_FIXED, 4);
    EXPECT_NE(e, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(LocalAlloc(LMEM_FIXED, 4), nullptr);
        EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 4), 0);
    }
    plat::kernel::FailAllocationAfter(0);
    void* f = LocalAlloc(LMEM_FIXED, 4);
    EXPECT_NE(f, nullptr);
    // Local blocks still held at exit would fail the whole program, so each successful one is
    // freed here.
    for (void* p : {a, d, e, f}) EXPECT_EQ(LocalFree(p), nullptr);
    EXPECT_EQ(GlobalFree(b), 0);
}

TEST_F(Memory, ZeroInitCoversTheGrownPart) {
    void* p = LocalAlloc(LMEM_ZEROINIT, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(LocalSize(p), 64);
    std::vector<char> zeros(4096, 0);
    EXPECT_EQ(std::memcmp(p, zeros.data(), 64), 0);
    // A pattern other than zero tells kept bytes from cleared ones. Byte 63 is the last old byte
    // and byte 64 the first new one.
    std::memset(p, 0xAA, 64);
    p = LocalReAlloc(p, 4096, LMEM_MOVEABLE | LMEM_ZEROINIT);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(LocalSize(p), 4096);
    EXPECT_EQ(static_cast<unsigned char*>(p)[63], 0xAA);
    EXPECT_EQ(std::memcmp(static_cast<char*>(p) + 64, zeros.data(), 4096 - 64), 0);
    LocalFree(p);

    HGLOBAL h = GlobalAlloc(GHND, 64);
    char* g = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(g, zeros.data(), 64), 0);
    std::memset(g, 0x55, 64);
    GlobalUnlock(h);
    // The handle survives the reallocation but the address may not, so the block is locked again
    // to get a fresh pointer.
    ASSERT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    g = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(GlobalSize(h), 4096u);
    EXPECT_EQ(g[63], 0x55);
    EXPECT_EQ(std::memcmp(g + 64, zeros.data(), 4096 - 64), 0);
    GlobalUnlock(h);
    GlobalFree(h);
}

// The peak of resident memory of this process, in bytes.
long long PeakResident() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1) break;
    std::fclose(f);
    return kb * 1024;
}

// A large block (a line of gigabytes grows in one) grows by moving its pages, not by copying
// them: the peak of resident memory grows by what is written, not by another copy. Shrunk and
// grown again with GMEM_ZEROINIT, the grown part is zero, the last page's tail included.
// In a process of its own, whose peak no earlier test has raised.
TEST(MemoryDeathTest, ALargeBlockGrowsWithoutACopyOfItself) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr DWORD kMiB = 1u << 20;
            HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 128 * kMiB);
            if (!h) std::_Exit(2);
            char* g = static_cast<char*>(GlobalLock(h));
            std::memset(g, 'a', 128 * kMiB);
            GlobalUnlock(h);
            const long long before = PeakResident();
            if (GlobalReAlloc(h, 256 * kMiB, GMEM_MOVEABLE | GMEM_ZEROINIT) != h) std::_Exit(3);
            g = static_cast<char*>(GlobalLock(h));
            if (g[0] != 'a' || g[128 * kMiB - 1] != 'a' || g[128 * kMiB] != 0 || g[256 * kMiB - 1] != 0) std::_Exit(4);
            if (PeakResident() - before > 32ll * kMiB) std::_Exit(5);  // a copy would add 128 MiB
            GlobalUnlock(h);
            const DWORD shrunk = 100 * kMiB + 3;
            if (GlobalReAlloc(h, shrunk, GMEM_MOVEABLE) != h) std::_Exit(6);
            if (GlobalReAlloc(h, 200 * kMiB, GMEM_MOVEABLE | GMEM_ZEROINIT) != h) std::_Exit(7);
            g = static_cast<char*>(GlobalLock(h));
            if (g[shrunk - 1] != 'a') std::_Exit(8);
            for (DWORD i = shrunk; i < shrunk + 8192; ++i)
                if (g[i] != 0) std::_Exit(9);
            GlobalUnlock(h);
            GlobalFree(h);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Shared bytes of a block (what the clipboard's host offer reads on another thread) stay as
// they were when the block is resized, written after the resize or freed; the block keeps its
// own bytes through the resize. For heap, shared-memory and mapped (64 MiB or more) blocks.
TEST_F(Memory, SharedBytesOutliveTheBlock) {
    constexpr DWORD kMapped = 64u << 20;
    struct Case {
        const char* name;
        UINT flags;
        DWORD size, grown;
    } cases[] = {
        {"heap", GMEM_MOVEABLE, 64, 100000},
        {"shared memory", GMEM_MOVEABLE | GMEM_DDESHARE, 64, 100000},
        {"mapped", GMEM_MOVEABLE, kMapped, kMapped + 8192},
        {"shrunk", GMEM_MOVEABLE, 100000, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL h = GlobalAlloc(c.flags, c.size);
        ASSERT_NE(h, 0);
        char* g = static_cast<char*>(GlobalLock(h));
        std::memcpy(g, "first", 6);
        std::memcpy(g + 58, "end", 4);
        GlobalUnlock(h);
        std::shared_ptr<const char> shared = plat::kernel::GlobalShareBytes(h);
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(plat::kernel::GlobalShareBytes(h).get(), shared.get());  // one storage, shared again
        ASSERT_EQ(GlobalReAlloc(h, c.grown, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
        g = static_cast<char*>(GlobalLock(h));
        EXPECT_STREQ(g, "first");
        if (c.grown > c.size) {
            EXPECT_EQ(g[c.grown - 1], 0);
        }
        std::memcpy(g, "later", 6);
        GlobalUnlock(h);
        EXPECT_STREQ(shared.get(), "first");
        EXPECT_STREQ(shared.get() + 58, "end");
        EXPECT_EQ(GlobalFree(h), 0);
        EXPECT_STREQ(shared.get(), "first");  // still readable (the sanitizer build checks)
    }
    // Shared and let go before the resize: the block resizes as any other, its bytes kept.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(GlobalLock(h), "alone", 6);
    GlobalUnlock(h);
    plat::kernel::GlobalShareBytes(h).reset();
    ASSERT_EQ(GlobalReAlloc(h, 60000, GMEM_MOVEABLE), h);
    EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "alone");
    GlobalUnlock(h);
    // No memory for a copy of shared bytes: the resize fails and the block is as it was.
    std::shared_ptr<const char> held = plat::kernel::GlobalShareBytes(h);
    plat::kernel::FailAllocationAfter(1);
    EXPECT_EQ(GlobalReAlloc(h, 120000, GMEM_MOVEABLE), 0);
    plat::kernel::FailAllocationAfter(0);
    EXPECT_EQ(GlobalSize(h), 60000u);
    EXPECT_EQ(GlobalFree(h), 0);
    EXPECT_EQ(plat::kernel::GlobalShareBytes(h), nullptr);  // no block
    EXPECT_STREQ(held.get(), "alone");
}

TEST_F(Memory, FailedReallocKeepsTheBlock) {
    char* p = static_cast<char*>(LocalAlloc(LMEM_FIXED, 6));
    std::memcpy(p, "hello", 6);
    plat::kernel::FailAllocationAfter(1);
    // The result is not assigned to p, since a null return leaves p as the owner of its six bytes.
    EXPECT_EQ(LocalReAlloc(p, 60000, LMEM_MOVEABLE), nullptr);
    EXPECT_STREQ(p, "hello");
    EXPECT_EQ(LocalSize(p), 6);
    EXPECT_EQ(LocalFree(p), nullptr);

    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(GlobalLock(h), "world", 6);
    GlobalUnlock(h);
    plat::kernel::FailAllocationAfter(1);
    EXPECT_EQ(GlobalReAlloc(h, 60000, GMEM_MOVEABLE), 0);
    // This lock stays held on purpose, so that the next reallocation meets a locked block. The
    // lock further down raises the count to 2, hence the two unlocks.
    EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "world");
    EXPECT_EQ(GlobalSize(h), 6u);
    // A locked block may not move unless the caller allows it.
    plat::kernel::FailAllocationAfter(0);
    EXPECT_EQ(GlobalReAlloc(h, 60000, 0), 0);
    EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "world");
    GlobalUnlock(h);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), 0);
}

TEST_F(Memory, GlobalHandlesLockCountsAndFlags) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 100);
    ASSERT_NE(h, 0);
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 0);
    EXPECT_NE(GlobalFlags(h) & GMEM_DDESHARE, 0);
    void* p1 = GlobalLock(h);
    void* p2 = GlobalLock(h);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 2);
    EXPECT_EQ(GlobalFree(h), h);  // still locked: refused
    // The result tells whether the block is still locked: 2 to 1 gives true, 1 to 0 gives false.
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFree(h), 0);
    // The freed handle is dead.
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    // A refused GlobalFree returns the handle it was given, a successful one returns 0.
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GlobalLock(0), nullptr);

    // Fixed blocks are not counted as locked.
    HGLOBAL f = GlobalAlloc(GMEM_FIXED, 8);
    EXPECT_NE(GlobalLock(f), nullptr);
    EXPECT_EQ(GlobalFlags(f) & 0xFF, 0);
    EXPECT_EQ(GlobalFree(f), 0);
}

TEST_F(Memory, LocalFreeRefusesWhatIsNotALiveBlock) {
    EXPECT_EQ(LocalFree(nullptr), nullptr);
    int onStack = 0;
    EXPECT_EQ(LocalFree(&onStack), &onStack);
    void* p = LocalAlloc(LPTR, 8);
    EXPECT_EQ(LocalFree(p), nullptr);
    EXPECT_EQ(LocalFree(p), p);  // a second free fails instead of corrupting the heap
    EXPECT_EQ(LocalSize(p), 0);
    EXPECT_EQ(LocalReAlloc(p, 16, LMEM_MOVEABLE), nullptr);
}

// Local blocks still held when a test program ends fail it, with their count and sizes; blocks
// freed in time, and global ones, do not.
TEST(MemoryLeaks, LocalBlocksHeldAtExitFailTheProgram) {
    // In this style the child runs the test program afresh, so blocks held by the parent cannot
    // enter the counts below.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LocalAlloc(LMEM_FIXED, 24);
            LocalAlloc(LPTR, 7);
            std::exit(0);
        },
        testing::ExitedWithCode(1), "Local memory leak: 2 blocks \\(31 bytes\\) still held at exit; sizes: 24 7\n");
    // A reallocated block counts once, at its new size, and the leak status replaces even a
    // nonzero exit status such as 3.
    EXPECT_EXIT(
        {
            void* grown = LocalReAlloc(LocalAlloc(LMEM_FIXED, 1), 300, LMEM_MOVEABLE);
            (void)grown;
            std::exit(3);
        },
        testing::ExitedWithCode(1), "1 block \\(300 bytes\\).*sizes: 300\n");
    // The pattern demands an empty error stream, so a leaked global block must not even be
    // mentioned.
    EXPECT_EXIT(
        {
            LocalFree(LocalAlloc(LMEM_FIXED, 24));
            GlobalAlloc(GMEM_MOVEABLE, 10);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^$");
}

}  // namespace
