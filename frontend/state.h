// Front-end state shared between the parts of the front end.
#pragma once

#include "platform/win16/types.h"

// 0 in normal mode; the hand-off version in headless mode (set once by start-up).
extern WORD VORKFrontEndVersion;

// While 0, a first word equal to "VORK" (any case) is dropped from a command line's arguments
// and the flag becomes 1. Start-up sets it to 1; the command runner clears it after every line
// that was not a built-in command.
extern WORD sNameWordSkipped;

// The main window: owner of the clipboard while the front end puts text on it.
extern HWND sMainWnd;
