// The scale factor of the sdl back end's windows: VORK_SCALE; else the desktop's setting (the
// X resource Xft.dpi that desktops set with their scale, or GDK_SCALE); else the display's
// resolution as SDL reports it. An automatic factor is lowered until the display still holds
// a 640 x 480 image.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

#include "platform/display/scale.h"
#include "platform/display/sdl_backend.h"

namespace plat::sdl {

namespace {

// The Xft.dpi resource of the display's resource database, or 0.
double x11ResourceDpi(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    const char* db = XResourceManagerString(info.info.x11.display);
    if (!db) return 0;
    // Lines "name:\tvalue"; only the exact name counts.
    for (const char* line = db; *line;) {
        const char* end = std::strchr(line, '\n');
        const size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
        static const char kName[] = "Xft.dpi:";
        if (length > sizeof kName - 1 && std::strncmp(line, kName, sizeof kName - 1) == 0)
            return std::atof(line + sizeof kName - 1);
        if (!end) break;
        line = end + 1;
    }
    return 0;
}

int desktopScale(SDL_Window* window) {
    if (const double dpi = x11ResourceDpi(window); dpi > 0) return display::ScaleForDpi(dpi);
    if (const char* gdk = std::getenv("GDK_SCALE"); gdk && gdk[0] >= '1' && gdk[0] <= '9' && gdk[1] == 0)
        return std::min(gdk[0] - '0', display::MAX_SCALE);
    float dpi = 0;
    const int index = SDL_GetWindowDisplayIndex(window);
    if (index >= 0 && SDL_GetDisplayDPI(index, nullptr, &dpi, nullptr) == 0) return display::ScaleForDpi(dpi);
    return 1;
}

}  // namespace

int chooseScale(SDL_Window* window) {
    const char* asked = std::getenv("VORK_SCALE");
    if (asked && *asked) return display::ScaleFromEnvironment(1);
    int factor = desktopScale(window);
    SDL_Rect usable;
    const int index = SDL_GetWindowDisplayIndex(window);
    if (index >= 0 && SDL_GetDisplayUsableBounds(index, &usable) == 0 && usable.w > 0 && usable.h > 0)
        while (factor > 1 && (usable.w / factor < 640 || usable.h / factor < 480)) --factor;
    return factor;
}

}  // namespace plat::sdl
