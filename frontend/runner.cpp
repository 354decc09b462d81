// The command runner: one command line, end to end, with the command's exit turned into a
// return to the runner through an exit frame, so that runs can nest up to 16 deep. A run may be
// stopped (Ctrl+C, Ctrl+Break, closing the window, a signal): it then ends at the command's next
// stop point as exit(130) would, and the window is served at those points meanwhile.
#include "frontend/runner.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "compare/tessarin.h"
#include "frontend/builtins.h"
#include "frontend/cmdline.h"
#include "frontend/fatal.h"
#include "frontend/linestore.h"
#include "frontend/pane.h"
#include "frontend/selection.h"
#include "frontend/state.h"
#include "frontend/assert.h"

CommandMain sCommandMain = tessarin::main;
ExitFrame sExitFrames[MAX_EXIT_FRAMES];
CATCHBUF sCatchBuffer;

namespace {

// The frame the next push fills; null until the first push.
ExitFrame* sExitTop = nullptr;

// The status of the last exit, kept beside the capture: the value that Throw carries cannot
// tell exit(-1) from the capture's first return.
int sExitStatus = 0;
bool sExited = false;

// The pane was scrolled while the command runs or waits: it no longer shows the end of the
// output, where the command's next text goes.
bool sViewMoved = false;

// Shows the end of the output again, with the text cursor after its last character.
void ShowOutputEnd() {
    sViewMoved = false;
    RepaintPane();
    RedrawSelection();
}

// The window's work while a command keeps the program's thread: the view state follows the
// output (the store's top line is not kept up while the console layer scrolls the pane), so
// that scrolling starts from what is shown; then the windows are served. Scrolling back is
// kept while the command waits for a key and undone when it goes on.
void ServeDuringRun(rtl::ServeReason reason) {
    if (VORKFrontEndVersion != 0) return;  // no window of its own
    if (reason == rtl::SERVE_RESUMED) {
        if (sViewMoved) ShowOutputEnd();
        return;
    }
    // Text still in standard output's buffer is drawn where the cursor is before anything moves.
    std::fflush(stdout);
    if (!sViewMoved && sOutput.busy == 0) {
        UpdateMaxTopLine();
        if (sOutput.topLine != sOutput.maxTopLine) sOutput.SetTopLine(sOutput.maxTopLine);
    }
    if (plat::ServeWindows(reason == rtl::SERVE_WAITING)) sViewMoved = true;
    if (reason == rtl::SERVE_RUNNING && sViewMoved) ShowOutputEnd();
}

// Puts every stored line, each ending in CR LF, and a NUL on the clipboard as OEM text. Without
// memory for the block nothing is copied.
void CopyOutputToClipboard() {
    DWORD size = sOutput.TotalLength() + 1;
    if (sOutput.count > 0) {
        const char* last = sOutput.lines[sOutput.count - 1];
        const std::size_t n = std::strlen(last);
        if (n == 0 || last[n - 1] != '\n') ++size;  // an unfinished line gains CR LF
    }
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block) return;
    char* at = static_cast<char*>(GlobalLock(block));
    if (!at) {
        GlobalFree(block);
        return;
    }
    for (uint32_t i = 0; i < sOutput.count; ++i) at = LineStore::CopyLineCRLF(0, sOutput.lines[i], at);
    GlobalUnlock(block);
    LineStore::SetClipboardText(block);
}

// The redirect file took every line written to it. A full disk shows only when the stream's
// buffer is written out, so the buffer is written out here, before the file is closed.
bool RedirectWritten() {
    std::FILE* f = sOutput.redirectFile;
    if (!f) return true;
    const bool flushed = std::fflush(f) == 0;
    return flushed && !std::ferror(f);
}

// Calls the command under the capture; the command's status, also when it ended through exit.
int RunCaptured(const CommandLine& cl) {
    int result = 0;
    sExited = false;
    try {
        const int caught = Catch(sCatchBuffer, [&] { result = sCommandMain(cl.argc, cl.argv); });
        PopExitFrame();
        if (caught != 0 || sExited) result = sExitStatus;
    } catch (const std::bad_alloc&) {
        // The command ran out of memory on its own: the front end goes on.
        PopExitFrame();
        MessageFatalError("Out Of Memory.");
        result = 1;
    }
    sExited = false;
    return result;
}

}  // namespace

int16_t PushExitFrame() {
    if (!sExitTop) sExitTop = sExitFrames;
    if (sExitTop == sExitFrames + MAX_EXIT_FRAMES) return 2;
    rtl::ExitTable& table = rtl::exitTable();
    sExitTop->savedExitTable = table;
    std::memcpy(sExitTop->savedCatch, sCatchBuffer, sizeof(CATCHBUF));
    sExitTop->savedExitTop = table.top;
    table.top = 0;
    ++sExitTop;
    rtl::setExitHook(ExitHook);
    return 0;
}

int16_t PopExitFrame() {
    if (!sExitTop || sExitTop == sExitFrames) return 1;
    --sExitTop;
    rtl::ExitTable& table = rtl::exitTable();
    table = sExitTop->savedExitTable;
    std::memcpy(sCatchBuffer, sExitTop->savedCatch, sizeof(CATCHBUF));
    table.top = sExitTop->savedExitTop;
    if (sExitTop == sExitFrames) rtl::setExitHook(nullptr);
    return 0;
}

void ExitHook(int status) {
    sExitStatus = status;
    sExited = true;
    // The value is one more than the status, as the capture returns 0 the first time; the
    // runner reads the status itself, so the wrap of exit(-1) to 0 loses nothing.
    Throw(sCatchBuffer, static_cast<int>(static_cast<unsigned>(status) + 1u));
}

int ExitFrameDepth() { return sExitTop ? static_cast<int>(sExitTop - sExitFrames) : 0; }

void CatchStopSignals() { plat::CatchStopSignals(); }

namespace {

// The time a run may be stopped: from clearing the pane to the end of the command. A stop by a
// key or a close is used up by the run it ended; a signal's stays, so the program ends after.
struct StoppableRun {
    StoppableRun() {
        if (rtl::stopCause() != rtl::STOP_SIGNAL && !rtl::stoppable()) rtl::clearStop();
        rtl::setStoppable(true);
        rtl::setServeHook(ServeDuringRun);
        sViewMoved = false;
    }
    // Runs after the pane has been scrolled to the end of the output; a view the user had
    // scrolled back meanwhile is drawn there too.
    ~StoppableRun() {
        rtl::setStoppable(false);
        if (!rtl::stoppable()) {
            if (rtl::stopCause() != rtl::STOP_SIGNAL) rtl::clearStop();
            rtl::setServeHook(nullptr);
        }
        if (sViewMoved && VORKFrontEndVersion == 0) ShowOutputEnd();
        sViewMoved = false;
    }
};

}  // namespace

int16_t RunCommandLine(LPSTR line) {
    char empty[1] = {0};
    if (!line) line = empty;

    CommandLine cl{};
    if (!CopyCommandLine(&cl, line)) {
        sNameWordSkipped = 0;
        return 1;
    }
    ClearPane();
    sOutput.Clear();
    const StoppableRun stoppable;

    if (RunBuiltin(line) != BUILTIN_NONE) {
        FreeParsedCommandLine(&cl);
        return 0;
    }
    assertAtLine(sOutput.count == 0, 972);

    if (!SplitCommandLine(&cl)) {
        FreeParsedCommandLine(&cl);
        sNameWordSkipped = 0;
        return 1;
    }

    --sOutput.busy;
    const bool redirected = sOutput.redirectMode != REDIRECT_NONE;
    sOutput.OpenRedirect();
    if (redirected && !sOutput.redirectFile)
        std::fprintf(stderr, "Cannot open redirect file: %s\n", sOutput.redirectName ? sOutput.redirectName : "");

    int result = 1;
    if (PushExitFrame() == 0) result = RunCaptured(cl);

    // The command's last unfinished text still belongs to this run.
    std::fflush(stdout);
    std::fflush(stderr);
    const bool written = RedirectWritten();
    sOutput.CloseRedirect();
    if (!written) {
        std::fprintf(stderr, "Write error on standard output.\n");
        result = 1;
    }
    ++sOutput.busy;

    UpdateMaxTopLine();
    sOutput.SetTopLine(sOutput.maxTopLine);
    FreeExpandedNames(&cl);
    if (sRedirectToClipboard && VORKFrontEndVersion == 0) CopyOutputToClipboard();
    FreeParsedCommandLine(&cl);
    sNameWordSkipped = 0;
    return static_cast<int16_t>(result);
}
