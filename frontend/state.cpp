// Front-end state shared between the parts of the front end.
#include "frontend/state.h"

// Holds the front end's shared state, zero at load: normal mode, no windows or menus yet, both
// output options off.
WORD VORKFrontEndVersion = 0;
WORD sNameWordSkipped = 0;
HWND sMainWnd = 0;
