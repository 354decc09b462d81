// Ctrl+R in the command line: the history searched backwards as the text is typed, in the
// prompt line's place with the label "History:". The line shows the newest earlier line that
// holds the typed text, that text selected; Ctrl+R again the next older one, Backspace takes
// back a typed character; Enter runs the line shown, Escape gives the command line back as it
// was.
#pragma once

#include "platform/win16.h"

LRESULT HistorySearchCommand();
