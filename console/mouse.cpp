// The emulated mouse driver: state, handler, position queries, press and release counters and
// the left/right button swap. The pre-filter (prefilter.cpp) feeds it from window messages.
#include <cstring>

#include "console/console.h"

// State lives in one shared record, sMouse, which the calls here switch on, query and reset.
// Handler installation and the position and count queries work only between MouseEnable and
// MouseDisable. The swap lives outside that record and acts through sButtonMask, which decides the
// key-state flag that counts as left or right.
MouseState sMouse;
MouseState sMousePrev;
WORD sButtonEvent[3] = {MOUSE_LEFT_RELEASED, MOUSE_RIGHT_RELEASED, MOUSE_MIDDLE_RELEASED};
WORD sButtonMask[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
int16_t sSwapCount = 0;

void MouseEnable() {
    // Also drops the handler and its mask, so a handler must be set after this call; the swap
    // count survives.
    std::memset(&sMouse, 0, sizeof sMouse);
    sMouse.enabled = 1;
}

void MouseDisable() { sMouse.enabled = 0; }

void MouseSetHandler(WORD mask, MouseEventHandler handler) {
    if (sMouse.enabled && mask) {
        sMouse.handlerSet = 1;
        sMouse.handler = handler;
        sMouse.eventMask = mask;
    } else {
        sMouse.handlerSet = 0;
        sMouse.handler = nullptr;
        sMouse.eventMask = 0;
    }
}

WORD MouseGetState(int16_t* x, int16_t* y) {
    if (!sMouse.enabled) {
        *x = -1;
        *y = -1;
        return 0;
    }
    *x = sMouse.x;
    *y = sMouse.y;
    return sMouse.buttons;
}

namespace {

// Reading a count consumes it: after three presses the first query gives 3, the next 0.
WORD TakeCount(WORD counts[3], WORD* button, int16_t* x, int16_t* y) {
    if (!sMouse.enabled) return 0;
    const WORD index = *button;
    // A button number the driver does not have has no count; no other counter is touched.
    if (index >= 3) {
        *button = 0;
    } else {
        *button = counts[index];
        counts[index] = 0;
    }
    *x = sMouse.x;
    *y = sMouse.y;
    return sMouse.buttons;
}

}  // namespace

WORD MouseGetPress(WORD* button, int16_t* x, int16_t* y) {
    return TakeCount(sMouse.pressCount, button, x, y);
}

WORD MouseGetRelease(WORD* button, int16_t* x, int16_t* y) {
    return TakeCount(sMouse.releaseCount, button, x, y);
}

HWND MouseLastWindow() { return sMouse.lastHwnd; }

int16_t MouseSwapOn() {
    ++sSwapCount;
    // The count may go negative: after one MouseSwapOff from 0, the first MouseSwapOn only returns
    // to 0 and the buttons stay unswapped.
    if (sSwapCount > 0) {
        sButtonMask[0] = MK_RBUTTON;
        sButtonMask[1] = MK_LBUTTON;
    }
    return sSwapCount;
}

int16_t MouseSwapOff() {
    --sSwapCount;
    if (sSwapCount <= 0) {
        sButtonMask[0] = MK_LBUTTON;
        sButtonMask[1] = MK_RBUTTON;
    }
    return sSwapCount;
}

int16_t MouseSwapCount() { return sSwapCount; }

WORD MouseMapButtons(WORD buttons) {
    if (sSwapCount <= 0) return buttons;
    // Exchanges bits 0 and 1 and keeps the rest: 0x11 becomes 0x12.
    return static_cast<WORD>((buttons & ~3u) | ((buttons & 1u) << 1) | ((buttons & 2u) >> 1));
}
