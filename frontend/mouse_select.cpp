// Mouse selection: the emulated mouse driver's events become the selection's points. A press
// starts a selection or picks up one of its ends, a drag moves the end from cell to cell, and a
// drag above or below the pane scrolls it a line at a time, paced by the run-time clock and kept
// going by a 100 ms timer while the pointer stays outside.
#include "frontend/mouse_select.h"

#include "console/console.h"
#include "frontend/linestore.h"
#include "frontend/pane.h"
#include "frontend/selection.h"
#include "frontend/state.h"
#include "frontend/assert.h"

UINT scrollTimerId = 0;
WORD scrollTimerIdle = 1;
WORD dragBusy = 0;
WPARAM scrollCommand = 0;
int32_t lastUpStep = 0;
int32_t lastDownStep = 0;

// rtl::clock counts from the program's start without regard to the time of day, so a reading
// after midnight is already a day later than one before it.
int32_t RunTimeClock() { return static_cast<int32_t>(rtl::clock()); }
StepClock sStepClock = RunTimeClock;

namespace {

// Hundredths of a second between two steps in one direction.
constexpr int32_t STEP_INTERVAL = 10;
constexpr UINT SCROLL_TIMER_PERIOD = 100;

bool SelectionExists() { return markLastX != -1; }

void UpdateCopyItem() {
    const bool extent = SelectionExists() && (markFirstX != markLastX || markFirstY != markLastY);
    EnableMenuItem(sEditMenu, IDM_COPY, extent ? MF_ENABLED : MF_GRAYED | MF_DISABLED);
}

void StartNewSelection() {
    EmptySelectionRects();
    markBlockMode = blockMode;
    prevY = -1;  // forces the update below
    markLastX = -1;
    markLastY = -1;
    markFirstX = mouseX;
    markFirstY = mouseY;
}

// A press with a selection present: on the anchor the two points change places, on the end
// point the end is picked up again, anywhere else a new selection starts.
void TakePress() {
    if (!SelectionExists()) {
        StartNewSelection();
        return;
    }
    if (mouseX == markFirstX && mouseY == markFirstY) {
        const int16_t x = markFirstX;
        const int32_t y = markFirstY;
        markFirstX = markLastX;
        markFirstY = markLastY;
        markLastX = x;
        markLastY = y;
        return;
    }
    if (mouseX == markLastX && mouseY == markLastY) return;
    EraseSelection();
    StartNewSelection();
}

}  // namespace

BOOL ScrollStepDue(int32_t* thisLastStep, int32_t* otherLastStep) {
    *otherLastStep = 0;
    const int32_t now = sStepClock();
    // Compared as a difference, so that the reading may wrap; 0 stands for no step yet.
    const int32_t since = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(*thisLastStep));
    if (*thisLastStep != 0 && since < STEP_INTERVAL) return FALSE;
    *thisLastStep = now;
    return TRUE;
}

void StartScrollTimer(WPARAM command) {
    if (scrollTimerIdle) {
        const UINT id = SetTimer(0, 0, SCROLL_TIMER_PERIOD, ScrollTimerProc);
        // A timer that could not be had is asked for again at the next step.
        if (id) {
            scrollTimerId = id;
            scrollTimerIdle = 0;
        }
        dragBusy = 0;
    }
    scrollCommand = command;
}

void StopScrollTimer() {
    if (scrollTimerIdle) return;
    KillTimer(0, scrollTimerId);
    scrollTimerIdle = 1;
}

void ScrollTimerProc(HWND, UINT, UINT, DWORD) {
    assertAtLine(VORKFrontEndVersion == 0, 2030);
    if (dragBusy) return;
    const HWND wnd = MouseLastWindow();
    PostMessage(wnd, WM_COMMAND, scrollCommand, MAKELONG(wnd, static_cast<WORD>(scrollCommand)));
}

int16_t SelectionMouseHandler(WORD /*events*/, WORD buttons, int16_t x, int16_t y) {
    assertAtLine(VORKFrontEndVersion == 0, 1732);
    prevButtons = mouseButtons;
    prevX = mouseX;
    prevY = mouseY;
    mouseButtons = buttons;
    mouseX = x;
    mouseY = y;

    if (!(mouseButtons & MK_LBUTTON)) {
        StopScrollTimer();
        UpdateCopyItem();
        return 0;
    }

    dragBusy = 1;
    BOOL eraseFirst = TRUE;

    if (mouseX < 0)
        mouseX = 0;
    else if (static_cast<WORD>(mouseX) >= sPaneUsableWidth)
        mouseX = static_cast<int16_t>(sPaneWidth - 1);

    const int32_t lineHeight = sStdoutWindow.lineHeight;
    const int32_t charWidth = sStdoutWindow.charWidth;
    if (y < 0) {
        StartScrollTimer(ID_SCROLLUP);
        if (!ScrollStepDue(&lastUpStep, &lastDownStep)) {
            dragBusy = 0;
            return 0;
        }
        if (ScrollPaneLineUp(TRUE)) eraseFirst = FALSE;
        mouseY = 0;
    } else if (static_cast<WORD>(y) >= sPaneUsableHeight) {
        StartScrollTimer(ID_SCROLLDOWN);
        if (!ScrollStepDue(&lastDownStep, &lastUpStep)) {
            dragBusy = 0;
            return 0;
        }
        if (ScrollPaneLineDown(TRUE)) eraseFirst = FALSE;
        mouseY = static_cast<int32_t>(sPaneUsableHeight) - lineHeight;
    }

    // The cell under the pointer, as a document position.
    if (charWidth) mouseX = static_cast<int16_t>(mouseX - mouseX % charWidth);
    if (lineHeight)
        mouseY = mouseY - mouseY % lineHeight +
                 static_cast<int32_t>(static_cast<int64_t>(lineHeight) * sOutput.topLine);

    if (!(prevButtons & MK_LBUTTON)) TakePress();

    if (mouseX != prevX || mouseY != prevY) UpdateSelection(eraseFirst);
    dragBusy = 0;
    return 0;
}
