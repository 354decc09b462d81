// Where the program's windows stand across its processes: this process's shown windows as it
// tells them to others, and the asking of the others (remote/peer_places.cpp).
#include <algorithm>
#include <strings.h>

#include "platform/internal/bridge.h"
#include "platform/remote/remote.h"
#include "platform/user/user_internal.h"
#include "platform/win16/user.h"

namespace plat {

bool PlacesShared() {
    user::EnsureStarted();
    return user::Display().placesShared && user::Display().placesShared();
}

std::string DesktopName() {
    user::EnsureStarted();
    return user::Display().desktopName ? user::Display().desktopName() : std::string();
}

int OwnShownWindows(const char* className, PeerWindow* out, int max) {
    if (!className || !out || max <= 0 || !PlacesShared()) return 0;
    const Backend& display = user::Display();
    int n = 0;
    for (HWND handle : user::AllWindows()) {
        if (n >= max) break;
        const user::Window* w = user::Find(handle);
        if (!w || !user::IsTopLevel(*w) || !w->nativeId || !user::IsShowing(*w) || w->sizeState != SIZE_RESTORED ||
            !w->cls || strcasecmp(w->cls->name.c_str(), className) != 0)
            continue;
        PeerWindow& found = out[n++];
        ::GetWindowRect(handle, &found.rect);
        // The title bar is what lies between the frame's corner and the window's own image.
        int frameX = 0, frameY = 0, imageX = 0, imageY = 0;
        found.titleBar = 0;
        if (display.getPosition && display.imageOrigin && display.getPosition(w->nativeId, &frameX, &frameY) &&
            display.imageOrigin(w->nativeId, &imageX, &imageY))
            found.titleBar = std::clamp(imageY - frameY, 0, 200);
    }
    return n;
}

int PeerWindows(LPCSTR className, PeerWindow* out, int max) {
    if (!className || !out || max <= 0 || !PlacesShared()) return 0;
    return remote::PeerWindows(className, DesktopName(), out, max);
}

}  // namespace plat
