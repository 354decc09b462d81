// Making folders and renaming files, by host names and by DOS names of a mapped drive.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/win16.h"

namespace {

namespace fs = std::filesystem;

// Each test works on a real temporary folder holding a.txt and b.txt, whose one-letter contents
// tell them apart, and checks both the returned DOS code and what is left on disk. SetUp makes the
// folder, At turns a bare name into a full host path inside it, and TearDown deletes the whole
// tree, so no test sees another's files.
class FileOps : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vork-fileops-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        std::ofstream(root_ + "/a.txt") << "a";
        std::ofstream(root_ + "/b.txt") << "b";
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string At(const char* name) const { return root_ + "/" + name; }
    std::string root_;
};

TEST_F(FileOps, MakeDirectory) {
    struct Case {
        const char* name;
        std::string path;
        int result;
    } cases[] = {
        {"a new folder", At("new"), plat::dos::ERR_NONE},
        {"a folder that is there already", At("new"), plat::dos::ERR_NONE},
        {"below a missing folder", At("missing/new"), plat::dos::ERR_PATH_NOT_FOUND},
        {"where a file is", At("a.txt"), plat::dos::ERR_ACCESS_DENIED},
        {"below a file", At("a.txt/new"), plat::dos::ERR_PATH_NOT_FOUND},
        {"no name", "", plat::dos::ERR_PATH_NOT_FOUND},
    };
    // The rows depend on their order: the second finds "new" in place only because the first has
    // just made it.
    for (const Case& c : cases) EXPECT_EQ(plat::dos::MakeDirectory(c.path.c_str()), c.result) << c.name;
    EXPECT_TRUE(fs::is_directory(At("new")));
}

TEST_F(FileOps, RenameFileReplacesTheTarget) {
    EXPECT_EQ(plat::dos::RenameFile(At("a.txt").c_str(), At("b.txt").c_str()), plat::dos::ERR_NONE);
    EXPECT_FALSE(fs::exists(At("a.txt")));
    std::ifstream in(At("b.txt"));
    // The letter "a" under the name b.txt proves that the source's contents replaced the target's.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a");
    EXPECT_EQ(plat::dos::RenameFile(At("gone.txt").c_str(), At("c.txt").c_str()), plat::dos::ERR_FILE_NOT_FOUND);
    // A missing target folder gives the file code here, where MakeDirectory gives the path code,
    // and the source must stay.
    EXPECT_EQ(plat::dos::RenameFile(At("b.txt").c_str(), At("missing/c.txt").c_str()), plat::dos::ERR_FILE_NOT_FOUND);
    EXPECT_TRUE(fs::exists(At("b.txt")));
}

}  // namespace
