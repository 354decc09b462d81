// Start-up: the application's entry point and the hand-off option by which one front end hands
// a command to another instance.
#pragma once

#include "platform/win16.h"

// The parent front end's pane and main window, read from the hand-off option.

// Prepares the front end (capture off, the console I/O hook, slpCmdLine with the hand-off option
// removed), registers the classes, creates the main window and runs the message loop until the
// quit message; returns its wParam as the program's status. Returns 0 when the classes or the
// main window cannot be made.
// A hand-off option puts the front end in headless mode: no window of its own; the start-up
// line runs once with its output drawn into the parent's pane, and its lines then go to the
// parent's main window in one GMEM_DDESHARE block (WM_COMMAND NOTIFY_HANDOFF_OUTPUT, the block
// in lParam's low word) that is freed when the message returns; the status is 0. A parent
// whose windows do not answer is reported on standard error and the status is 1.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

// Finds the first hand-off option of `line` ("-VORK" or "/VORK" at a word start, with all of its
// 22 characters), reads it into VORKFrontEndVersion, hwndParentPane, hwndParentMain and
// sRedirectToClipboard and removes it in place. A line without one is left as it is.
void parseHandOffOption(LPSTR line);

// The option that hands a command to a child instance: "-VORK%3d,%5d,%5d,%c" with version 300,
// sPaneWnd, sMainWnd and C (Redirect to Clipboard on) or S. The text is static.
LPCSTR formatHandOffOption();

// The keys of `window` (the window's key source) for a command that waits for one: each test
// or read of a key first puts the finished lines into the redirect file. Normal mode's message
// loop gives the command these.
const rtl::KeySource* RedirectFlushingKeys(const rtl::KeySource* window);

// The option's length and the version an option made here carries.
constexpr std::size_t HANDOFF_OPTION_LENGTH = 22;
constexpr int HANDOFF_VERSION = 300;
