// Test access to the headless display: inject input, read pixels, snapshot windows, and read
// the message boxes and beeps the platform recorded. Only tests and benchmarks include this.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/internal/surface.h"
#include "platform/win16/types.h"

namespace headless {

// True when the headless back end is the one running (VORK_DISPLAY=headless).
bool Active();

// Input, in client coordinates of `wnd` (the platform routes it as a real pointer event
// at that place would be routed). Buttons: 0 left, 1 right, 2 middle.
// Mouse events carry the modifiers of the last key event (KeyDown(VK_MENU, MOD_ALT) holds Alt).
void MouseMove(HWND wnd, int x, int y);
void MouseDown(HWND wnd, int x, int y, int button = 0);
void MouseUp(HWND wnd, int x, int y, int button = 0);
void Wheel(HWND wnd, int x, int y, int notches);  // positive: away from the user (up)
// A key by virtual-key code with its modifiers; `text` is the character it types, if any
// (Windows-1252), which TranslateMessage turns into WM_CHAR. Delivered as the sdl back end
// reports a chord: the modifiers' own keys go down first and come up last, and a modifier
// key's key-down already carries its own modifier bit.
enum Modifier { MOD_NONE = 0, MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4 };
void KeyPress(unsigned virtualKey, int modifiers = MOD_NONE, int text = 0);
// One key-down or key-up alone, with the modifiers held at that moment (a key held down
// repeats its key-down; a modifier key's key-down carries its own bit, its key-up does not).
void KeyDown(unsigned virtualKey, int modifiers = MOD_NONE);
void KeyUp(unsigned virtualKey, int modifiers = MOD_NONE);
// A key-down or key-up that the display makes of its own and the user did not press or
// release in the window (as the sdl back end reports Alt at a focus change or after a window
// manager's chord).
void UnseenKey(unsigned virtualKey, int modifiers, bool down);
void TypeText(const char* text);  // one key press per character
// Text committed without keys, as an input method or a paste of keys delivers it: one text
// event per code point of the UTF-8 text (TranslateMessage is not involved).
void TypeUtf8(const char* utf8);
// An input method's composition as the sdl back end reports SDL_TEXTEDITING: the text being
// composed (UTF-8; empty when the composition ended), and the part of it the input method
// works on as SDL gives it, in characters: from `start`, `length` long; a length of -1 makes
// `start` the caret's place. Its commit is TypeUtf8.
void Compose(const char* utf8, int start, int length);
// Where the window last said its caret stands for the input method's candidates, in its
// top-level window's image (left, top, right, bottom); false when it has not said.
bool TextInputRect(HWND topLevel, RECT* rect);
// A button press or release at native pixels of a top-level window, as the display reports
// it: when the display scales, a native pixel is a part of one image pixel.
void NativeMouse(HWND topLevel, int x, int y, bool down, int button = 0);

// Scaling: top-level windows made after SetScale(f) are shown at factor f (1, 2 or 3; 0 lets
// VORK_SCALE decide, as at start-up). Input given above in client coordinates is delivered at
// the native pixels of the scaled display, and the presented image is the scaled one.
void SetScale(int factor);
int Scale(HWND topLevel);
// Processes every pending message (including paints and due timers) and returns; a WM_QUIT
// stops it and stays pending for the program's own loop.
void Pump();
// Pumps until `done` holds or `timeoutMs` has passed; whether it held. For what another
// process sends, which arrives a moment after that process has sent it.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Native window events, as the user's window system would send them to a top-level window.
void Resize(HWND topLevel, int width, int height);  // the composed (outer) size, at least the minimum
void Close(HWND topLevel);                            // the close button
void DestroyNative(HWND topLevel);                    // another client destroys the native window
void Expose(HWND topLevel);                           // the window must be shown again
void Minimize(HWND topLevel);
void Maximize(HWND topLevel);
void Restore(HWND topLevel);
void Activate(HWND topLevel, bool gained);            // the native window gains or loses focus
void DropFile(HWND topLevel, const std::string& utf8Path);  // a file dropped on the window

// Where the native window is on the desktop; MoveNative moves it as the user or the window
// manager would (the platform learns of it when it asks).
void NativePosition(HWND topLevel, int* x, int* y);
void MoveNative(HWND topLevel, int x, int y);
// The screens' usable areas that the display reports, the primary first (left, top, right,
// bottom); an empty list: the display does not tell. One screen of 1024 x 768 at the start.
void SetScreens(const std::vector<RECT>& screens);
// Whether the display says that window places are shared with the program's other processes,
// as on an X11 desktop (plat::PeerWindows); false at the start: each process's desktop is its own.
void SharePlaces(bool shared);
// The name of the desktop this process's windows lie on ("" at the start): processes whose
// places are shared tell each other of their windows only when the names are the same, as
// processes on different X displays do not.
void SetDesktopName(const std::string& name);

// What the display shows: how often a window was presented and its last image (scaled when
// the window is).
int PresentCount(HWND topLevel);
const plat::Surface* PresentedImage(HWND topLevel);

// Whether a dialog box's native window was made a dialog of the owner's native window (kept
// above it, of the dialog type, of a fixed size).
bool IsNativeDialogOf(HWND dialog, HWND owner);
// The popup menu open in a native window of its own: its place on the desktop (left, top,
// right, bottom) and its last image; false when no popup window is open.
bool OpenPopupWindow(RECT* onDesktop, const plat::Surface** image);

// The smallest (outer) size the native window was given; 0 x 0 when none.
void MinimumSize(HWND topLevel, int* width, int* height);

// The icon given to a top-level window's native window (0xAARRGGBB pixels; empty for none).
std::vector<uint32_t> WindowIcon(HWND topLevel, int* width, int* height);

// The host clipboard of the headless display (UTF-8).
void SetHostClipboard(const std::string& utf8);
std::string HostClipboard();
// The primary selection of the headless display (UTF-8), as another program's selected text.
void SetPrimarySelection(const std::string& utf8);
// The primary selection as the program last offered it (or SetPrimarySelection set it).
std::string PrimarySelection();

// Pixels.
const plat::Surface* ClientSurface(HWND wnd);
// The composed image of a top-level window (non-client parts and children included).
plat::Surface Compose(HWND topLevel);
bool WritePng(HWND topLevel, const char* path);
bool WritePng(const plat::Surface& surface, const char* path);

// What the platform recorded.
struct RecordedMessageBox {
    std::string text;  // text and caption as UTF-8
    std::string caption;
    UINT type;
};
const std::vector<RecordedMessageBox>& MessageBoxes();
void ClearMessageBoxes();
int BeepCount();

}  // namespace headless
