// The built-in commands with the main window up, as the runner offers them each line: lines of
// any bytes, a few in a row (so that "cd" moves the folder the next "dir" or "type" sees),
// inside the fixture folder as drive C:. The result is that of the command word (or the drive
// form) whatever follows it; what a built-in prints lands in the store as whole lines.
//   input: up to 4 lines, each ended by a line feed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "frontend/host/builtins.h"
#include "frontend/vork.h"
#include "platform/headless.h"
#include "platform/win16.h"

namespace {

bool White(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The result the line must give: the drive form, or the command word's entry in the table.
int16_t Expected(std::string line) {
    while (!line.empty() && White(line.back())) line.pop_back();
    if (line.size() == 2 && line[1] == ':') return BUILTIN_DRIVE;
    std::string word;
    for (char c : line) {
        if (White(c)) break;
        word.push_back(Lower(c));
    }
    const char* names[] = {"cd", "dir", "cls", "type"};
    for (int16_t i = 0; i < 4; ++i)
        if (word == names[i]) return static_cast<int16_t>(i + 1);
    return BUILTIN_NONE;
}

// A line that could reach outside the fixture: a host path, a climb out of it, another drive.
bool LeavesFixture(const std::string& line) {
    if (line.find("..") != std::string::npos || line.find('/') != std::string::npos) return true;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == ':' && !(line.size() == 2 || (i > 0 && Lower(line[i - 1]) == 'c'))) return true;
    return false;
}

void Fail(const std::string& line, const char* what) {
    fuzzharness::Fail("built-in [" + line + "]: " + what);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzharness::OpenMainWindow();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Bytes in{data, size};
    std::vector<std::string> lines;
    while (!in.empty() && lines.size() < 4) {
        std::string line = in.until('\n');
        line = line.c_str();
        if (LeavesFixture(line)) return 0;
        lines.push_back(line);
    }
    for (const std::string& line : lines) {
        ClearPane();
        sOutput.Clear();
        const std::unique_ptr<char[]> buffer = fuzzharness::ExactCopy(line);
        const int16_t result = RunBuiltin(buffer.get());
        if (result != Expected(line)) Fail(line, "the result is not that of the command word");
        if (sOutput.busy != 1) Fail(line, "capture was left on");
        for (uint32_t i = 0; i + 1 < sOutput.count; ++i) {
            const std::size_t n = sOutput.LineLength(i);
            if (n == 0 || sOutput.lines[i][n - 1] != '\n') Fail(line, "a stored line before the last is unfinished");
        }
        const std::string first = sOutput.count ? sOutput.lines[0] : "";
        if (result == BUILTIN_DRIVE && first != "Current drive is C:\n") Fail(line, "the drive command did not tell drive C:");
        if (result == BUILTIN_DIR && first.rfind("Directory of ", 0) != 0) Fail(line, "a listing does not begin with its pattern");
        if (result == BUILTIN_CLS && sOutput.count != 0) Fail(line, "cls printed something");
        headless::Pump();
    }
    sOutput.Clear();
    fuzzharness::ReturnToFixture();
    return 0;
}
