#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include "frontend/window/history.h"
#include "frontend/host/runner.h"
#include "frontend/vork.h"
#include "frontend/host/state.h"
#include "platform/headless.h"
#include "platform/win16.h"

namespace fuzzharness {

namespace {

// Empty until Init has made the folder, so it also tells a repeated Init to return at once.
std::string sPrivate;
std::string sFixture;
std::string sStandInLines;

// Runs at normal exit only. Fail ends through abort, which skips exit handlers, so the folder then
// stays on disk.
void RemovePrivateFolder() {
    std::error_code ignored;
    if (!sPrivate.empty()) std::filesystem::remove_all(sPrivate, ignored);
}

void WriteFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

void MakeFixture() {
    const std::string& f = sFixture;
    std::string a(100, 'a'), b = a;
    // Puts 30 differences at offsets 0, 3, 6 up to 87, with the values 0x80 to 0x9D; the other 70
    // bytes match a.bin.
    for (int i = 0; i < 30; ++i) b[static_cast<std::size_t>(i * 3)] = static_cast<char>(0x80 + i);
    WriteFile(f + "/a.bin", a);
    WriteFile(f + "/b.bin", b);
    WriteFile(f + "/same.bin", a);
    WriteFile(f + "/empty.bin", "");
    // Combines a tab, bytes above 0x7F, a line of 300 characters and a last line without a line
    // feed.
    WriteFile(f + "/text.txt", "first\tline\n\xB0\xB1\xB2\xDB box\n" + std::string(300, 'x') + "\nlast");
    WriteFile(f + "/UPPER.TXT", "upper\n");
    WriteFile(f + "/name with blanks.txt", "blanks\n");
    WriteFile(f + "/.hidden", "hidden\n");
    WriteFile(f + "/sub/one.c", "one\n");
    WriteFile(f + "/sub/two.c", "two\n");
    WriteFile(f + "/sub/deeper/x.txt", "deeper\n");
}

int InstantKbhit() { return 1; }
int InstantGetch() { return '\r'; }
const rtl::KeySource kInstantKeys{InstantKbhit, InstantGetch};

// Reports the full count, so the writer sees a complete write although nothing is output. Other
// functions and handles still reach dosCall.
int DiscardHook(int function, int handle, void* buffer, unsigned count) {
    if (function == rtl::DOS_WRITE && (handle == 1 || handle == 2)) return static_cast<int>(count);
    return rtl::dosCall(function, handle, buffer, count);
}

// The stand-in command: "fill" prints the text SetStandInLines gave; anything else prints nothing.
int StandInCommand(int argc, char** argv) {
    // The length is passed to fwrite because the text may hold zero bytes.
    if (argc == 2 && std::strcmp(argv[1], "fill") == 0)
        std::fwrite(sStandInLines.data(), 1, sStandInLines.size(), stdout);
    return 0;
}

}  // namespace

void Init() {
    if (!sPrivate.empty()) return;
    setenv("VORK_DISPLAY", "headless", 1);
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char folder[] = "/tmp/vork-fuzz-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("vork fuzz: cannot make a private folder");
        std::exit(1);
    }
    sPrivate = folder;
    std::atexit(RemovePrivateFolder);
    // Nothing of the user's own is read or written: settings, history and the window registry
    // all lie in the private folder.
    setenv("XDG_RUNTIME_DIR", sPrivate.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (sPrivate + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (sPrivate + "/state").c_str(), 1);
    sFixture = sPrivate + "/fixture";
    MakeFixture();
    // Drive C is mapped to the fixture here, before ReturnToFixture changes to the root of C.
    WriteFile(sPrivate + "/config/vork/win.ini", "[drives]\nC=" + sFixture + "\n[intl]\nsShortDate=dd.MM.yy\n");
    if (chdir(sFixture.c_str()) != 0) {
        std::perror("vork fuzz: cannot enter the fixture folder");
        std::exit(1);
    }
    ReturnToFixture();
}

const std::string& FixtureFolder() { return sFixture; }

// The block ends right after the terminating zero, so under the address sanitizer a read or write
// one byte further is reported.
std::unique_ptr<char[]> ExactCopy(const std::string& text) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

// Writes straight to the descriptor, past stdio and its buffers, and loops because write may take
// only part of the text. An error ends the loop, and the abort follows either way.
void Fail(const std::string& what) {
    const std::string text = what + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    std::abort();
}

void ReturnToFixture() {
    plat::dos::SetDrive(3);
    plat::dos::ChangeDirectory("C:\\");
}

void DiscardConsoleOutput() { rtl::setIoHook(DiscardHook); }

void InstantKeys() { rtl::setKeySource(&kInstantKeys); }

void SetStandInLines(const std::string& text) { sStandInLines = text; }

void OpenMainWindow() {
    static bool open = false;
    if (open) return;
    open = true;
    Init();
    // What start-up does before the window exists.
    sOutput.busy = 1;
    rtl::setIoHook(ConsoleIoHook);
    constexpr HINSTANCE kInstance = 1;
    static char startup[] = "";
    hostRun().slpCmdLine = startup;
    exitCapture().sCommandMain = StandInCommand;
    if (!RegisterWindowClasses(kInstance) || !CreateMainWindow(kInstance, SW_SHOWNORMAL)) {
        std::fprintf(stderr, "vork fuzz: the main window could not be made\n");
        std::exit(1);
    }
    MouseEnable();
    MouseSetHandler(7, SelectionMouseHandler);
    headless::Pump();
}

}  // namespace fuzzharness
