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

// Runs `program` of the build. Without a display: neither X nor Wayland, and the real back end
// asked for, so a program that opened one would end with status 255.
Result RunProgram(const std::string& program, const harness::TempDir& dir, std::vector<std::string> args,
           const Output& to = {}) {
    const std::string exe = std::string(VORK_BINARY_DIR) + "/" + program;
    const std::string out = to.path.empty() ? (dir.path / "stdout").string() : to.path;
    const std::string err = (dir.path / "stderr").string();
    args.insert(args.begin(), exe);
    int channel[2] = {-1, -1};
    if (to.pipe && pipe(channel) != 0) return Result{};
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("VORK_DISPLAY", "sdl", 1);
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

Result Start(const harness::TempDir& dir, std::vector<std::string> args, const Output& to = {}) {
    return RunProgram("tessarin", dir, std::move(args), to);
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

// A lone --help or --version answers on standard output with status 0, before the banner and
// without a display; any other use of those words is what it always was.
TEST(TessarinExecutable, HelpAndVersion) {
    harness::TempDir dir;
    const std::string version = std::string(VORK_VERSION);
    ASSERT_FALSE(version.empty());
    const struct {
        const char* program;
        std::vector<std::string> args;
        int status;
        std::string out;  // standard output (its first line for vork --help)
        bool banner;      // standard error is the banner
    } cases[] = {
        {"tessarin", {"--help"}, 0, harness::kUsage, false},
        {"tessarin", {"--version"}, 0, "tessarin " + version + " (Tessarin 1.01)\n", false},
        {"tessarin", {"--helpx"}, 1, harness::kUsage, true},
        {"tessarin", {"-h"}, 1, harness::kUsage, true},
        {"tessarin", {"--help", "--version"}, 1, "Master file --help not found.\n", true},
        {"tessarin", {"a", "b", "--version"}, 1, "Option invalid! Aborting.\n\n" + std::string(harness::kUsage), true},
        {"vork", {"--help"}, 0, "usage: vork [command line]\n", false},
        {"vork", {"--version"}, 0, "vork " + version + " (VORK 3.0B)\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args[0] + (c.args.size() > 1 ? " ..." : ""));
        const Result r = RunProgram(c.program, dir, c.args);
        EXPECT_EQ(r.status, c.status);
        const bool firstLine = c.program == std::string("vork") && c.args[0] == "--help";
        EXPECT_EQ(firstLine ? r.out.substr(0, r.out.find('\n') + 1) : r.out, c.out);
        EXPECT_EQ(r.err, c.banner ? harness::kBanner : "");
    }
    // Both give the same package version.
    EXPECT_EQ(RunProgram("tessarin", dir, {"--version"}).out.substr(9, version.size() + 1),
              RunProgram("vork", dir, {"--version"}).out.substr(5, version.size() + 1));

    // Any other start-up line is the window's, which needs a display here.
    const Result r = RunProgram("vork", dir, {"--helpx"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");

    // An answer that cannot be written is a failure.
    for (const char* program : {"tessarin", "vork"}) {
        const Result full = RunProgram(program, dir, {"--help"}, Output{false, "/dev/full"});
        EXPECT_EQ(full.status, 1) << program;
        EXPECT_NE(full.err, "") << program;
    }
}

// The console program's names are the host's, whatever bytes they hold: a UTF-8 name and one
// that is not UTF-8 open as given, never as the name their bytes would spell in ANSI ("Ã¼").
TEST(TessarinExecutable, HostNamesOpenAsGiven) {
    harness::TempDir dir;
    const std::string utf8 = dir.Write("\xC3\xBCmlaut.txt", "same");
    dir.Write("\xC3\x83\xC2\xBCmlaut.txt", "else");
    const std::string latin1 = dir.Write("caf\xE9.txt", "same");
    const Result r = Start(dir, {utf8, latin1});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "Thanks for using Tessarin.");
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
