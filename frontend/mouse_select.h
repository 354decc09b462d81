// Mouse selection in the output pane: a press starts a selection or picks up one of its ends,
// a drag moves the end point, and a drag above or below the pane scrolls it one line at a time.
#pragma once

#include <cstdint>

#include "platform/win16.h"

// The mouse emulation's handler (installed with event mask 7).
int16_t SelectionMouseHandler(WORD events, WORD buttons, int16_t x, int16_t y);
void StartScrollTimer(WPARAM command);
void StopScrollTimer();
void ScrollTimerProc(HWND wnd, UINT message, UINT id, DWORD time);
// 1 when a scroll step in this direction may be taken now: steps in one direction are at least
// 10 hundredths of a second apart; the first one after a change of direction is not delayed.
BOOL ScrollStepDue(int32_t* thisLastStep, int32_t* otherLastStep);

// Auto-scroll state.
extern UINT scrollTimerId;
extern WORD scrollTimerIdle;
extern WORD dragBusy;
extern WPARAM scrollCommand;
extern int32_t lastUpStep;
extern int32_t lastDownStep;

// The clock the steps are paced by: the run-time library's, in hundredths of a second since the
// program started. It never runs backwards, across midnight included. Tests may replace it.
using StepClock = int32_t (*)();
extern StepClock sStepClock;
int32_t RunTimeClock();
