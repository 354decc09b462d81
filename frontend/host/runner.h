// Running one command line inside the front end's process, with the command's exit turned into
// a return through an exit frame.
#pragma once

#include "compare/tessarin.h"
#include "platform/win16.h"

// The signature of the hosted command's entry point.
using CommandMain = int (*)(int argc, char** argv);

// Runs `line` (null counts as empty): clears the pane and the store, lets the built-in commands
// take it, otherwise parses it, opens the redirect file and calls the command under an exit
// frame; afterwards scrolls the pane to the end and, with Redirect to Clipboard on, copies the
// output to the clipboard. The line may be changed in place. Returns 0 for a built-in, else the
// command's status: what main returned or exit was given (-1 included), 1 when no exit frame
// was free, the line could not be parsed, or writing the redirect file failed.
int16_t RunCommandLine(LPSTR line);

// One saved exit context: what a run replaced, restored when the run ends.
struct ExitFrame {
    CATCHBUF savedCatch;            // sCatchBuffer before the run captured its own context
    int savedExitTop;               // the exit-function table's top before the run
    rtl::ExitTable savedExitTable;  // the exit-function table before the run
};

constexpr int MAX_EXIT_FRAMES = 16;

// The exit capture's state, reached through exitCapture().
struct ExitCapture {
    // The hosted command's entry point; tessarin::main unless a test puts another command here.
    CommandMain sCommandMain = tessarin::main;
    ExitFrame sExitFrames[MAX_EXIT_FRAMES] = {};
    // The context each run captures and ExitHook returns to.
    CATCHBUF sCatchBuffer = {};
};
ExitCapture& exitCapture();

// Saves the exit context into the next frame and installs ExitHook; the command starts with no
// exit functions registered. 0 on success, 2 when all 16 frames are in use.
int16_t PushExitFrame();
// Restores the exit context of the top frame; the last pop removes ExitHook. 0 on success, 1
// when no frame is pushed.
int16_t PopExitFrame();
// The run-time library's exit hook while a frame is pushed: keeps the status and returns to the
// running command line's capture. Does not return.
[[noreturn]] void ExitHook(int status);

// Frames pushed now (0 to 16).
int ExitFrameDepth();

// SIGINT, SIGTERM and SIGHUP end the program at a safe point: a run in progress stops as it
// would for Ctrl+C, the program then ends with status 128 + signal; an idle one ends at once.
void CatchStopSignals();
