// Mapped windows of regular files, the bus-error guard, and the processor count.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/rtl.h"

namespace {

// Checks that file contents can be mapped, read under a bus-error guard, paged in and given back,
// and that the processor count follows the thread's affinity. The fixture gives its tests a
// scratch folder: a test writes a file there, opens it, maps a window of it with mapWindow and
// works on the window's data pointer. ReadPage is the read that may fault, either handed to
// runGuarded or called bare. PagesMappedIn asks the kernel which pages are present without
// touching them, so counting does not change the count.
class RtlFileMap : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder,
        // which TearDown deletes whole.
        dir = std::filesystem::temp_directory_path() / ("rtl-filemap-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Closes the file before returning, so the bytes have left the stdio buffer when a test opens
    // the path again.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string p = (dir / name).string();
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return p;
    }
    std::filesystem::path dir;
};

TEST_F(RtlFileMap, OnlyRegularFilesWithContentAreMappable) {
    std::FILE* regular = std::fopen(Write("r", "0123456789").c_str(), "rb");
    std::FILE* empty = std::fopen(Write("e", "").c_str(), "rb");
    // Reading this file yields text, yet its reported size is 0, so it is refused like the empty
    // one.
    std::FILE* proc = std::fopen("/proc/self/status", "rb");
    std::FILE* device = std::fopen("/dev/zero", "rb");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::FILE* pipeEnd = fdopen(fds[0], "rb");
    EXPECT_EQ(rtl::mappableSize(regular), 10);
    EXPECT_EQ(rtl::mappableSize(empty), -1);
    EXPECT_EQ(rtl::mappableSize(proc), -1);
    EXPECT_EQ(rtl::mappableSize(device), -1);
    EXPECT_EQ(rtl::mappableSize(pipeEnd), -1);
    for (std::FILE* f : {regular, empty, proc, device, pipeEnd}) std::fclose(f);
    // Closing pipeEnd has already closed fds[0]; only the write end is left.
    close(fds[1]);
}

TEST_F(RtlFileMap, WindowAtAnyOffset) {
    std::string bytes(3 * 4096 + 100, '\0');
    // i * 31 repeats every 256 bytes, so the added page number is what tells pages apart: byte 0
    // is 0, byte 4096 is 1. A window taken from the wrong page therefore fails the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + i / 4096);
    std::FILE* f = std::fopen(Write("w", bytes).c_str(), "rb");
    // mmap takes only page-aligned file offsets. With 4096-byte pages, 1, 4095 and 8193 start
    // inside a page, and the window at 4095 also crosses into the next ones.
    for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096}, std::size_t{8193}}) {
        rtl::FileWindow w;
        ASSERT_TRUE(rtl::mapWindow(f, offset, 3000, &w)) << offset;
        EXPECT_EQ(w.length, 3000u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.data), 3000), bytes.substr(offset, 3000)) << offset;
        rtl::unmapWindow(&w);
        EXPECT_EQ(w.data, nullptr);
    }
    rtl::FileWindow never;
    rtl::unmapWindow(&never);  // a window never mapped is released too
    EXPECT_EQ(rtl::currentSize(f), static_cast<std::int64_t>(bytes.size()));
    std::fclose(f);
}

// A read of a page the file does not have, as after the file shrank under its mapping.
struct PastTheEnd {
    // Volatile, so the compiler cannot drop or merge the read that is meant to fault.
    const volatile unsigned char* page;
    int sum = 0;
};
void ReadPage(void* arg) {
    auto* p = static_cast<PastTheEnd*>(arg);
    p->sum += p->page[0];
}

const std::size_t kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

TEST_F(RtlFileMap, BusErrorEndsTheGuardedCallOnEachThreadAlone) {
    const std::string path = Write("short", std::string(kPage, 'x'));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    rtl::FileWindow w;
    ASSERT_TRUE(rtl::mapWindow(f, 0, 2 * kPage, &w));  // the second page lies past the end

    PastTheEnd inside{w.data};
    const void* fault = nullptr;
    EXPECT_TRUE(rtl::runGuarded(ReadPage, &inside, &fault));
    EXPECT_EQ(inside.sum, 'x');

    // Shared by the four threads, hence atomic; 4 threads of 200 faults each give the 800 expected
    // below.
    std::atomic<int> cutShort{0}, rightAddress{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                PastTheEnd past{w.data + kPage};
                // Starts null on each round, so an address left by an earlier fault cannot be
                // counted again.
                const void* at = nullptr;
                if (!rtl::runGuarded(ReadPage, &past, &at)) ++cutShort;
                if (at == w.data + kPage) ++rightAddress;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(cutShort, 800);
    EXPECT_EQ(rightAddress, 800);
    rtl::unmapWindow(&w);
    std::fclose(f);
}

TEST_F(RtlFileMap, BusErrorOutsideAGuardStillEndsTheProcess) {
    const std::string path = Write("short", std::string(10, 'x'));
    // The guard's handler is in place once any guarded call has run.
    PastTheEnd nothing{reinterpret_cast<const unsigned char*>("y")};
    rtl::runGuarded(ReadPage, &nothing, nullptr);
    EXPECT_EXIT(
        {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            rtl::FileWindow w;
            if (rtl::mapWindow(f, 0, 2 * kPage, &w)) {
                // The file's 10 bytes reach only into the first page, so this read has no file
                // behind it. Should the mapping fail or the read return, the child exits with 0,
                // the one outcome the predicate rejects.
                PastTheEnd past{w.data + kPage};
                ReadPage(&past);
            }
            std::exit(0);
        },
        // Killed by the signal, or by a sanitizer's report of it: anything but going on.
        [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }, "");
}

// How many of the pages of [data, data + pages * kPage) this process has mapped in now.
std::size_t PagesMappedIn(const unsigned char* data, std::size_t pages) {
    const int fd = open("/proc/self/pagemap", O_RDONLY);
    if (fd < 0) return SIZE_MAX;
    std::vector<std::uint64_t> entries(pages);
    // The pagemap holds one 64-bit entry per virtual page: with 4096-byte pages, address 0x7000 is
    // page 7 and its entry is at byte 56.
    const off_t at = static_cast<off_t>(reinterpret_cast<std::uintptr_t>(data) / kPage * sizeof(std::uint64_t));
    const ssize_t got = pread(fd, entries.data(), pages * sizeof(std::uint64_t), at);
    close(fd);
    // SIZE_MAX equals no count the test expects, so a failed read cannot pass for "no pages".
    if (got != static_cast<ssize_t>(pages * sizeof(std::uint64_t))) return SIZE_MAX;
    std::size_t present = 0;
    // Bit 63 marks a page as present; the shift leaves 1 or 0 to add up.
    for (const std::uint64_t e : entries) present += e >> 63;
    return present;
}

TEST_F(RtlFileMap, PagesMappedInAtOnceAndGivenBackTogetherKeepTheFile) {
    std::string bytes(64 * kPage, '\0');
    // Page k is filled with k + 1, so 1 to 64: no two pages are alike, and a page that came back
    // zeroed would show.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i / kPage + 1);
    std::FILE* f = std::fopen(Write("pages", bytes).c_str(), "rb");
    rtl::FileWindow w;
    ASSERT_TRUE(rtl::mapWindow(f, 0, bytes.size(), &w));
    ASSERT_EQ(PagesMappedIn(w.data, 64), 0u);

    ASSERT_TRUE(rtl::populateMappedPages(w.data, w.length));
    EXPECT_EQ(PagesMappedIn(w.data, 64), 64u) << "every page is mapped in by the one call";

    // Two stretches with a gap between them: both are given back, the gap stays mapped.
    const rtl::MappedStretch stretches[] = {{w.data, 8 * kPage}, {w.data + 32 * kPage, 16 * kPage}};
    // The stretches are pages 0 to 7 and 32 to 47. That leaves the gap of 24 pages from 8 to 31
    // and the last 16 from 48 to 63.
    rtl::releaseMappedPages(stretches, 2);
    EXPECT_EQ(PagesMappedIn(w.data, 8), 0u);
    EXPECT_EQ(PagesMappedIn(w.data + 8 * kPage, 24), 24u);
    EXPECT_EQ(PagesMappedIn(w.data + 32 * kPage, 16), 0u);
    EXPECT_EQ(PagesMappedIn(w.data + 48 * kPage, 16), 16u);
    // Has to follow the counts: this reads the whole window and so maps the released pages in
    // again.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.data), w.length), bytes) << "the file keeps what was given back";
    rtl::unmapWindow(&w);
    std::fclose(f);
}

TEST_F(RtlFileMap, MappingInPastTheEndOfAShrunkFileIsNoBusError) {
    const std::string path = Write("shrinks", std::string(4 * kPage, 'x'));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    rtl::FileWindow w;
    ASSERT_TRUE(rtl::mapWindow(f, 0, 4 * kPage, &w));
    // Cuts the file to one page while four are mapped; touching one of the other three directly
    // would now raise a bus error.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kPage)), 0);
    EXPECT_TRUE(rtl::populateMappedPages(w.data, w.length));  // the call goes as far as the file
    rtl::unmapWindow(&w);
    std::fclose(f);
}

TEST_F(RtlFileMap, ProbeTellsCachedFilesFromFilesOnTheirDisk) {
    const std::string path = Write("probe", std::string(16 << 20, 'p'));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    rtl::FileWindow w;
    ASSERT_TRUE(rtl::mapWindow(f, 0, 16 << 20, &w));
    EXPECT_FALSE(rtl::probeMappedPages(f, w.data, w.length).fromDisk);
    rtl::unmapWindow(&w);
    // Out of the cache: written out, then dropped (the file is this process's own).
    ASSERT_EQ(fdatasync(fileno(f)), 0);
    // Only clean pages that are not mapped are dropped, which is why the window is unmapped and
    // the data synced first.
    ASSERT_EQ(posix_fadvise(fileno(f), 0, 0, POSIX_FADV_DONTNEED), 0);
    ASSERT_TRUE(rtl::mapWindow(f, 0, 16 << 20, &w));
    // A file system in memory keeps its pages whatever is asked: then the file is cached.
    std::vector<unsigned char> resident((16 << 20) / kPage);
    // mincore reports what is in memory without loading it. It runs before the probe, so the
    // expected answer is settled before the probe can change anything; the middle page stands for
    // the file.
    ASSERT_EQ(mincore(const_cast<unsigned char*>(w.data), w.length, resident.data()), 0);
    const bool dropped = !(resident[resident.size() / 2] & 1);
    struct rusage before, after;
    getrusage(RUSAGE_THREAD, &before);
    EXPECT_EQ(rtl::probeMappedPages(f, w.data, w.length).fromDisk, dropped);
    getrusage(RUSAGE_THREAD, &after);
    // A major fault is one that needed disk input. The count is per thread, so other threads do
    // not disturb it.
    EXPECT_EQ(after.ru_majflt, before.ru_majflt) << "the probe waited for the disk";
    rtl::unmapWindow(&w);
    std::fclose(f);
}

TEST(RtlProcessors, CountFollowsTheAffinity) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(rtl::processorCount(), CPU_COUNT(&saved));
    // CPU 0 may not be among those allowed: with 4 to 7 allowed, first becomes 4.
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(rtl::processorCount(), 1);
    // Later tests in this process would otherwise stay on one processor. The check above is an
    // EXPECT, so a failure still gets here.
    sched_setaffinity(0, sizeof saved, &saved);
}

}  // namespace
