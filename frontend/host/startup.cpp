// Start-up: WinMain prepares the front end, reads the hand-off option, and then either makes the
// main window and runs the message loop (the start-up command line runs from the main window as
// soon as the loop starts: the window posts that run to itself when it is created), or, in
// headless mode, runs the start-up line once for the parent front end and hands its lines back.
#include "frontend/host/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "frontend/host/fatal.h"
#include "frontend/host/global_block.h"
#include "frontend/host/linestore.h"
#include "frontend/host/output_view.h"
#include "frontend/host/runner.h"
#include "frontend/host/state.h"
#include "frontend/host/assert.h"
#include "frontend/host/redirect_file.h"


namespace {

constexpr char kHandOffName[] = "VORK";
constexpr std::size_t kNameLength = 4;
// Columns of the option's fields.
constexpr std::size_t kVersionColumn = 5;
constexpr std::size_t kPaneColumn = 9;
constexpr std::size_t kMainColumn = 15;
constexpr std::size_t kModeColumn = 21;

HGLOBAL sCmdLineBlock = 0;

// atoi's reading (white space, a sign, decimal digits) without its overflow: the value is
// taken as the 16-bit field it fills.
int16_t ReadField(const char* text) {
    return static_cast<int16_t>(std::strtol(text, nullptr, 10));
}

// The parent's pane and main window as the option wrote them, before they were taken as
// handles: a number no handle has is refused, not wrapped to another window.
long sParentNumbers[2] = {0, 0};

// The copy of the start-up command line; global memory, so that a line of any length fits.
LPSTR CopyStartupLine(LPCSTR line) {
    if (!line) line = "";
    const std::size_t size = std::strlen(line) + 1;
    char* copy = static_cast<char*>(NewLockedGlobal(GMEM_MOVEABLE | GMEM_ZEROINIT, size, &sCmdLineBlock));
    if (copy) std::memcpy(copy, line, size);
    return copy;
}

void FreeStartupLine() {
    FreeLockedGlobal(&sCmdLineBlock);
    hostRun().slpCmdLine = nullptr;
}

// The window's keys for a command that waits for one; before anything waits, the lines
// finished so far are put into the redirect file, so that it is complete up to the screen.
const rtl::KeySource* sWindowKeys = nullptr;
int FlushedKbhit() {
    FlushRedirect();
    return sWindowKeys->kbhit();
}
int FlushedGetch() {
    FlushRedirect();
    return sWindowKeys->getch();
}
void FlushedWait() {
    if (sWindowKeys->wait) sWindowKeys->wait();
}
const rtl::KeySource kFlushedWindowKeys = {FlushedKbhit, FlushedGetch, FlushedWait};

// The message loop of normal mode; the quit message's wParam is the result.
int RunMessageLoop() {
    MouseEnable();
    if (outputView().mouseHandler) MouseSetHandler(outputView().mouseEvents, outputView().mouseHandler);
    // A command that waits for a key ("-- more --") reads it from the window.
    rtl::setKeySource(RedirectFlushingKeys(plat::WindowKeySource()));
    MSG msg{};
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // A signal ended the loop with the window still open: it goes as a close makes it go, so
    // what a close keeps (its size and place) is kept.
    if (IsWindow(hostRun().sMainWnd)) DestroyWindow(hostRun().sMainWnd);
    rtl::setKeySource(nullptr);
    MouseDisable();
    return static_cast<int16_t>(msg.wParam);
}

// Written straight to the process's standard error: in headless mode there is no window to
// show it in, and handles 1 and 2 go to the console layer.
void ReportUnreachableParent(long window) {
    char message[80];
    const int n = std::snprintf(message, sizeof message, "Cannot reach the parent front end (window %ld).\n", window);
    if (n > 0) rtl::dosCall(rtl::DOS_WRITE, 2, message, static_cast<unsigned>(n));
}

// False, with the window's number in *gone, when one of the parent's windows cannot be
// reached: the option's number is no window handle (outside 0..65535, where it would wrap to
// another window's), the handle names no live window, its owner has ended, or the owner
// refuses this process.
bool ParentReachable(long* gone) {
    for (const long number : sParentNumbers) {
        if (number < 0 || number > 0xFFFF) {
            *gone = number;
            return false;
        }
    }
    for (const HWND wnd : {hostRun().hwndParentPane, hostRun().hwndParentMain}) {
        if (!IsWindow(wnd)) {
            *gone = wnd;
            return false;
        }
    }
    return true;
}

// Written straight to the process's standard error: the hand-off block could not be made.
void ReportHandOffNotMade(BlockFailure failure, uint64_t size) {
    char message[160];
    const int n = failure == BLOCK_TOO_LARGE
                      ? std::snprintf(message, sizeof message,
                                      "The output (%llu bytes) is too large to hand to the parent front end.\n",
                                      static_cast<unsigned long long>(size))
                      : std::snprintf(message, sizeof message,
                                      "Out of memory: the output cannot be handed to the parent front end.\n");
    if (n > 0) rtl::dosCall(rtl::DOS_WRITE, 2, message, static_cast<unsigned>(n));
}

// Headless mode: the command runs for the parent front end whose windows the option named.
// Its output is drawn into the parent's pane while it runs; then all its lines go to the
// parent's main window in one block lent for the duration of the message. A parent that
// cannot be reached is reported and the command is not run (status 1); so is a parent that
// went away while the command ran, which could no longer be handed the lines.
int RunForParent() {
    hostRun().sPaneWnd = hostRun().hwndParentPane;
    hostRun().sMainWnd = hostRun().hwndParentMain;
    long gone = 0;
    if (!ParentReachable(&gone)) {
        ReportUnreachableParent(gone);
        return 1;
    }
    ViewSetUpPane(FALSE);
    RunCommandLine(hostRun().slpCmdLine);

    if (!IsWindow(hostRun().hwndParentMain)) {
        ReportUnreachableParent(hostRun().hwndParentMain);
        return 1;
    }
    // Every stored line as stored, each followed by one zero byte, and zeros to the end
    // (TotalLength + count + 1 bytes), shared with the receiver of the message.
    BlockFailure failure = BLOCK_MADE;
    uint64_t size = 0;
    const HGLOBAL block = MakeLinesBlock(LINES_ZERO_SEPARATED, GMEM_MOVEABLE | GMEM_DDESHARE, &failure, &size);
    if (!block) {
        ReportHandOffNotMade(failure, size);
        return 0;
    }
    SendMessage(hostRun().hwndParentMain, WM_COMMAND, NOTIFY_HANDOFF_OUTPUT, MAKELONG(block, NOTIFY_HANDOFF_OUTPUT));
    GlobalFree(block);
    return 0;
}

}  // namespace

const rtl::KeySource* RedirectFlushingKeys(const rtl::KeySource* window) {
    sWindowKeys = window;
    return &kFlushedWindowKeys;
}

void parseHandOffOption(LPSTR line) {
    if (!line) return;
    bool wordStart = true;
    for (char* p = line; *p; ++p) {
        const char c = *p;
        if ((c == '-' || c == '/') && wordStart && std::strncmp(p + 1, kHandOffName, kNameLength) == 0 &&
            std::strlen(p) >= HANDOFF_OPTION_LENGTH) {
            hostRun().VORKFrontEndVersion = static_cast<WORD>(ReadField(p + kVersionColumn));
            hostRun().hwndParentPane = static_cast<HWND>(ReadField(p + kPaneColumn));
            hostRun().hwndParentMain = static_cast<HWND>(ReadField(p + kMainColumn));
            sParentNumbers[0] = std::strtol(p + kPaneColumn, nullptr, 10);
            sParentNumbers[1] = std::strtol(p + kMainColumn, nullptr, 10);
            toggles().sRedirectToClipboard = p[kModeColumn] == 'C' ? 1 : 0;
            char* rest = p + HANDOFF_OPTION_LENGTH;
            std::memmove(p, rest, std::strlen(rest) + 1);
            return;
        }
        wordStart = c == ' ' || c == '\t';
    }
}

LPCSTR formatHandOffOption() {
    static char option[HANDOFF_OPTION_LENGTH + 8];
    std::snprintf(option, sizeof option, "-VORK%3d,%5d,%5d,%c", HANDOFF_VERSION, static_cast<int>(hostRun().sPaneWnd),
                  static_cast<int>(hostRun().sMainWnd), toggles().sRedirectToClipboard ? 'C' : 'S');
    return option;
}

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
    // Nothing written outside a command's run is captured.
    ++sOutput.busy;
    rtl::setIoHook(ConsoleIoHook);
    InstallFatalErrorHook();

    hostRun().slpCmdLine = CopyStartupLine(commandLine);
    assert(hostRun().slpCmdLine);
    parseHandOffOption(hostRun().slpCmdLine);
    // The start-up line keeps a first word "VORK" as an argument.
    hostRun().sNameWordSkipped = 1;

    int result = 0;
    const OutputView& view = outputView();
    if (!view.registerClasses || !view.createMainWindow) return result;
    if (!previousInstance && !view.registerClasses(instance)) return result;
    if (!view.createMainWindow(instance, showCommand)) return result;
    CatchStopSignals();

    if (hostRun().VORKFrontEndVersion == 0)
        result = RunMessageLoop();
    else
        result = RunForParent();

    TextWindowRelease(&sStdoutWindow);
    TextWindowRelease(&sStderrWindow);
    if (outputView().freeFonts) outputView().freeFonts();
    FreeStartupLine();
    return result;
}
