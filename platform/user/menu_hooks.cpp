// Start-up of the system classes and the non-client hooks: the menu bar, popups and menu
// keys, and the standard scroll bar.
#include "platform/user/dialog_internal.h"
#include "platform/user/menu_internal.h"
#include "platform/user/nonclient.h"
#include "platform/user/scrollbar_internal.h"
#include "platform/win16/user.h"

namespace plat::nc {

namespace {
void WindowDestroyed(HWND wnd) {
    menu::EndMenuMode(wnd);
    scrollbar::Forget(wnd);
    // A window's menu bar goes with it.
    if (const HMENU bar = WindowMenu(wnd)) DestroyMenu(bar);
}
}  // namespace

void InstallExtensions() {
    Hooks& h = CurrentHooks();
    h.drawMenuBar = menu::DrawBar;
    h.drawScrollBar = scrollbar::Draw;
    h.menuBarMouse = menu::BarMouse;
    h.scrollBarMouse = scrollbar::Mouse;
    h.menuKey = menu::MenuKey;
    h.keyFilter = menu::KeyFilter;
    h.overlayMouse = menu::OverlayMouse;
    h.menuTakesKey = menu::TakesKeyWhileCommandReads;
    h.menuTracking = menu::Tracking;
    h.keyElsewhere = menu::KeyElsewhere;
    h.drawOverlay = menu::DrawOverlay;
    h.nativeInputOwner = menu::PopupWindowOwner;
    h.deactivated = menu::EndMenuMode;
    h.windowDestroyed = WindowDestroyed;
    ctl::RegisterEditClass();
    ctl::RegisterStaticClass();
    ctl::RegisterButtonClass();
    ctl::RegisterDialogClass();
}

}  // namespace plat::nc
