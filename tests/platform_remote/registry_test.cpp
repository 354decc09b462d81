// The session folder and the claims of handle blocks.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/remote/registry.h"
#include "tests/platform_remote/remote_fixture.h"

namespace remotetest {
namespace {

// Checks which session folder is accepted, and how claim files named block-N tie a block of window
// handles to a process and its socket. A claim holds a process id and a socket name, and a lock
// held on the file marks it as live. The tests start peers, read or forge claims, then claim
// blocks here or in another peer and look at which files remain. Tests that need a prepared folder
// point a peer at a temporary one, so the shared session folder is not disturbed.
struct FolderCase {
    const char* name;
    void (*prepare)(const std::string& runtime);  // makes runtime/vork what the case needs
    bool accepted;
};

// mkdtemp writes the final name over the X characters, hence the local array instead of a constant
// string. The result is empty on failure, and the caller removes the folder.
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
             // The mode passed to mkdir is cut down by the umask, so chmod sets the open mode
             // exactly.
             chmod((r + "/vork").c_str(), 0755);
         }, false},
        {"a link", [](const std::string& r) {
             // The link's target has the right owner and mode, so the link itself is the only
             // ground for refusing this case.
             mkdir((r + "/elsewhere").c_str(), 0700);
             EXPECT_EQ(symlink((r + "/elsewhere").c_str(), (r + "/vork").c_str()), 0);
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
            // lstat looks at the entry itself, where stat would follow a link and report its
            // target.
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
    // The claim's text is the process id, a space and the socket's bare file name, which is joined
    // to the folder below.
    std::ifstream(SessionFolder() + "/vork/block-" + std::to_string(deadBlock)) >> pid >> socketName;
    const std::string socketPath = SessionFolder() + "/vork/" + socketName;
    EXPECT_EQ(pid, std::to_string(peer.pid));
    EXPECT_TRUE(fs::exists(socketPath));
    Kill(peer);
    EXPECT_TRUE(fs::exists(socketPath)) << "a killed process leaves its socket behind";
    bool claimed = false;
    // Which block is handed out first is not assumed: claiming goes on until the dead peer's block
    // comes up, for at most kBlockCount tries.
    for (int i = 0; i < plat::remote::kBlockCount && !claimed; ++i) {
        std::string error;
        const int block = plat::remote::ClaimBlock("test.sock", &error);
        if (block < 0) break;
        claimed = block == deadBlock;
    }
    EXPECT_TRUE(claimed);
    EXPECT_FALSE(fs::exists(socketPath));
}

// Anyone of this user may write a file that looks like a stale claim: one that names a live
// window's socket must not get that socket removed by the next process that claims the block.
TEST_F(RemoteTest, AForgedClaimNamingALiveSocketLeavesItInPlace) {
    namespace fs = std::filesystem;
    Peer peer = StartPeer("serve");
    const HWND other = static_cast<HWND>(std::stol(PumpUntilValue(peer, "window")));
    ASSERT_NE(other, 0) << peer.text;
    const std::string socketPath = peer.values["socket"];
    // Only the file name is kept, since a claim names its socket relative to the folder.
    const std::string socketName = fs::path(socketPath).filename();
    // Free blocks from the top down, each with a forged claim (not locked) naming the live
    // socket: the claims made below take one of them.
    std::set<int> forged;
    for (int block = plat::remote::kBlockCount - 1; forged.size() < 4; --block) {
        const std::string claim = SessionFolder() + "/vork/block-" + std::to_string(block);
        // Blocks that already have a claim file are skipped, so that no real claim is overwritten.
        if (fs::exists(claim)) continue;
        // The temporary stream is closed at the end of this statement, so the text is on file
        // before any claiming starts.
        std::ofstream(claim) << peer.pid << " " << socketName << "\n";
        forged.insert(block);
    }
    bool claimedForged = false;
    for (int i = 0; i < plat::remote::kBlockCount && !claimedForged; ++i) {
        std::string error;
        const int block = plat::remote::ClaimBlock("test.sock", &error);
        if (block < 0) break;
        claimedForged = forged.count(block) != 0;
    }
    ASSERT_TRUE(claimedForged);
    EXPECT_TRUE(fs::exists(socketPath)) << "the live window's socket was removed";
    // A process that has not reached the owner before still can.
    Peer probe = StartPeer("probe", {std::to_string(other)});
    ASSERT_EQ(PumpUntilExit(probe), 0) << probe.text;
    EXPECT_EQ(probe.values["iswindow"], "1");
    SendMessage(other, WM_CLOSE, 0, 0);
    EXPECT_EQ(PumpUntilExit(peer), 0);
}

TEST_F(RemoteTest, AProcessThatEndsNormallyRemovesItsClaimAndSocket) {
    namespace fs = std::filesystem;
    Peer peer = StartPeer("serve");
    const HWND other = static_cast<HWND>(std::stol(PumpUntilValue(peer, "window")));
    ASSERT_NE(other, 0);
    const std::string claim = SessionFolder() + "/vork/block-" + std::to_string(plat::remote::BlockOf(other));
    // Both files must be seen to exist first; otherwise their absence at the end would prove
    // nothing.
    ASSERT_TRUE(fs::exists(claim));
    ASSERT_TRUE(fs::exists(peer.values["socket"]));
    SendMessage(other, WM_CLOSE, 0, 0);
    ASSERT_EQ(PumpUntilExit(peer), 0);
    EXPECT_FALSE(fs::exists(claim));
    EXPECT_FALSE(fs::exists(peer.values["socket"]));
    EXPECT_FALSE(IsWindow(other));
}

// Starts a peer whose session folder is `runtime`/vork instead of this process's.
Peer StartPeerIn(const std::string& runtime, const std::string& role) {
    // The value is copied because setenv may invalidate the pointer getenv returned. The variable
    // must be set, as a null pointer cannot be made into a string.
    const std::string own = std::getenv("XDG_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    Peer peer = StartPeer(role);
    // The peer took its environment when it was started, so putting the value back affects only
    // this process and later peers.
    setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
    return peer;
}

TEST_F(RemoteTest, FilesInTheFolderThatAreNoClaimsOfItsOwnArePassedOver) {
    namespace fs = std::filesystem;
    {
        SCOPED_TRACE("looking up a handle whose claim is a FIFO");
        // The first block without a claim file is taken, so the FIFO stands in for no real claim.
        int block = plat::remote::kFirstBlock;
        while (fs::exists(SessionFolder() + "/vork/block-" + std::to_string(block))) ++block;
        const std::string fifo = SessionFolder() + "/vork/block-" + std::to_string(block);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const auto start = std::chrono::steady_clock::now();
        // The handle is the block number shifted up with its low bits zero. A plain open of a FIFO
        // for reading waits for a writer, and none ever comes here, so the elapsed time is checked
        // as well.
        EXPECT_FALSE(IsWindow(static_cast<HWND>(block << plat::remote::kBlockBits)));
        EXPECT_LT(MsSince(start), 1000);
        unlink(fifo.c_str());
    }
    // A folder where every claim but one is a FIFO, block 300 is a live claim, block 301 a
    // stale claim that names block 300's file as its socket, and block 302 a link.
    const std::string runtime = TempRuntime();
    const std::string folder = runtime + "/vork";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    auto claim = [&](int block) { return folder + "/block-" + std::to_string(block); };
    for (int block = plat::remote::kFirstBlock; block < plat::remote::kBlockCount; ++block) {
        // These three blocks get files of their own below.
        if (block >= 300 && block <= 302) continue;
        ASSERT_EQ(mkfifo(claim(block).c_str(), 0600), 0);
    }
    // The descriptor stays open until the peer is gone, because closing it would drop the lock
    // that makes the claim live. O_CLOEXEC keeps the started peer from inheriting it.
    const int live = open(claim(300).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    const std::string liveText = std::to_string(getpid()) + " " + std::to_string(getpid()) + "-0000abcd.sock\n";
    ASSERT_EQ(write(live, liveText.data(), liveText.size()), static_cast<ssize_t>(liveText.size()));
    // No lock is held on this file, so it counts as stale. Removing the socket it names without
    // checking the name would delete the live claim of block 300.
    std::ofstream(claim(301)) << "1 block-300\n";
    std::ofstream(runtime + "/elsewhere") << "kept\n";
    ASSERT_EQ(symlink((runtime + "/elsewhere").c_str(), claim(302).c_str()), 0);

    // The peer has to get past the FIFOs while it looks for a block; if it waited on one, no
    // window would be printed.
    Peer peer = StartPeerIn(runtime, "serve");
    const std::string window = PumpUntilValue(peer, "window");
    ASSERT_FALSE(window.empty()) << "the start did not finish";
    // Block 301 is the only one left to take: 300 is locked, 302 is a link and the others are
    // FIFOs.
    EXPECT_EQ(plat::remote::BlockOf(static_cast<HWND>(std::stol(window))), 301);
    EXPECT_TRUE(fs::exists(claim(300))) << "a live claim was removed";
    std::string kept;
    // A claim written through the link of block 302 would have replaced this word.
    std::ifstream(runtime + "/elsewhere") >> kept;
    EXPECT_EQ(kept, "kept");
    Kill(peer);
    close(live);
    fs::remove_all(runtime);
}

TEST_F(RemoteTest, AProcessThatCannotWriteAClaimSaysSoAndLeavesNoFile) {
    namespace fs = std::filesystem;
    const std::string runtime = TempRuntime();
    // Only the runtime folder exists so far; the vork folder inside it has to come from the peer.
    Peer peer = StartPeerIn(runtime, "noclaim");
    ASSERT_EQ(PumpUntilExit(peer), 0) << peer.text;
    EXPECT_NE(peer.text.find("no block of window handles can be claimed"), std::string::npos) << peer.text;
    EXPECT_NE(peer.values["window"], "0") << "the window is made all the same";
    int left = 0;
    // The iterator throws if the folder is not there, so a count of zero means that it exists and
    // is empty.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(runtime + "/vork")) ++left;
    EXPECT_EQ(left, 0) << "files left in the folder";
    fs::remove_all(runtime);
}

}  // namespace
}  // namespace remotetest
