// A file dropped on the window: its name is put at the caret of the command line.
#pragma once

#include <string>

#include "platform/win16.h"

// WM_DROPFILES of the main window: the dropped file's name goes in at the caret of the command
// line (or of the line asking for a name, while it is open), and the drop is finished.
void DropFiles(HDROP drop);
// The name as it is typed: the DOS form when the path lies under a mapped drive, else the
// host path; in quotes when it holds a blank.
std::string DroppedName(const std::string& path);
