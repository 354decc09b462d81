// The command runner: one command line, end to end, with the command's exit turned into a
// return to the runner through an exit frame, so that runs can nest up to 16 deep. A run may be
// stopped (Ctrl+C, Ctrl+Break, closing the window, a signal): it then ends at the command's next
// stop point as exit(130) would, and the window is served at those points meanwhile.
#include "frontend/host/runner.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "compare/tessarin.h"
#include "frontend/host/builtins.h"
#include "frontend/host/cmdline.h"
#include "frontend/host/fatal.h"
#include "frontend/host/global_block.h"
#include "frontend/host/linestore.h"
#include "frontend/host/output_view.h"
#include "frontend/host/state.h"
#include "frontend/host/assert.h"
#include "frontend/host/redirect_file.h"

ExitCapture& exitCapture() {
    static ExitCapture capture;
    return capture;
}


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
    ViewShowEnd(TRUE);
    ViewRepaintPane();
    ViewRedrawSelection();
}

// The window's work while a command keeps the program's thread: the view state follows the
// output (the store's top line is not kept up while the console layer scrolls the pane), so
// that scrolling starts from what is shown; then the windows are served. Scrolling back is
// kept while the command waits for a key and undone when it goes on.
void SayRedirectFailure();

void ServeDuringRun(rtl::ServeReason reason) {
    // A redirect file that could take no more is said as soon as the run can say it: the run
    // goes on in the pane.
    if (sOutput.busy == 0 && RedirectFailureToSay()) SayRedirectFailure();
    // What the writes hold back is drawn before anything else touches the pane.
    TextWindowFlush();
    if (hostRun().VORKFrontEndVersion != 0) return;  // no window of its own
    if (reason == rtl::SERVE_RESUMED) {
        if (sViewMoved) ShowOutputEnd();
        return;
    }
    // Text still in standard output's buffer is drawn where the cursor is before anything moves.
    std::fflush(stdout);
    TextWindowFlush();
    if (!sViewMoved && sOutput.busy == 0) {
        ViewShowEnd(TRUE);
    }
    if (plat::ServeWindows(reason == rtl::SERVE_WAITING)) sViewMoved = true;
    if (reason == rtl::SERVE_RUNNING && sViewMoved) ShowOutputEnd();
}

// Writes the texts on standard error with capture on, so that they are shown and stored as the
// run's own; they start a line of their own when the run's last line is unfinished.
void SayInRun(const char* message, const char* detail = "", const char* end = "") {
    std::fflush(stdout);
    --sOutput.busy;
    if (sOutput.count > sOutput.runStart && !sOutput.lineEnded) std::fputs("\n", stderr);
    std::fputs(message, stderr);
    std::fputs(detail, stderr);
    std::fputs(end, stderr);
    ++sOutput.busy;
}

// The redirect file's failure, said while the run goes on (capture on) as the run's own text,
// on a line of its own.
void SayRedirectFailure() {
    std::fflush(stdout);
    if (sOutput.count > sOutput.runStart && !sOutput.lineEnded) std::fputs("\n", stderr);
    std::fputs("Cannot write redirect file: ", stderr);
    std::fputs(redirect().redirectName ? redirect().redirectName : "", stderr);
    std::fputs("\n", stderr);
}

// Puts the run's lines, each ending in CR LF, and a NUL on the clipboard in the format of the
// pane's display mode. Without memory for the block nothing is copied; output too large for any
// block is said.
void CopyOutputToClipboard() {
    BlockFailure failure = BLOCK_MADE;
    uint64_t size = 0;
    if (const HGLOBAL block = MakeLinesBlock(LINES_CRLF, GMEM_MOVEABLE, &failure, &size)) {
        LineStore::SetClipboardText(block, ViewClipboardFormat());
        return;
    }
    if (failure != BLOCK_TOO_LARGE) return;
    char message[96];
    std::snprintf(message, sizeof message, "The copy is too large for the clipboard (%llu MB).\n",
                  static_cast<unsigned long long>(size >> 20));
    SayInRun(message);
}

// The line that heads a run in the scroll-back while earlier output is kept.
void BeginKeptRun(LPCSTR line) {
    static constexpr char kPrefix[] = "Enter Command: ";
    const std::size_t length = std::strlen(line);
    HGLOBAL block = 0;
    char* heading = static_cast<char*>(NewLockedGlobal(GMEM_MOVEABLE, sizeof kPrefix + length, &block));
    if (heading) {
        std::memcpy(heading, kPrefix, sizeof kPrefix - 1);
        std::memcpy(heading + sizeof kPrefix - 1, line, length + 1);
    }
    sOutput.BeginRun(heading ? heading : line);
    FreeLockedGlobal(&block);
    // The pane shows the end of the store, so the run's output follows the earlier lines.
    ViewShowEnd(FALSE);
    ViewRepaintPane();
}

// Calls the command under the capture; the command's status, also when it ended through exit.
int RunCaptured(const CommandLine& cl) {
    int result = 0;
    sExited = false;
    try {
        const int caught = Catch(exitCapture().sCatchBuffer, [&] { result = exitCapture().sCommandMain(cl.argc, cl.argv); });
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
    if (!sExitTop) sExitTop = exitCapture().sExitFrames;
    if (sExitTop == exitCapture().sExitFrames + MAX_EXIT_FRAMES) return 2;
    rtl::ExitTable& table = rtl::exitTable();
    sExitTop->savedExitTable = table;
    std::memcpy(sExitTop->savedCatch, exitCapture().sCatchBuffer, sizeof(CATCHBUF));
    sExitTop->savedExitTop = table.top;
    table.top = 0;
    ++sExitTop;
    rtl::setExitHook(ExitHook);
    return 0;
}

int16_t PopExitFrame() {
    if (!sExitTop || sExitTop == exitCapture().sExitFrames) return 1;
    --sExitTop;
    rtl::ExitTable& table = rtl::exitTable();
    table = sExitTop->savedExitTable;
    std::memcpy(exitCapture().sCatchBuffer, sExitTop->savedCatch, sizeof(CATCHBUF));
    table.top = sExitTop->savedExitTop;
    if (sExitTop == exitCapture().sExitFrames) rtl::setExitHook(nullptr);
    return 0;
}

void ExitHook(int status) {
    sExitStatus = status;
    sExited = true;
    // The value is one more than the status, as the capture returns 0 the first time; the
    // runner reads the status itself, so the wrap of exit(-1) to 0 loses nothing.
    Throw(exitCapture().sCatchBuffer, static_cast<int>(static_cast<unsigned>(status) + 1u));
}

int ExitFrameDepth() { return sExitTop ? static_cast<int>(sExitTop - exitCapture().sExitFrames) : 0; }

void CatchStopSignals() { plat::CatchStopSignals(); }

namespace {

// A run that Ctrl+C or Break ended says so as terminals do: "^C" on a line of its own, shown
// and stored after the ">" file and the clipboard have taken the run's output. A hand-off child
// only draws it: its block takes what the command wrote.
void SayStoppedByKey() {
    if (rtl::stopCause() != rtl::STOP_KEY) return;
    if (hostRun().VORKFrontEndVersion == 0) {
        SayInRun("^C\n");
        return;
    }
    std::fflush(stdout);
    if (sOutput.count > sOutput.runStart && !sOutput.lineEnded) std::fputs("\n", stderr);
    std::fputs("^C\n", stderr);
}

// The time a run may be stopped: from clearing the pane to the end of the command. A stop by a
// key or a close is used up by the run it ended; a signal's stays, so the program ends after.
struct StoppableRun {
    StoppableRun() {
        if (rtl::stopCause() != rtl::STOP_SIGNAL && !rtl::stoppable()) rtl::clearStop();
        rtl::setStoppable(true);
        rtl::setServeHook(ServeDuringRun);
        // The run's first stop point looks at the keys, however soon after the last serve: a
        // Ctrl+C typed before it started stops even a run that ends within a few milliseconds.
        rtl::serveSoon();
        sViewMoved = false;
        // Only the command's writes draw into the pane until the run serves or ends.
        TextWindowHoldWrites(TRUE);
    }
    // The end of the command: what its writes held back is drawn.
    static void Drawn() { TextWindowHoldWrites(FALSE); }
    // Runs after the pane has been scrolled to the end of the output; a view the user had
    // scrolled back meanwhile is drawn there too.
    ~StoppableRun() {
        Drawn();
        rtl::setStoppable(false);
        if (!rtl::stoppable()) {
            if (rtl::stopCause() != rtl::STOP_SIGNAL) rtl::clearStop();
            rtl::setServeHook(nullptr);
        }
        if (sViewMoved && hostRun().VORKFrontEndVersion == 0) ShowOutputEnd();
        sViewMoved = false;
    }
};

}  // namespace

int16_t RunCommandLine(LPSTR line) {
    char empty[1] = {0};
    if (!line) line = empty;

    CommandLine cl{};
    if (!CopyCommandLine(&cl, line)) {
        hostRun().sNameWordSkipped = 0;
        return 1;
    }
    ViewClearPane();
    ForgetRedirect();
    // cls clears the kept output of earlier runs too, as Ctrl+L does.
    if (toggles().sKeepEarlierOutput && FindBuiltin(line) != BUILTIN_CLS)
        BeginKeptRun(line);
    else
        sOutput.Clear();
    const StoppableRun stoppable;

    if (RunBuiltin(line) != BUILTIN_NONE) {
        std::fflush(stdout);
        StoppableRun::Drawn();
        FreeParsedCommandLine(&cl);
        SayStoppedByKey();
        if (sOutput.earlierDropped) {
            SayInRun(LINESTORE_EARLIER_DROPPED);
            ViewShowEnd(FALSE);
        }
        return 0;
    }
    assertAtLine(sOutput.count == sOutput.runStart, 972);

    if (!SplitCommandLine(&cl)) {
        FreeParsedCommandLine(&cl);
        hostRun().sNameWordSkipped = 0;
        return 1;
    }

    --sOutput.busy;
    const bool redirected = redirect().redirectMode != REDIRECT_NONE;
    OpenRedirect();
    if (redirected && !redirect().redirectFile)
        std::fprintf(stderr, "Cannot open redirect file: %s\n", redirect().redirectName ? redirect().redirectName : "");

    int result = 1;
    if (PushExitFrame() == 0) result = RunCaptured(cl);

    // The command's last unfinished text still belongs to this run.
    std::fflush(stdout);
    std::fflush(stderr);
    StoppableRun::Drawn();
    const bool written = CloseRedirect() != FALSE;
    ++sOutput.busy;
    if (!written) {
        // Said once: a failed write was said when it came, unless the run had no stop point after it.
        if (RedirectFailureToSay() || !redirect().redirectFailed)
            SayInRun("Cannot write redirect file: ", redirect().redirectName ? redirect().redirectName : "", "\n");
        result = 1;
    }

    FreeExpandedNames(&cl);
    if (toggles().sRedirectToClipboard && hostRun().VORKFrontEndVersion == 0) CopyOutputToClipboard();
    SayStoppedByKey();
    if (sOutput.earlierDropped) SayInRun(LINESTORE_EARLIER_DROPPED);
    ViewShowEnd(FALSE);
    FreeParsedCommandLine(&cl);
    hostRun().sNameWordSkipped = 0;
    return static_cast<int16_t>(result);
}
