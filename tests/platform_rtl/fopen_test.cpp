// fopen with DOS-style and host paths.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/rtl.h"

namespace {

// Checks how rtl::fopen and rtl::regularFilePath resolve host paths, paths with backslashes and
// paths with a drive letter. Before each test the fixture builds a small folder tree on disk, and
// afterwards it deletes the tree. The tests spell one real file in several ways and compare the
// bytes read or the path returned. The process id in the folder name keeps test processes running
// at once apart.
class RtlFopen : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("rtl-fopen-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "sub");
        std::ofstream(dir / "sub" / "file.txt") << "content";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    static std::string Dos(std::string path) {
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
    }
    // Reads at most 31 bytes, enough for these short files; a failed open gives "<null>", which
    // differs from the "" of an empty file.
    std::string Read(const std::string& path) {
        std::FILE* f = rtl::fopen(path.c_str(), "rb");
        if (!f) return "<null>";
        char buf[32] = {};
        const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        return std::string(buf, n);
    }
    std::filesystem::path dir;
};

TEST_F(RtlFopen, HostAndDosPaths) {
    const std::string host = (dir / "sub" / "file.txt").string();
    EXPECT_EQ(Read(host), "content");
    EXPECT_EQ(Read("C:" + Dos(host)), "content");
    EXPECT_EQ(Read("c:" + Dos(host)), "content");
    EXPECT_EQ(Read(Dos(host)), "content");  // no drive: the current drive
    EXPECT_EQ(Read("Q:" + Dos(host)), "<null>");  // a drive that names no folder
}

TEST_F(RtlFopen, RefusesDirectoriesAndMissingFiles) {
    // Cleared first, so that the EISDIR below can only come from this call.
    errno = 0;
    EXPECT_EQ(rtl::fopen((dir / "sub").c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(rtl::fopen(("C:" + Dos((dir / "sub").string()) + "\\").c_str(), "rb"), nullptr);
    EXPECT_EQ(rtl::fopen((dir / "none").c_str(), "rb"), nullptr);
    EXPECT_EQ(rtl::fopen("", "rb"), nullptr);
}

TEST_F(RtlFopen, WriteAndAppendModes) {
    const std::string path = "C:" + Dos((dir / "out.txt").string());
    std::FILE* f = rtl::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("one\n", f);
    std::fclose(f);
    f = rtl::fopen(path.c_str(), "a");
    ASSERT_NE(f, nullptr);
    std::fputs("two\n", f);
    std::fclose(f);
    // Read opens in binary, so this also shows that text mode wrote "\n" without a carriage
    // return.
    EXPECT_EQ(Read((dir / "out.txt").string()), "one\ntwo\n");
}

}  // namespace

// The path of a file named as fopen takes names, absolute, to open it again from anywhere.
TEST_F(RtlFopen, RegularFilePathIsAbsoluteForEveryKindOfName) {
    char path[4096];
    // Canonical, because the temporary folder may itself be reached through a symbolic link.
    const std::string expected = std::filesystem::canonical(dir / "sub" / "file.txt").string();
    const std::filesystem::path saved = std::filesystem::current_path();
    // The relative names below need this folder as the current one. The setting is process-wide,
    // so it is put back before TearDown deletes the folder.
    std::filesystem::current_path(dir);
    for (const std::string& name :
         {(dir / "sub" / "file.txt").string(), std::string("sub/file.txt"), "C:" + Dos((dir / "sub" / "file.txt").string())}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(rtl::regularFilePath(name.c_str(), path, sizeof path), expected.size());
        EXPECT_EQ(path, expected);
        // A buffer of exactly the path's length lacks the byte for the terminating null.
        EXPECT_EQ(rtl::regularFilePath(name.c_str(), path, expected.size()), 0u);  // no room for it
    }
    std::ofstream(dir / "empty.bin").flush();
    // The result is the path's length, not the file's, so an empty file still gives a nonzero
    // value.
    EXPECT_EQ(rtl::regularFilePath("empty.bin", path, sizeof path), std::filesystem::canonical(dir / "empty.bin").string().size());
    EXPECT_EQ(rtl::regularFilePath("missing.bin", path, sizeof path), 0u);
    EXPECT_EQ(rtl::regularFilePath("sub", path, sizeof path), 0u);  // a folder
    EXPECT_EQ(rtl::regularFilePath("/dev/null", path, sizeof path), 0u);
    std::filesystem::current_path(saved);
}
