// The window that shows the host's output, as the host sees it: the calls start-up and the
// runner make on it, which the console window installs (InstallConsoleWindow). The host
// includes nothing of the window; with nothing installed, a call does nothing and making the
// main window fails.
#pragma once

#include "platform/win16.h"

struct OutputView {
    // Registers the window classes and makes the main window with its pane and edit line.
    BOOL (*registerClasses)(HINSTANCE instance) = nullptr;
    BOOL (*createMainWindow)(HINSTANCE instance, int showCommand) = nullptr;
    // Fits the pane's text windows to hostRun().sPaneWnd (a parent's pane in hand-off mode).
    void (*setUpPane)(BOOL repaint) = nullptr;
    // Empties the pane (the store's lines already cleared).
    void (*clearPane)() = nullptr;
    // Redraws the pane's lines; redraws the selection's highlight over them.
    void (*repaintPane)() = nullptr;
    void (*redrawSelection)() = nullptr;
    // The number of stored lines changed: the scroll range follows.
    void (*linesChanged)() = nullptr;
    // The same, then the view goes to the last page (with `whenMoved`, only if it is elsewhere).
    void (*showEnd)(BOOL whenMoved) = nullptr;
    // The store was emptied; the oldest stored line went: the view's first line follows.
    void (*storeCleared)() = nullptr;
    void (*frontLineDropped)() = nullptr;
    // CF_OEMTEXT or CF_TEXT: the format in which the pane's text goes to the clipboard.
    UINT (*clipboardFormat)() = nullptr;
    // The mouse emulation's handler for the pane's selection, and its event mask.
    int16_t (*mouseHandler)(WORD events, WORD buttons, int16_t x, int16_t y) = nullptr;
    WORD mouseEvents = 0;
    // Frees what the window made for the pane's character sets.
    void (*freeFonts)() = nullptr;
};
OutputView& outputView();

// The calls, each doing nothing where the window installed none.
void ViewSetUpPane(BOOL repaint);
void ViewClearPane();
void ViewRepaintPane();
void ViewRedrawSelection();
void ViewLinesChanged();
void ViewShowEnd(BOOL whenMoved);
void ViewStoreCleared();
void ViewFrontLineDropped();
UINT ViewClipboardFormat();
