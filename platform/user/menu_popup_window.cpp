// Popup menus in native windows of their own on the screen, where the display has them: the
// place a popup takes on the screen (below its bar item, or above it where there is no room
// below, moved left to stay on the screen, as toolkits place menus), the native window that
// shows it, and the way back from that window's input to the menu code, which works in the
// owner's image coordinates whether the popup lies inside the owner or beyond it.
#include <algorithm>

#include "platform/user/menu_internal.h"
#include "platform/user/user_internal.h"
#include "platform/win16/gdi.h"

namespace plat::menu {
namespace {

struct PopupWindow {
    int nativeId = 0;
    HWND owner = 0;
    RECT place{};  // in the owner's image coordinates
};
PopupWindow sWindow;
bool sRefused = false;  // the display made no popup window: popups are drawn in their owner

const Backend& Display() { return user::Display(); }

int OwnerNative(HWND owner) {
    const user::Window* w = user::Find(owner);
    return w ? w->nativeId : 0;
}

// The screen area holding desktop point (x, y), else the first; false when the display tells none.
bool AreaAt(int x, int y, ScreenArea* out) {
    ScreenArea areas[16];
    const int n = Display().screenAreas ? Display().screenAreas(areas, 16) : 0;
    if (n <= 0) return false;
    *out = areas[0];
    for (int i = 0; i < n; ++i) {
        const ScreenArea& a = areas[i];
        if (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height) {
            *out = a;
            break;
        }
    }
    return true;
}

}  // namespace

bool NativePopups() { return !sRefused && Display().createPopup && Display().imageOrigin; }

RECT PlaceOnScreen(HWND owner, const RECT& anchor, int width, int height) {
    int ox = 0, oy = 0;
    if (!Display().imageOrigin || !Display().imageOrigin(OwnerNative(owner), &ox, &oy)) ox = oy = 0;
    // Desktop coordinates from here on.
    int x = ox + anchor.left, y = oy + anchor.bottom + 1;
    ScreenArea area;
    if (AreaAt(x, oy + anchor.top, &area)) {
        const int top = area.y, bottom = area.y + area.height;
        const int roomBelow = bottom - y, roomAbove = oy + anchor.top - top;
        if (height > roomBelow) {
            if (height <= roomAbove || roomAbove > roomBelow) y = oy + anchor.top - height;  // flipped up
            y = std::max(top, std::min(y, bottom - height));
        }
        x = std::max(area.x, std::min(x, area.x + area.width - width));
    }
    RECT r;
    r.left = static_cast<int16_t>(x - ox);
    r.top = static_cast<int16_t>(y - oy);
    r.right = static_cast<int16_t>(x - ox + width);
    r.bottom = static_cast<int16_t>(y - oy + height);
    return r;
}

bool ShowPopupWindow(HWND owner, const RECT& place, const Surface& image) {
    if (!NativePopups()) return false;
    const bool same = sWindow.nativeId && sWindow.owner == owner && EqualRect(&sWindow.place, &place);
    if (!same) {
        HidePopupWindow();
        int ox = 0, oy = 0;
        const int ownerId = OwnerNative(owner);
        if (!Display().imageOrigin(ownerId, &ox, &oy)) ox = oy = 0;
        sWindow.nativeId = Display().createPopup(ownerId, ox + place.left, oy + place.top, place.right - place.left,
                                                 place.bottom - place.top);
        if (!sWindow.nativeId) {
            sRefused = true;
            return false;
        }
        sWindow.owner = owner;
        sWindow.place = place;
    }
    Display().present(sWindow.nativeId, image);
    return true;
}

void HidePopupWindow() {
    if (sWindow.nativeId) Display().destroyWindow(sWindow.nativeId);
    sWindow = PopupWindow{};
}

bool PopupWindowOwner(int nativeId, HWND* owner, int* dx, int* dy) {
    if (nativeId == 0 || nativeId != sWindow.nativeId || !user::Find(sWindow.owner)) return false;
    *owner = sWindow.owner;
    *dx = sWindow.place.left;
    *dy = sWindow.place.top;
    return true;
}

}  // namespace plat::menu
