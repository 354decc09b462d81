// What the headless display's test interface asks of the windows: the native window of a
// handle, image coordinates, presenting and composing (internal/bridge.h).
#include "platform/internal/bridge.h"
#include "platform/user/user_internal.h"

namespace plat {

void StartWindowing() { user::EnsureStarted(); }

int NativeWindowOf(HWND wnd) {
    user::Window* top = user::TopLevel(user::Find(wnd));
    return top ? top->nativeId : 0;
}

POINT ClientToImage(HWND wnd, POINT client) { return nc::ClientToImage(wnd, client); }

void PresentWindows() { user::PresentAll(); }

bool ComposeTopLevel(HWND wnd, Surface* image) {
    user::Window* top = user::TopLevel(user::Find(wnd));
    if (!top) return false;
    user::ComposeInto(*top, *image);
    return true;
}

}  // namespace plat
