// Messages of the front end's own in the output pane: what went wrong with something the user
// asked of the window (a save, a drop), said where the output is rather than in a box.
#pragma once

#include <string>

// Writes `message` (ANSI text) into the pane as the last line of the output, below what is
// there, the view at its end, as the built-in commands report.
void SayInPane(const std::string& message);
