// Private to the scroll bar code: the state of a window's standard vertical scroll bar and
// the non-client hooks that draw it and take its input.
#pragma once

#include "platform/internal/surface.h"
#include "platform/win16/types.h"

namespace plat::scrollbar {

struct State {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
};

// The state of a window's bar (the default range 0..100 until set); the window need not
// have WS_VSCROLL.
State Get(HWND wnd);

void Draw(HWND wnd, Surface& surface);
void Mouse(HWND wnd, UINT message, int x, int y, WPARAM keys);
void Forget(HWND wnd);

}  // namespace plat::scrollbar
