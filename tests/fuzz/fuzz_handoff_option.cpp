// The hand-off option in a start-up line of any bytes: found only at a word start with all of
// its 22 characters, read, and removed in place; the rest of the line is kept byte for byte.
// A line is held in a block of exactly its size, so a read or move past its end is caught.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>

#include "harness/harness.h"
#include "frontend/host/startup.h"
#include "frontend/vork.h"
#include "frontend/host/state.h"

namespace {

void Check(bool condition, const char* what) {
    if (condition) return;
    fuzzharness::Fail(std::string("hand-off option: ") + what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line = std::string(reinterpret_cast<const char*>(data), size).c_str();
    const std::unique_ptr<char[]> buffer = fuzzharness::ExactCopy(line);

    hostRun().VORKFrontEndVersion = 0;
    hostRun().hwndParentPane = hostRun().hwndParentMain = 0;
    toggles().sRedirectToClipboard = 0;
    parseHandOffOption(buffer.get());
    const std::string after = buffer.get();

    if (after == line) {
        Check(hostRun().VORKFrontEndVersion == 0 && hostRun().hwndParentPane == 0 && hostRun().hwndParentMain == 0 && toggles().sRedirectToClipboard == 0,
              "a line left as it was set the hand-off fields");
    } else {
        Check(after.size() + HANDOFF_OPTION_LENGTH == line.size(), "the line lost other than the option's 22 characters");
        // The first option at a word start is what went: the text around it stays as it was.
        bool found = false;
        for (std::size_t at = 0; at + HANDOFF_OPTION_LENGTH <= line.size() && !found; ++at) {
            const bool wordStart = at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t';
            if (!wordStart || (line[at] != '-' && line[at] != '/') || line.compare(at + 1, 4, "VORK") != 0) continue;
            found = line.substr(0, at) + line.substr(at + HANDOFF_OPTION_LENGTH) == after;
            Check(found, "the first option was not the one removed");
            Check(toggles().sRedirectToClipboard == (line[at + 21] == 'C' ? 1 : 0), "the mode character was misread");
        }
        Check(found, "text was removed where no option stands");
    }

    // An option made by this front end, put in front of the line, is found and read back.
    hostRun().sPaneWnd = static_cast<HWND>(line.size() * 7919u);
    hostRun().sMainWnd = static_cast<HWND>(line.size() * 104729u);
    toggles().sRedirectToClipboard = line.size() & 1;
    const std::string made = std::string(formatHandOffOption()) + " " + line;
    const HWND pane = hostRun().sPaneWnd, main = hostRun().sMainWnd;
    const WORD mode = toggles().sRedirectToClipboard;
    const std::unique_ptr<char[]> second = fuzzharness::ExactCopy(made);
    hostRun().VORKFrontEndVersion = 0;
    parseHandOffOption(second.get());
    Check(std::string(second.get()) == " " + line, "a made option was not removed whole");
    Check(hostRun().VORKFrontEndVersion == HANDOFF_VERSION && hostRun().hwndParentPane == pane && hostRun().hwndParentMain == main &&
              toggles().sRedirectToClipboard == mode,
          "a made option did not read back");
    hostRun().VORKFrontEndVersion = 0;
    hostRun().sPaneWnd = hostRun().sMainWnd = 0;
    return 0;
}
