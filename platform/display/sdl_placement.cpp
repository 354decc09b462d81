// Where the SDL back end's windows are and which screens there are, in SDL's screen
// coordinates. A window's place is that of its frame, where the window manager draws one: the
// corner the user sees, and the one a window manager places a new window by. SDL itself counts
// from the inside of the frame once it knows the frame's size, so both ways of counting meet.
// A scaled display's coordinates are divided by the scale, as all the system's are.
#include <algorithm>

#include "platform/display/sdl_backend.h"

namespace plat::sdl {
namespace {

// The frame's widths at the left and the top; 0 while the window manager has not told them.
void frameSize(SDL_Window* window, int* left, int* top) {
    int t = 0, l = 0, b = 0, r = 0;
    if (SDL_GetWindowBordersSize(window, &t, &l, &b, &r) != 0) t = l = 0;
    *left = std::max(l, 0);
    *top = std::max(t, 0);
}

// The scale of the windows (1 until the first window decided it).
int factor() { return std::max(state().scale, 1); }

// Rounds toward minus infinity: a screen to the left of or above the first has negative places.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void setPosition(int id, int x, int y) {
    Window* w = find(id);
    if (!w) return;
    int left = 0, top = 0;
    frameSize(w->window, &left, &top);
    SDL_SetWindowPosition(w->window, x * w->scale + left, y * w->scale + top);
}

bool getPosition(int id, int* x, int* y) {
    Window* w = find(id);
    if (!w) return false;
    int left = 0, top = 0;
    frameSize(w->window, &left, &top);
    SDL_GetWindowPosition(w->window, x, y);
    *x = floorDiv(*x - left, w->scale);
    *y = floorDiv(*y - top, w->scale);
    return true;
}

int screenAreas(ScreenArea* out, int max) {
    if (!state().started || max <= 0) return 0;
    const int displays = SDL_GetNumVideoDisplays();
    int n = 0;
    for (int i = 0; i < displays && n < max; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) continue;
        if (r.w <= 0 || r.h <= 0) continue;
        const int f = factor();
        out[n++] = ScreenArea{floorDiv(r.x, f), floorDiv(r.y, f), r.w / f, r.h / f};
    }
    return n;
}

}  // namespace plat::sdl
