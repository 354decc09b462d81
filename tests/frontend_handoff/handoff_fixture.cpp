/*
 * Starts child processes from the test program's own executable and plays the parent window they
 * draw into and send results to. StartChild gives each child two pipes, and the pump functions
 * alternate between handling window messages and reading those pipes until a key arrives, the
 * child ends or time runs out. MainProc copies what a child sends into a process-wide list that
 * SetUp empties before each test. Output is checked by drawing the expected text into a second
 * pane and comparing pixels. The entry point at the end decides whether the process is a child or
 * the test runner.
 */
#include "tests/frontend_handoff/handoff_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "console/console.h"
#include "frontend/host/state.h"
#include "tests/fixtures/child_report.h"
#include "tests/fixtures/run_all_tests.h"

namespace handofftest {

namespace {

long MsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

void ReadOutput(Child& child) {
    childreport::ReadAvailable(child.report, &child.reportText);
    childreport::ReadAvailable(child.err, &child.errText);
    childreport::ParseValues(child.reportText, &child.values);
}

// Reads once more before closing, so output still in the pipes is kept. The -1 values stop a
// second call from closing a descriptor number that has since been reused.
void Close(Child& child) {
    ReadOutput(child);
    if (child.report >= 0) close(child.report);
    if (child.err >= 0) close(child.err);
    child.report = child.err = -1;
}

// One start time serves all children, so a child's `ms` is right only if no other was started
// before it was reaped.
std::chrono::steady_clock::time_point sStarted;

// Doesn't block: false means the child is still running. A child without a pid, never started or
// already reaped, counts as ended and keeps its status. Death by a signal gives -2.
bool Reap(Child& child) {
    if (child.pid <= 0) return true;
    int status;
    if (waitpid(child.pid, &status, WNOHANG) != child.pid) return false;
    child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    child.ms = MsSince(sStarted);
    child.pid = -1;
    Close(child);
    return true;
}

}  // namespace

Child StartChild(const std::string& role, const std::map<std::string, std::string>& env, const std::string& cwd) {
    Child child;
    int report[2], err[2];
    if (pipe2(report, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return child;
    std::fflush(nullptr);
    sStarted = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // The copies made by dup2 lack the close-on-exec flag, so the new program keeps its pipe
        // ends as 3 and 2 while the originals close at exec.
        dup2(report[1], 3);
        dup2(err[1], 2);
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        setenv("VORK_HANDOFF_CHILD", role.c_str(), 1);
        // In a sanitizer build, the leak checker's list of the suppressions it used would
        // otherwise end up in what the child writes on standard error.
        const std::string lsan = std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "";
        // Appends to options already set: "a=1" becomes "a=1:print_suppressions=0".
        setenv("LSAN_OPTIONS", (lsan + (lsan.empty() ? "" : ":") + "print_suppressions=0").c_str(), 1);
        // Set last, so an entry in `env` overrides the role and the options above.
        for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
        // A failed folder change shows up as exit status 125, a failed exec as 127.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(125);
        execl("/proc/self/exe", "handoff-child", static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the parent held these write ends, the pipes would never reach end of file.
    close(report[1]);
    close(err[1]);
    fcntl(report[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);
    child.pid = pid;
    child.report = report[0];
    child.err = err[0];
    return child;
}

// A child that ends without reporting `key` gives false at once. A key written just before the end
// still counts, because Reap reads the pipes a last time.
bool PumpUntilReported(Child& child, const std::string& key, int timeoutMs) {
    headless::PumpUntil([&] {
        ReadOutput(child);
        return child.values.count(key) || Reap(child);
    }, timeoutMs);
    return child.values.count(key) > 0;
}

int PumpUntilExit(Child& child, int timeoutMs) {
    if (headless::PumpUntil([&] {
            ReadOutput(child);
            return Reap(child);
        }, timeoutMs)) {
        headless::Pump();
        return child.status;
    }
    Kill(child);
    child.status = -2;
    return child.status;
}

// Leaves `status` and `ms` alone; PumpUntilExit sets -2 itself. The blocking wait removes the
// killed process, and a child already reaped only goes through Close.
void Kill(Child& child) {
    if (child.pid > 0) {
        kill(child.pid, SIGKILL);
        waitpid(child.pid, nullptr, 0);
        child.pid = -1;
    }
    Close(child);
}

// Numbers are padded with spaces to fixed widths: pane 42, main 7 and mode S give "-VORK300,   42,
// 7,S".
std::string HandOffOption(HWND pane, HWND main, char mode) {
    char option[32];
    std::snprintf(option, sizeof option, "-VORK%3d,%5d,%5d,%c", 300, static_cast<int>(pane), static_cast<int>(main),
                  mode);
    return option;
}

// The bytes "AB\n", 0, "C", 0, 0 give the lines "AB\n" and "C"; the second zero in a row ends the
// list. A block starting with zero gives no lines.
std::vector<std::string> BlockLines(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size() && bytes[at] != 0) {
        const size_t start = at;
        while (at < bytes.size() && bytes[at] != 0) ++at;
        lines.emplace_back(reinterpret_cast<const char*>(bytes.data()) + start, at - start);
        ++at;
    }
    return lines;
}

// Static because MainProc is a plain callback with no fixture object to reach.
std::vector<HandOff>& HandOffTest::HandOffs() {
    static std::vector<HandOff> received;
    return received;
}

LRESULT CALLBACK HandOffTest::MainProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            // The code must stand both in wParam and in the high word of lParam; the low word
            // carries the block's handle.
            if (wParam == NOTIFY_HANDOFF_OUTPUT && HIWORD(static_cast<DWORD>(lParam)) == NOTIFY_HANDOFF_OUTPUT) {
                // The block is lent for the duration of the message: copied here, never freed.
                HandOff h;
                h.handle = LOWORD(static_cast<DWORD>(lParam));
                h.flags = GlobalFlags(h.handle);
                // If the lock fails, the hand-off is still recorded, with no bytes and
                // `lockedAtOnce` false.
                if (const auto* bytes = static_cast<const uint8_t*>(GlobalLock(h.handle))) {
                    h.lockedAtOnce = true;
                    h.bytes.assign(bytes, bytes + GlobalSize(h.handle));
                    GlobalUnlock(h.handle);
                }
                HandOffs().push_back(h);
            }
            return 0;
        case WM_GO_AWAY:
            // Destroying the main window takes its child panes with it, which is why TearDown
            // first asks whether it still exists.
            DestroyWindow(wnd);
            return 0;
        case WM_VORK_DISPLAYMODE:
            return ParentMode();
        default:
            return DefWindowProc(wnd, msg, wParam, lParam);
    }
}

void HandOffTest::SetUp() {
    static bool registered = false;
    // The window class outlives a single test, and registering the same name twice fails.
    if (!registered) {
        registered = true;
        WNDCLASS wc{};
        wc.lpfnWndProc = MainProc;
        wc.lpszClassName = "HandOffParentClass";
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    HandOffs().clear();
    main_ = CreateWindow("HandOffParentClass", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 560, 0, 0, 0,
                         nullptr);
    ASSERT_NE(main_, 0);
    pane_ = CreateWindow("HandOffParentClass", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 600, 200, main_, 102, 0,
                         nullptr);
    // Same size and style as the pane, since PaneShows needs surfaces of equal dimensions; y = 220
    // puts it clear of the pane, which ends at 200.
    reference_ = CreateWindow("HandOffParentClass", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 220, 600, 200, main_,
                              103, 0, nullptr);
    ASSERT_NE(pane_, 0);
    ASSERT_NE(reference_, 0);
    headless::Pump();
}

void HandOffTest::TearDown() {
    if (IsWindow(main_)) DestroyWindow(main_);
    headless::Pump();
}

void HandOffTest::Fill(HWND wnd, COLORREF color) {
    const HDC dc = GetDC(wnd);
    RECT r;
    GetClientRect(wnd, &r);
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(wnd, dc);
    // Marks the whole client area valid, so no pending paint request follows the fill.
    ValidateRgn(wnd, 0);
}

// SetUp doesn't reset this, so a test that changes it must put 0 back.
WORD& HandOffTest::ParentMode() {
    static WORD mode = 0;
    return mode;
}

// The length is passed as a WORD, so `text` can be at most 65535 bytes.
bool HandOffTest::PaneShows(const std::string& text, HFONT font) {
    TextWindow tw{};
    tw.savedHwnd = TEXTWINDOW_DETACHED;
    TextWindowAttach(&tw, reference_);
    TextWindowSetFont(&tw, font ? font : static_cast<HFONT>(GetStockObject(OEM_FIXED_FONT)));
    TextWindowClear(&tw);
    TextWindowWrite(&tw, text.data(), static_cast<WORD>(text.size()));
    TextWindowRelease(&tw);
    // Drawing the child sent just before it ended reaches this process a moment later.
    return headless::PumpUntil([&] {
        const plat::Surface* shown = headless::ClientSurface(pane_);
        const plat::Surface* expected = headless::ClientSurface(reference_);
        // An absent surface or a different size counts as not matching yet, and the row comparison
        // relies on equal widths.
        if (!shown || !expected || shown->width != expected->width || shown->height != expected->height) return false;
        for (int y = 0; y < shown->height; ++y)
            if (!std::equal(shown->row(y), shown->row(y) + shown->width, expected->row(y))) return false;
        return true;
    }, 5000);
}

}  // namespace handofftest

// The program's entry: a child role when started as one, else the tests, with a session folder
// of their own shared with the children they start.
int main(int argc, char** argv) {
    // The final 0 keeps a display already chosen in the environment.
    setenv("VORK_DISPLAY", "headless", 0);
    // Comes before the folder is made, so a child keeps the XDG_RUNTIME_DIR it inherited.
    const int childStatus = handofftest::RunChildRole();
    if (childStatus >= 0) return childStatus;
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/vork-handoff-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    setenv("XDG_RUNTIME_DIR", folder, 1);
    // The tests' win.ini, shared with the children.
    return testentry::RunAllTestsInOwnConfigFolder(argc, argv, folder);
}
