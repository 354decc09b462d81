// The non-client parts of a window (menu bar band, vertical scroll bar band, border) and the
// hooks through which the menu and scroll bar code draws them and takes input aimed at them.
//
// Layout of a window's outer rectangle, outside in:
//   border   1 px on every side, for child windows with WS_BORDER (top-level windows have the
//            native frame and title bar instead, so nothing is drawn for them);
//   menu bar MenuBarHeight() px across the top, for top-level windows with a menu;
//   scroll   SCROLLBAR_WIDTH px down the right side below the menu bar, for WS_VSCROLL;
//   client   the rest.
// Until hooks are installed the menu bar and scroll bar bands are drawn as plain grey bands.
//
// Each part is drawn into a surface of its own (the part's size), redrawn only when the part
// is marked dirty (InvalidateNonClient, a resize, a change of menu) and placed around the
// client surface when the window is composed.
#pragma once

#include <stddef.h>  // surface.h uses size_t

#include "platform/internal/surface.h"
#include "platform/win16/types.h"

namespace plat::nc {

constexpr int SCROLLBAR_WIDTH = 16;
constexpr int BORDER_WIDTH = 1;
// SYSTEM_FONT's cell height + 4.
int MenuBarHeight();

enum Part { PART_NONE, PART_CLIENT, PART_MENUBAR, PART_VSCROLL, PART_BORDER };

struct Hooks {
    // Draw the part into `surface`, which already has the part's size. Null: plain grey band.
    void (*drawMenuBar)(HWND wnd, Surface& surface) = nullptr;
    void (*drawScrollBar)(HWND wnd, Surface& surface) = nullptr;
    // Mouse input aimed at a part. `message` is WM_MOUSEMOVE, WM_[LRM]BUTTONDOWN or ..UP,
    // `x`, `y` are in the part's own coordinates (they run outside it while a button that was
    // pressed on the part is held: the part keeps the pointer until every button is up).
    // `keys` holds the MK_* flags. Called from the message loop, where a hook may run a modal
    // loop of its own (GetMessage/PeekMessage are re-entrant).
    void (*menuBarMouse)(HWND wnd, UINT message, int x, int y, WPARAM keys) = nullptr;
    void (*scrollBarMouse)(HWND wnd, UINT message, int x, int y, WPARAM keys) = nullptr;
    // DefWindowProc passes WM_SYSKEYDOWN, WM_SYSKEYUP and WM_SYSCHAR here with the top-level
    // window that owns them (Alt, F10 and Alt+letter open the menu bar).
    void (*menuKey)(HWND topLevel, UINT message, WPARAM wParam, LPARAM lParam) = nullptr;
    // Every keyboard message (WM_KEYDOWN/UP, WM_SYSKEYDOWN/UP, WM_CHAR, WM_SYSCHAR) is offered
    // here before GetMessage hands it out; true swallows it (an open menu takes the keys). Button
    // presses come here too and are never swallowed: a click while Alt is held disarms Alt.
    bool (*keyFilter)(const MSG& msg) = nullptr;
    // Every mouse event is offered here first, as it arrives from the display, in composed-image
    // coordinates of its top-level window; true swallows it (an open popup menu drawn over the
    // window takes the pointer).
    bool (*overlayMouse)(HWND topLevel, UINT message, int x, int y, WPARAM keys) = nullptr;
    // Drawn over a top-level window's composed image last (open popup menus).
    void (*drawOverlay)(HWND topLevel, Surface& image) = nullptr;
    // A native window of no window of ours (an open popup menu's): the top-level window whose
    // input its mouse events are, and where the native window's top-left pixel lies in that
    // window's composed image. False: the event is for nothing.
    bool (*nativeInputOwner)(int nativeId, HWND* topLevel, int* dx, int* dy) = nullptr;
    // While a console command reads keys the windows keep those that mean something to them.
    // menuTakesKey: whether the menu takes this key-down of `topLevel` (every key while menu
    // mode is on; else Alt, F10 and Alt with the mnemonic of a bar item). menuTracking: whether
    // menu mode is on (the menu then takes the pointer too). keyElsewhere: a key-down went to the
    // command instead, so a lone Alt's release after it is no menu key.
    bool (*menuTakesKey)(HWND topLevel, unsigned virtualKey, int modifiers) = nullptr;
    bool (*menuTracking)() = nullptr;
    void (*keyElsewhere)() = nullptr;
    // A top-level window lost the focus to another program's window (open menus close).
    void (*deactivated)(HWND topLevel) = nullptr;
    // A window is being destroyed (after WM_DESTROY): drop per-window state kept for it.
    void (*windowDestroyed)(HWND wnd) = nullptr;
};

// The hooks in force; the menu and scroll bar code fills them in from InstallExtensions.
Hooks& CurrentHooks();

// Called once when the platform's windowing starts (the first RegisterClass or CreateWindow):
// registers the system window classes ("edit", "static", "button") and installs the hooks.
// nonclient_default.cpp gives a definition that does nothing; the control and menu code
// replaces that file with its own.
void InstallExtensions();

// Marks a window's non-client parts for redrawing and its top-level window for presenting.
void InvalidateNonClient(HWND wnd);
// The rectangle of a part in window coordinates (0, 0 = the outer top-left); false when the
// window has no such part.
bool PartRect(HWND wnd, Part part, RECT* rect);
// The menu handle held by a top-level window (given to CreateWindow). Changing it adds or
// removes the menu bar band: the client area changes and the window gets WM_SIZE.
HMENU WindowMenu(HWND wnd);
void SetWindowMenu(HWND wnd, HMENU menu);
// The top-level window a window belongs to (itself for a top-level window).
HWND TopLevelOf(HWND wnd);
// Converts client coordinates of a window to composed-image coordinates of its top-level.
POINT ClientToImage(HWND wnd, POINT point);

}  // namespace plat::nc
