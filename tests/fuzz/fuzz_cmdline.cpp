// The command-line parser on lines of any bytes, with wildcards expanded over the fixture
// folder and chosen allocations failing: the arguments always end with a null entry, begin
// with "VORK", hold no blank unless they are names the expansion found, and every name the
// expansion made is a normal file of the fixture folder; a failed parse says "Out Of Memory." and
// everything it made is freed either way.
//   input: byte 0: allocation to fail (0 none), byte 1: sNameWordSkipped (bit 0) and a line
//   longer than 64 KB (bits 1 and 2: the line is repeated), then the line.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include <sys/stat.h>

#include "harness/harness.h"
#include "frontend/vork.h"
#include "frontend/host/state.h"
#include "frontend/host/redirect_file.h"
#include "platform/headless.h"
#include "platform/win16.h"

namespace {

void Check(bool condition, const char* what, const std::string& line) {
    if (condition) return;
    fuzzharness::Fail("command line [" + line.substr(0, 300) + "]: " + what);
}

bool IsNormalFile(const char* name) {
    struct stat st {};
    return stat(plat::dos::ToHostPath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A word (or a redirect name) that begins at the host's root: a blank, a tab, '<', '>' or a double
// quote before a '/', or one at the start of the line.
bool NamesHostRoot(const std::string& line) {
    for (std::size_t at = line.find('/'); at != std::string::npos; at = line.find('/', at + 1))
        if (at == 0 || std::strchr(" \t<>\"", line[at - 1])) return true;
    return false;
}

// Whether a name the expansion made lies in the fixture folder.
bool InFixture(const char* name) {
    static const std::string fixture = [] {
        char* at = realpath(fuzzharness::FixtureFolder().c_str(), nullptr);
        const std::string folder = at ? at : fuzzharness::FixtureFolder();
        std::free(at);
        return folder;
    }();
    char* real = realpath(plat::dos::ToHostPath(name).c_str(), nullptr);
    if (!real) return false;
    const std::string path(real);
    std::free(real);
    return path.compare(0, fixture.size(), fixture) == 0 && (path.size() == fixture.size() || path[fixture.size()] == '/');
}

std::unordered_set<const char*> ExpandedNames(const CommandLine& cl) {
    return std::unordered_set<const char*>(cl.expandedNames, cl.expandedNames + cl.expandedCount);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzharness::Init();
    fuzzharness::DiscardConsoleOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Bytes in{data, size};
    const unsigned failAt = in.u8() % 48;
    const uint8_t flags = in.u8();
    hostRun().sNameWordSkipped = flags & 1;
    std::string line = in.until('\0');
    // Bits 1 and 2: a line repeated past what a 16-bit length holds. Only a line of long words
    // without wildcards: the argument array grows a few entries at a time, so tens of thousands
    // of words (or of wildcard expansions) take seconds under the sanitizers.
    const auto blanks = static_cast<std::size_t>(std::count(line.begin(), line.end(), ' '));
    if ((flags & 6) == 6 && !line.empty() && line.size() < 4096 && blanks * 16 <= line.size() &&
        line.find_first_of("*?") == std::string::npos) {
        const std::string once = line;
        while (line.size() <= 0x10000) line += once;
    }
    // Only the fixture is searched: a line that climbs out of it, names the host's root or
    // begins a word with a host path from the root (the shared temporary folder, where other
    // processes make and delete files) is not for this target.
    if (line.find("..") != std::string::npos || line.find(":\\\\") != std::string::npos || NamesHostRoot(line)) return 0;

    ForgetRedirect();
    sOutput.Clear();
    headless::ClearMessageBoxes();
    plat::kernel::FailAllocationAfter(failAt);
    CommandLine cl{};
    const BOOL parsed = ParseCommandLine(&cl, line.c_str());
    plat::kernel::FailAllocationAfter(0);

    if (!parsed) {
        // Without a failure made here, only a line longer than a local block holds runs out:
        // a redirect name of that length cannot be copied.
        Check(failAt != 0 || line.size() >= 0xFFFF, "the parse failed with memory to spare", line);
        Check(!headless::MessageBoxes().empty() && headless::MessageBoxes().back().text == "Out Of Memory.",
              "a failed parse did not say Out Of Memory.", line);
    } else {
        Check(cl.argc >= 1 && cl.argv && std::strcmp(cl.argv[0], COMMAND_NAME) == 0, "argument 0 is not VORK", line);
        Check(cl.argv[cl.argc] == nullptr, "the arguments do not end with a null entry", line);
        const std::unordered_set<const char*> expanded = ExpandedNames(cl);
        const bool quoted = line.find('"') != std::string::npos;
        for (int i = 1; i < cl.argc; ++i) {
            const char* arg = cl.argv[i];
            Check(arg != nullptr, "an argument is null", line);
            if (expanded.count(arg)) {
                Check(IsNormalFile(arg), "the expansion made a name that is not a normal file", line);
                Check(InFixture(arg), "the expansion found a name outside the fixture folder", line);
            } else {
                // Only a text in double quotes makes a word with blanks, or an empty one.
                Check(quoted || (std::strchr(arg, ' ') == nullptr && *arg != '\0'), "a word holds a blank or is empty",
                      line);
            }
        }
        if (redirect().redirectMode != REDIRECT_NONE) {
            Check(redirect().redirectName != nullptr, "a redirection without a name", line);
            Check(quoted || std::strchr(redirect().redirectName, ' ') == nullptr, "a redirect name holds a blank", line);
        }
    }
    FreeParsedCommandLine(&cl);
    Check(cl.argv == nullptr && cl.lineCopy == nullptr && cl.expandedNames == nullptr, "the record was not emptied", line);
    ForgetRedirect();
    sOutput.Clear();
    headless::ClearMessageBoxes();
    return 0;
}
