// Running lines from the window: a start-up line longer than the edit line holds, and a ">"
// file that holds every finished line by the time the command waits for a key.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/host/startup.h"
#include "frontend/window/console_window.h"
#include "frontend/host/state.h"
#include "frontend/host/runner.h"
#include "window_fixture.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The process's own standard error (descriptor 2) goes to a file while the object lives.
struct StandardErrorFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("vork-stderr-" + std::to_string(getpid()));
    int saved = dup(2);
    StandardErrorFile() {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    std::string Stop() {
        if (saved >= 0) {
            dup2(saved, 2);
            close(saved);
            saved = -1;
        }
        const std::string text = ReadFile(path);
        std::filesystem::remove(path);
        return text;
    }
    ~StandardErrorFile() { Stop(); }
};

std::string sArguments;
int RecordArguments(int argc, char** argv) {
    sArguments.clear();
    for (int i = 1; i < argc; ++i) sArguments += std::string(i > 1 ? " " : "") + argv[i];
    return 0;
}

using RunLineTest = wintest::WindowTest;

// A start-up line of 70,000 characters (past any 16-bit size) runs whole; the edit line shows
// what it holds of it, which is said once on standard error, also after a relayout.
TEST_F(RunLineTest, ALongStartupLineRunsWholeAndTheEditLineShowsItsStart) {
    exitCapture().sCommandMain = RecordArguments;
    std::string startup = "first";
    for (int i = 0; startup.size() < 70000; ++i) startup += " w" + std::to_string(i);
    StandardErrorFile err;
    Open(startup.c_str());
    RECT outer;
    GetWindowRect(hostRun().sMainWnd, &outer);
    headless::Resize(hostRun().sMainWnd, outer.right - outer.left + 40, outer.bottom - outer.top);
    Pump();
    const std::string said = err.Stop();
    EXPECT_TRUE(sArguments == startup) << sArguments.size() << " of " << startup.size();
    const int shown = GetWindowTextLength(consoleWindow().sEditWnd);
    EXPECT_GT(shown, 0);
    EXPECT_LT(static_cast<std::size_t>(shown), startup.size());
    EXPECT_EQ(said, "The start-up line (" + std::to_string(startup.size()) + " characters) is cut to the " +
                        std::to_string(shown) + " the command line holds; it runs whole.\n");
}

std::string sFileAtWait;
std::filesystem::path sRedirectPath;
int LinesThenWait(int, char**) {
    std::printf("one\ntwo\nunfinished");
    std::fflush(stdout);
    rtl::kbhit();
    sFileAtWait = ReadFile(sRedirectPath);
    return 0;
}

// The lines are written in large pieces, but a command that waits for a key has its finished
// lines in the file by then (the unfinished one never goes there).
TEST_F(RunLineTest, TheRedirectFileHoldsTheFinishedLinesWhenTheCommandWaits) {
    rtl::setKeySource(RedirectFlushingKeys(plat::WindowKeySource()));
    sRedirectPath = std::filesystem::temp_directory_path() / ("vork-wait-" + std::to_string(getpid()) + ".txt");
    Open();
    exitCapture().sCommandMain = LinesThenWait;
    RunLine("x >" + sRedirectPath.string());
    rtl::setKeySource(nullptr);
    EXPECT_EQ(sFileAtWait, "one\ntwo\n");
    EXPECT_EQ(ReadFile(sRedirectPath), "one\ntwo\n");
    std::filesystem::remove(sRedirectPath);
}

}  // namespace
