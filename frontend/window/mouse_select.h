// Mouse selection in the output pane: a press starts a selection or picks up one of its ends,
// a drag moves the end point, and a drag above or below the pane scrolls it one line at a time.
#pragma once

#include <cstdint>

#include "platform/win16.h"

// The events the handler is installed for: moves, the left button's presses and releases, and
// the right button's presses (a right click on a selection copies it).
constexpr WORD SELECTION_EVENT_MASK = 1 | 2 | 4 | 16;

// The mouse emulation's handler. Beyond the plain drag: a press with Alt held starts a block
// selection whatever Block Mode says; a double click selects the word under the pointer and a
// triple click its line (at the release, when the pointer stayed on the cell: a press that
// drags on is the press it always was); a right click in the pane copies a selection that has an extent; a drag
// past the pane's edge scrolls a line a step near it and up to a page a step farther out.
int16_t SelectionMouseHandler(WORD events, WORD buttons, int16_t x, int16_t y);
void StartScrollTimer(WPARAM command);
void StopScrollTimer();
void ScrollTimerProc(HWND wnd, UINT message, UINT id, DWORD time);
// 1 when a scroll step in this direction may be taken now: steps in one direction are at least
// 10 hundredths of a second apart; the first one after a change of direction is not delayed.
BOOL ScrollStepDue(int32_t* thisLastStep, int32_t* otherLastStep);

// Ends a series of clicks: the next press is a first click.
void ForgetClicks();


// The clock the steps are paced by: the run-time library's, in hundredths of a second since the
// program started. It never runs backwards, across midnight included. Tests may replace it.
using StepClock = int32_t (*)();
// Milliseconds within which a press on the same cell counts as the next click of a double or
// triple click.
constexpr DWORD MULTI_CLICK_TIME = 500;
int32_t RunTimeClock();

// The drag's auto-scroll state, reached through mouseDrag().
struct MouseDrag {
    UINT scrollTimerId = 0;
    WORD scrollTimerIdle = 1;
    WORD dragBusy = 0;
    WPARAM scrollCommand = 0;
    int32_t lastUpStep = 0;
    int32_t lastDownStep = 0;
    StepClock sStepClock = RunTimeClock;
};
MouseDrag& mouseDrag();
