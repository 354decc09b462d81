// The console program itself, started as a separate process without a controlling terminal,
// as from a script: usage and exit status, and a paged report that does not wait for a key.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "harness.h"

namespace {

struct Result {
    int status = -1;  // exit status, or -1 when it had to be killed
    std::string out, err;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Where the program's standard output goes: a file of its own, the file of standard error
// (one open file, in the order written), a path given, or one pipe with standard error.
struct Output {
    bool shared = false;
    std::string path;
    bool pipe = false;  // both streams into one pipe, read into Result::err
};

Result Start(const harness::TempDir& dir, std::vector<std::string> args, const Output& to = {}) {
    const std::string exe = std::string(VORK_BINARY_DIR) + "/tessarin";
    const std::string out = to.path.empty() ? (dir.path / "stdout").string() : to.path;
    const std::string err = (dir.path / "stderr").string();
    args.insert(args.begin(), exe);
    int channel[2] = {-1, -1};
    if (to.pipe && pipe(channel) != 0) return Result{};
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal
        const int in = open("/dev/null", O_RDONLY);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = to.pipe ? channel[1] : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0), dup2(to.shared || to.pipe ? e : o, 1), dup2(e, 2);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    Result r;
    if (to.pipe) {
        // Read as it comes, so that a full pipe cannot hold the program up.
        close(channel[1]);
        fcntl(channel[0], F_SETFL, O_NONBLOCK);
    }
    const auto drain = [&] {
        char chunk[4096];
        for (ssize_t n; to.pipe && (n = read(channel[0], chunk, sizeof chunk)) > 0;) r.err.append(chunk, static_cast<std::size_t>(n));
    };
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        drain();
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = to.path.empty() ? ReadAll(out) : "";
    if (to.pipe) {
        drain();
        close(channel[0]);
    } else {
        r.err = ReadAll(err);
    }
    return r;
}

TEST(TessarinExecutable, UsageAndStatus) {
    harness::TempDir dir;
    const Result r = Start(dir, {"only-one"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, harness::kUsage);
    EXPECT_EQ(r.err, harness::kBanner);
}

TEST(TessarinExecutable, PagedReportWithoutTerminalDoesNotWait) {
    harness::TempDir dir;
    const std::string m = dir.Write("m", std::string(100, 'a'));
    const std::string c = dir.Write("c", std::string(100, 'b'));
    const Result r = Start(dir, {m, c});
    ASSERT_EQ(r.status, 0) << "killed: it waited for a key";
    EXPECT_EQ(harness::WithoutBanner(r.err), "-- more ---- more ---- more ---- more --");
    // 100 lines, a blank line after each pause, and the closing message at the very end.
    EXPECT_NE(r.out.find("      63    61     62        3      3\nThanks for using Tessarin."), std::string::npos);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2 + 100 + 4);
}

// A report written to a pipe or a file is fully buffered: the lines before each prompt must
// be out before it, or the prompt waits with them unseen. Both streams into one open file
// and into one pipe give the same bytes in the same order.
TEST(TessarinExecutable, LinesBeforeEachPromptAreWrittenBeforeIt) {
    harness::TempDir dir;
    const std::string m = dir.Write("m", std::string(50, 'a'));
    const std::string c = dir.Write("c", std::string(50, 'b'));
    for (const Output& to : {Output{true, "", false}, Output{false, "", true}}) {
        SCOPED_TRACE(to.pipe ? "one pipe" : "one file");
        const Result r = Start(dir, {m, c}, to);
        ASSERT_EQ(r.status, 0);
        std::vector<int> linesBeforePrompt;
        int lines = 0;
        for (std::size_t i = 0; i < r.err.size(); ++i) {
            if (r.err.compare(i, 13, "61     62    ") == 0) ++lines;
            if (r.err.compare(i, 10, "-- more --") == 0) linesBeforePrompt.push_back(lines);
        }
        EXPECT_EQ(linesBeforePrompt, (std::vector<int>{18, 39}));
        EXPECT_EQ(r.err.substr(0, std::strlen(harness::kBanner)), harness::kBanner);
        EXPECT_EQ(r.err.find("      31    61     62        3      3\nThanks for using Tessarin."), r.err.size() - 64);
    }
}

// A write error on standard output (a full disk) makes the run a failure and is said on
// standard error, whatever the run had to say.
TEST(TessarinExecutable, WriteErrorOnStandardOutputFails) {
    harness::TempDir dir;
    const std::string m = dir.Write("m", std::string(5000, 'a'));
    const std::string c = dir.Write("c", std::string(5000, 'b'));
    for (const auto& args : std::vector<std::vector<std::string>>{{m, c}, {m, m}, {m}, {m, "missing"}}) {
        SCOPED_TRACE(args.size() > 1 ? args[1] : "usage");
        const Result r = Start(dir, args, Output{false, "/dev/full"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(harness::WithoutBanner(r.err).substr(0, 31), "Write error on standard output.");
        EXPECT_EQ(r.err.find("Write error on standard output.\n"), r.err.size() - 32);
    }
}

}  // namespace
