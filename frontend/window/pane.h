// The output pane: its window procedure, the redraw of the stored lines and scrolling through
// them by line, page and thumb.
#pragma once

#include <cstdint>

#include "platform/win16.h"
#include "frontend/window/pane.h"

// The pane's scroll state, reached through pane().
struct Pane {
    uint32_t topLine = 0;     // first stored line shown in the pane
    HWND paneWnd = 0;         // the pane, whose vertical scroll bar shows topLine
    LONG scrollMin = 0;       // minimum of the pane's vertical scroll range
    LONG scrollSpan = 0;      // maximum minus minimum of that range
    uint32_t maxTopLine = 0;  // largest useful topLine: stored lines minus the lines that fit, or 0
    // With long lines wrapped: the row of topLine shown first, the row that goes with
    // maxTopLine (the last page's top), and the width the rows were laid out at.
    uint32_t topRow = 0;
    uint32_t maxTopRow = 0;
    uint32_t wrapWidth = 0;
};
Pane& pane();

// Sets topLine (unless maxTopLine is 0) and moves the pane's scroll thumb to match. With long
// lines wrapped the view starts at the line's first row (its last page's row at maxTopLine).
void SetTopLine(uint32_t position);
// With long lines wrapped: the view from row `row` of line `line`, no farther down than the last
// page, the thumb placed by the line.
void SetTopRow(uint32_t line, uint32_t row);

// A view shown in the pane in place of the output (the byte view): while `shown` says so, the
// pane's paints and its scroll bar are the view's; `runStarts` hears of every command line
// that starts (the pane is cleared for it).
struct PaneStandIn {
    bool (*shown)() = nullptr;
    void (*paint)() = nullptr;
    void (*scroll)(WPARAM code, LPARAM lParam) = nullptr;
    void (*runStarts)() = nullptr;
};
void SetPaneStandIn(const PaneStandIn& standIn);

LRESULT INSETWNDPROC(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

// Attaches both text windows to sPaneWnd with the output hook, reads the scroll range, gives
// them the fonts of the current display mode, repaints when asked, and computes
// sPaneUsableWidth and sPaneUsableHeight. In headless mode sPaneWnd is the parent front end's
// pane, and both get the stock OEM fixed font whatever the display mode.
void SetUpPane(BOOL repaint);
// sPaneUsableWidth and sPaneUsableHeight from the pane's size and the current cell size.
void UpdatePaneUsableSize();
// WM_PAINT of the main window and of the pane: the visible lines and the highlight again.
void PaintWindow(HWND wnd);
// Redraws the visible stored lines and places the thumb; nothing when no line is stored.
void RepaintPane();
// Blanks the pane for new output: the selection made on the old output is forgotten and Copy
// grays.
void ClearPane();
// Blanks the pane for a redraw of the same output (the highlight's pixels go with it; the
// selection stays set and is drawn again after the text).
void BlankPane();
// pane().maxTopLine := count - V when more lines are stored than fit, else 0.
void UpdateMaxTopLine();
// One line down or up: the picture moves and one line is drawn. TRUE if the view moved.
// With keepHidden nonzero a marked block's highlight is left off afterwards.
BOOL ScrollPaneLineDown(BOOL keepHidden);
BOOL ScrollPaneLineUp(BOOL keepHidden);
// The first and the last page of the stored lines (Ctrl+Home, Ctrl+End); nothing when every
// line fits.
void ScrollPaneToFirstPage();
void ScrollPaneToLastPage();
