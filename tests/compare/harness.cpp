/*
 * Runs tessarin::main inside the test process and records what it writes. RunCommand points two
 * file-wide pointers at its own Run and the caller's options, installs the write, exit and key
 * hooks, then calls the command; the hooks fill that Run through the pointers. An exit arrives as
 * an exception and becomes a status. This state is shared by the whole process, so runs must
 * follow one another and not overlap or nest.
 */
#include "harness.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <unistd.h>

namespace harness {


namespace {

Run* sRun = nullptr;
const RunOptions* sOptions = nullptr;

struct ExitCalled {
    int status;
};

// Throwing unwinds the command's stack back to RunCommand, so the test process survives and the
// command's local objects are destroyed on the way.
void ThrowOnExit(int status) { throw ExitCalled{status}; }

// Pairs are matched within one buffer: "a\r\n" gives "a\n", while an LF that is alone or the first
// byte sets bare. The flag is never cleared here, so one such write marks the whole run.
std::string FromText(const char* data, unsigned count, bool* bare) {
    std::string s;
    for (unsigned i = 0; i < count; ++i) {
        if (data[i] == '\r' && i + 1 < count && data[i + 1] == '\n') continue;
        if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) *bare = true;
        s.push_back(data[i]);
    }
    return s;
}

int Capture(int function, int handle, void* buffer, unsigned count) {
    if (function != rtl::DOS_WRITE) return rtl::dosCall(function, handle, buffer, count);
    // Failing before anything is recorded keeps the lost text out of both out and log.
    if (handle == 1 && sOptions->stdoutFails) return -1;
    const std::string text = FromText(static_cast<const char*>(buffer), count, &sRun->bareLineFeed);
    if (handle == 2) {
        sRun->err += text;
        sRun->log += "[[" + text + "]]";
    } else {
        sRun->out += text;
        sRun->log += text;
    }
    return static_cast<int>(count);
}

int KeyWaiting() { return 1; }
int ReadKey() {
    ++sRun->keysRead;
    if (sOptions->onKey) sOptions->onKey(sRun->keysRead);
    return 'k';
}
const rtl::KeySource kKeys{KeyWaiting, ReadKey};

}  // namespace

Run RunCommand(const std::vector<std::string>& args, const RunOptions& options) {
    Run run;
    sRun = &run;
    sOptions = &options;
    std::vector<std::string> words{"tessarin"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of words, which must not grow from here on.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    rtl::setIoHook(Capture);
    rtl::setExitHook(ThrowOnExit);
    rtl::setKeySource(&kKeys);
    try {
        run.status = tessarin::main(static_cast<int>(words.size()), argv.data());
    } catch (const ExitCalled& e) {
        run.status = e.status;
        run.exited = true;
    }
    std::fflush(stdout);
    rtl::setKeySource(nullptr);
    rtl::setExitHook(nullptr);
    rtl::setIoHook(nullptr);
    sRun = nullptr;
    sOptions = nullptr;
    return run;
}

int ThreadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

TempDir::TempDir() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("tessarin-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    const std::string p = (path / name).string();
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

std::string WithoutBanner(const std::string& err) {
    std::string s = err;
    for (std::size_t at; (at = s.find(kBanner)) != std::string::npos;) s.erase(at, sizeof kBanner - 1);
    return s;
}

}  // namespace harness
