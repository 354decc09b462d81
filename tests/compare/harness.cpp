/*
 * Runs the command inside the test process and records what it does, and builds the output
 * expected of a comparison with a plain loop over bytes. RunCommand points two file-wide pointers
 * at its Run and options, sets the hooks and calls the command's main; the hooks record text and
 * keys through those pointers, and an exit comes back as an exception. As that state is shared,
 * runs must come one after another. ByteAtATime uses none of it, so its text can be held against a
 * captured log.
 */
#include "harness.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <unistd.h>

namespace harness {


namespace {

// Set only while RunCommand is running; the hooks use both pointers without a null check.
Run* sRun = nullptr;
const RunOptions* sOptions = nullptr;

struct ExitCalled {
    int status;
};

// Throwing unwinds the command's frames back to RunCommand, so the test process lives on after an
// exit.
void ThrowOnExit(int status) { throw ExitCalled{status}; }

// Each write is judged alone: "a\r\nb\n" becomes "a\nb\n" and sets `bare` for the second LF.
// `bare` is never cleared here, so one such LF marks the whole run.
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
    // Fails before anything is recorded, so the text of a failed write is in neither `out` nor
    // `log`.
    if (handle == 1 && sOptions->stdoutFails) return -1;
    const std::string text = FromText(static_cast<const char*>(buffer), count, &sRun->bareLineFeed);
    if (handle == 2) {
        sRun->err += text;
        sRun->log += "[[" + text + "]]";
    } else {
        sRun->out += text;
        sRun->log += text;
    }
    // The full count, CRs included: the length of `text` would look like a short write.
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

std::string ByteAtATime(const std::string& m, const std::string& c, std::int64_t start, std::int64_t end,
                        std::int16_t& count, bool cut) {
    std::string log;
    char text[96];
    if (start != 0) {
        if (end == 0)
            std::snprintf(text, sizeof text, "\nStarting compare at: %llX.\n", static_cast<unsigned long long>(start));
        else
            std::snprintf(text, sizeof text, "\nComparing from: %llX thru %X.\n", static_cast<unsigned long long>(start),
                          static_cast<unsigned>(end));
        log += text;
        ++count;
    }
    const bool bounded = end != 0;
    bool header = false;
    // A byte is compared before the bound is tested, so an end below the start still compares one
    // byte. With sizes 3 and 5, an end of 2 stops before the lengths are looked at, while an end
    // of 3 reports the shorter file.
    for (std::int64_t pos = start;;) {
        if (pos >= static_cast<std::int64_t>(m.size()) || pos >= static_cast<std::int64_t>(c.size())) {
            // One file has no byte here: when the other ends elsewhere, the shorter is said.
            if (m.size() != c.size() && !cut) {
                const bool masterShorter = m.size() < c.size();
                std::snprintf(text, sizeof text, "%s file ends at %zX.\n", masterShorter ? "Master" : "Check",
                              masterShorter ? m.size() : c.size());
                log += text;
                if (++count > 20) {
                    log += "[[-- more --]]\n";
                    count = 0;
                }
            }
            break;
        }
        const unsigned a = static_cast<unsigned char>(m[pos]), b = static_cast<unsigned char>(c[pos]);
        if (a != b) {
            if (!header) {
                log += "\nLocation   Mstr   Comp     DifH   DifD\n";
                count += 2;
                header = true;
            }
            std::snprintf(text, sizeof text, " %7llX    %2X     %2X %8X   %4d\n", static_cast<unsigned long long>(pos), a, b,
                          a ^ b, a ^ b);
            log += text;
            // The pause comes once the count passes 20: from a count of 1, the header makes 3 and
            // the 18th row makes 21; after that it comes every 21 lines.
            if (++count > 20) {
                log += "[[-- more --]]\n";
                count = 0;
            }
        }
        ++pos;
        if (bounded && pos > end) break;
    }
    return log;
}

std::string AfterBanner(const Run& run) {
    const std::size_t banner = run.log.find("]]");
    return banner == std::string::npos ? "(no banner)" : run.log.substr(banner + 2);
}

Run RunCommand(const std::vector<std::string>& args, const RunOptions& options) {
    Run run;
    sRun = &run;
    sOptions = &options;
    std::vector<std::string> words{"tessarin"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // `words` must be complete by now, since adding to it could move the strings these pointers
    // lead to.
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
    // The hooks are taken off before the pointers they use are cleared.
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
    // The temporary stream closes at the end of this statement, so the bytes are handed over
    // before the path is returned.
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

std::string WithoutBanner(const std::string& err) {
    std::string s = err;
    for (std::size_t at; (at = s.find(kBanner)) != std::string::npos;) s.erase(at, sizeof kBanner - 1);
    return s;
}

}  // namespace harness
