// The session folder and the claims of handle blocks.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/remote/registry.h"
#include "tests/platform_remote/remote_fixture.h"

namespace remotetest {
namespace {

struct FolderCase {
    const char* name;
    void (*prepare)(const std::string& runtime);  // makes runtime/vork what the case needs
    bool accepted;
};

std::string TempRuntime() {
    char path[] = "/tmp/vork-registry-XXXXXX";
    return mkdtemp(path) ? path : "";
}

TEST(RegistryFolder, OnlyAFolderOfThisUserThatOthersCannotEnterIsUsed) {
    const FolderCase cases[] = {
        {"created", [](const std::string&) {}, true},
        {"kept", [](const std::string& r) { mkdir((r + "/vork").c_str(), 0700); }, true},
        {"open to others", [](const std::string& r) {
             mkdir((r + "/vork").c_str(), 0700);
             chmod((r + "/vork").c_str(), 0755);
         }, false},
        {"a link", [](const std::string& r) {
             mkdir((r + "/elsewhere").c_str(), 0700);
             symlink((r + "/elsewhere").c_str(), (r + "/vork").c_str());
         }, false},
        {"a file", [](const std::string& r) { std::ofstream(r + "/vork") << "x"; }, false},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string runtime = TempRuntime();
        ASSERT_FALSE(runtime.empty());
        c.prepare(runtime);
        std::string error;
        const std::string folder = plat::remote::RegistryFolder(runtime.c_str(), &error);
        EXPECT_EQ(!folder.empty(), c.accepted) << error;
        if (c.accepted) {
            struct stat st;
            ASSERT_EQ(lstat(folder.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
            EXPECT_EQ(folder, runtime + "/vork");
        } else {
            EXPECT_FALSE(error.empty());
        }
        std::filesystem::remove_all(runtime);
    }
}

TEST_F(RemoteTest, TheBlockOfADeadProcessIsClaimedAgainAndItsSocketRemoved) {
    namespace fs = std::filesystem;
    Peer peer = StartPeer("serve");
    const HWND other = static_cast<HWND>(std::stol(PumpUntilValue(peer, "window")));
    ASSERT_NE(other, 0);
    const int deadBlock = plat::remote::BlockOf(other);
    std::string pid, socketName;
    std::ifstream(SessionFolder() + "/vork/block-" + std::to_string(deadBlock)) >> pid >> socketName;
    const std::string socketPath = SessionFolder() + "/vork/" + socketName;
    EXPECT_EQ(pid, std::to_string(peer.pid));
    EXPECT_TRUE(fs::exists(socketPath));
    Kill(peer);
    EXPECT_TRUE(fs::exists(socketPath)) << "a killed process leaves its socket behind";
    bool claimed = false;
    for (int i = 0; i < plat::remote::kBlockCount && !claimed; ++i) {
        std::string error;
        const int block = plat::remote::ClaimBlock("test.sock", &error);
        if (block < 0) break;
        claimed = block == deadBlock;
    }
    EXPECT_TRUE(claimed);
    EXPECT_FALSE(fs::exists(socketPath));
}

}  // namespace
}  // namespace remotetest
