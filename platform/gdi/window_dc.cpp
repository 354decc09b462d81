// Device contexts on a window's client surface, for GetDC and BeginPaint.
#include "platform/gdi/gdi_internal.h"
#include "platform/internal/bridge.h"

namespace plat {

HDC CreateWindowDC(HWND wnd) {
    Surface* surface = WindowSurface(wnd);
    if (!surface) return 0;
    return gdi::NewDC(surface, wnd);
}

}  // namespace plat
