// Front-end state shared between the parts of the front end.
#include "frontend/host/state.h"

WORD VORKFrontEndVersion = 0;
WORD sNameWordSkipped = 0;
HWND sMainWnd = 0;

HWND sPaneWnd = 0;
HWND sEditWnd = 0;
HWND sLabelWnd = 0;
HINSTANCE sInstance = 0;
int16_t sPaneX = 0;
int16_t sPaneY = 0;
int16_t sPaneWidth = 0;
int16_t sPaneHeight = 0;
int16_t sEditX = 0;
int16_t sEditY = 0;
WORD sPaneUsableWidth = 0;
WORD sPaneUsableHeight = 0;
HMENU sFileMenu = 0;
HMENU sEditMenu = 0;
HMENU sDisplayMenu = 0;
HMENU sMenuBar = 0;
WORD sRedirectToClipboard = 0;
WORD sKeepEarlierOutput = 0;
