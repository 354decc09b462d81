// Where the SDL back end's windows are and which screens there are, in SDL's screen
// coordinates. A window's place is that of its frame, where the window manager draws one: the
// corner the user sees, and the one a window manager places a new window by. SDL itself counts
// from the inside of the frame once it knows the frame's size, so both ways of counting meet.
// A scaled display's coordinates are divided by the scale, as all the system's are. A window
// shown for the first time is fitted, frame and all, into the usable area of its screen; the
// window manager tells the frame's size only a moment after the window is mapped, and the
// window is fitted again when it does.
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

bool fitOnScreen(Window& w, bool onlyFramed) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(w.window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::max(bottom, 0);
    right = std::max(right, 0);
    const bool framed = top || left || bottom || right;
    if (onlyFramed && !framed) return false;
    const int index = SDL_GetWindowDisplayIndex(w.window);
    SDL_Rect area;
    if (index < 0 || (SDL_GetDisplayUsableBounds(index, &area) != 0 && SDL_GetDisplayBounds(index, &area) != 0) ||
        area.w <= 0 || area.h <= 0)
        return framed;
    if (SDL_GetWindowFlags(w.window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED))
        return framed;
    int x = 0, y = 0, width = 0, height = 0, minWidth = 0, minHeight = 0;
    SDL_GetWindowPosition(w.window, &x, &y);
    SDL_GetWindowSize(w.window, &width, &height);
    SDL_GetWindowMinimumSize(w.window, &minWidth, &minHeight);
    double sx = 1, sy = 1;
    pixelScale(w, &sx, &sy);
    // The largest size whose frame fits, in whole image pixels; never below the minimum.
    auto fit = [&](int size, int room, int minimum, double perPoint) {
        if (size <= room) return size;
        const int image = static_cast<int>(room * perPoint) / w.scale;
        return std::max(static_cast<int>(image * w.scale / perPoint), minimum);
    };
    const int newWidth = fit(width, area.w - left - right, minWidth, sx);
    const int newHeight = fit(height, area.h - top - bottom, minHeight, sy);
    // The frame's corner moved in so that the frame ends inside the area, else to its corner.
    auto place = [](int frameStart, int frameLength, int low, int length) {
        if (frameStart + frameLength > low + length) frameStart = low + length - frameLength;
        return std::max(frameStart, low);
    };
    const int newX = place(x - left, left + newWidth + right, area.x, area.w) + left;
    const int newY = place(y - top, top + newHeight + bottom, area.y, area.h) + top;
    if (newWidth != width || newHeight != height) SDL_SetWindowSize(w.window, newWidth, newHeight);
    if (newX != x || newY != y) SDL_SetWindowPosition(w.window, newX, newY);
    return framed;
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
