// Where the SDL back end's windows are and which screens there are: the native window's
// position on the desktop and each display's usable bounds, both in SDL's screen coordinates.
#include <algorithm>

#include "platform/display/sdl_backend.h"

namespace plat::sdl {

void setPosition(int id, int x, int y) {
    if (Window* w = find(id)) SDL_SetWindowPosition(w->window, x, y);
}

bool getPosition(int id, int* x, int* y) {
    Window* w = find(id);
    if (!w) return false;
    SDL_GetWindowPosition(w->window, x, y);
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
        out[n++] = ScreenArea{r.x, r.y, r.w, r.h};
    }
    return n;
}

}  // namespace plat::sdl
