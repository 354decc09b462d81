// Fatal-error reports of the front end.
#pragma once

// Writes "MessageFatalError '<text>'" and a line feed to standard output (so the pane and the
// captured output show it while a command runs), beeps and shows the text in the task-modal
// "RUNTIME ERROR" box. Returns after OK; the caller abandons what it was doing.
void MessageFatalError(const char* text);

// MessageFatalError, then ends the process at once with status 1: no exit functions, no
// flushing of streams, no destructors, and no return to a command run's exit capture.
[[noreturn]] void fatalErrorExit(const char* text);

// Points the run-time library's fatal-error hook (the stack check's "Stack Overflow") at
// fatalErrorExit. Called by start-up before any command runs.
void InstallFatalErrorHook();
