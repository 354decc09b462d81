// Display > Pause Long Reports: whether a hosted command's pager pauses after twenty lines.
// Checked at start; the choice is kept in win.ini ([vork] PauseLongReports) with the window's
// size.
#pragma once

#include "platform/win16.h"

constexpr WORD IDM_PAUSEREPORTS = 112;

// Before the main window is first shown: the kept choice (on unless it says 0), with its
// check mark.
void RestorePauseLongReports();
// WM_COMMAND IDM_PAUSEREPORTS: switches the pager and its check mark.
LRESULT PauseReportsCommand();
// WM_DESTROY of the main window: keeps the choice where it differs from what is kept. A
// win.ini that cannot be written loses it.
void SavePauseLongReports();
