// File > Save Output As: every stored line into a text file, the bytes as stored (lines end in
// LF). The file is written under a temporary name beside it and renamed over the name at the
// end, so a failed save leaves an existing file as it was.
#pragma once

#include <string>

#include "platform/win16.h"

// The command id of File > Save Output As.
constexpr WORD IDM_SAVE = 133;

// WM_COMMAND IDM_SAVE (Ctrl+S): the line asking for the file name, with the last name given.
LRESULT SaveCommand();
// Saves the store as `name` (DOS or host form; blanks around it and quotes round it go). TRUE
// when saved; otherwise a message saying why is written in the pane and the store is as it was.
// While a command runs, what it has written so far is saved, and a failure beeps and is said in
// the pane by SayUnsaidSaveFailure once the run has ended.
BOOL SaveOutputAs(LPCSTR name);
// Says in the pane why a save asked for during the last run failed, if one did.
void SayUnsaidSaveFailure();
// Writes every stored line to the host file `hostPath` through a temporary file beside it.
// Empty when saved; otherwise why not, and no file was changed.
std::string WriteStoreToFile(const std::string& hostPath);
