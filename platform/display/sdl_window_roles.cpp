// The sdl back end's windows of a special role: dialog boxes (transient for their owner, of the
// dialog type, out of the task bar, of a fixed size) and popup menus (override-redirect
// windows of their own on the screen, X11 only), and where a window's image lies on the desktop.
#include <SDL_syswm.h>

#include <algorithm>

#include "platform/display/sdl_backend.h"
#include "platform/display/x11_display.h"

namespace plat::sdl {

bool x11Handles(SDL_Window* window, void** display, unsigned long* xwindow) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
#else
    (void)window;
    (void)display;
    (void)xwindow;
    return false;
#endif
}

namespace {

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void makeDialog(int id, int ownerId) {
    Window* w = find(id);
    if (!w) return;
    SDL_SetWindowResizable(w->window, SDL_FALSE);  // min = max size hints on X11
    if (Window* owner = find(ownerId)) SDL_SetWindowModalFor(w->window, owner->window);
    void* display = nullptr;
    unsigned long xwindow = 0;
    if (x11Handles(w->window, &display, &xwindow)) x11::MarkDialog(display, xwindow);
}

int createPopup(int ownerId, int x, int y, int width, int height) {
    State& s = state();
    Window* owner = find(ownerId);
    void* display = nullptr;
    unsigned long xwindow = 0;
    // Only X11 lets a window place itself on the screen; elsewhere the menu stays inside its owner.
    if (!s.started || !owner || !x11Handles(owner->window, &display, &xwindow)) return 0;
    const int scale = owner->scale;
    width = std::max(width, 1);
    height = std::max(height, 1);
    SDL_Window* window = SDL_CreateWindow("", x * scale, y * scale, width * scale, height * scale,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU |
                                              SDL_WINDOW_SKIP_TASKBAR);
    if (!window) return 0;
    SDL_Renderer* renderer = nullptr;
    if (s.useRenderer) {
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) {
            SDL_DestroyWindow(window);
            return 0;
        }
    }
    const int id = static_cast<int>(SDL_GetWindowID(window));
    Window& w = s.windows[id];
    w.window = window;
    w.renderer = renderer;
    w.scale = scale;
    w.width = width;
    w.height = height;
    w.popup = true;
    if (x11Handles(window, &display, &xwindow)) x11::MapPopup(display, xwindow);
    return id;
}

bool imageOrigin(int id, int* x, int* y) {
    Window* w = find(id);
    if (!w) return false;
    // SDL counts a window's place from the inside of its frame: the image's own corner.
    SDL_GetWindowPosition(w->window, x, y);
    *x = floorDiv(*x, w->scale);
    *y = floorDiv(*y, w->scale);
    return true;
}

}  // namespace plat::sdl
