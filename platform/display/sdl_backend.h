// Shared state of the SDL2 back end. Private to platform/display/sdl*.cpp.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "platform/internal/host_text.h"

#include "platform/display/backend.h"
#include "platform/internal/surface.h"

namespace plat::sdl {

// One native top-level window. Its native id is the SDL window id. It is shown through its
// window surface (no GL stack), or through a renderer when VORK_PRESENT=renderer asks for one
// or the window has no surface.
struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // null on the window-surface path
    SDL_Texture* texture = nullptr;    // the last presented image, streamed
    int textureWidth = 0, textureHeight = 0;
    // Window-surface path: a copy of the last presented image, unscaled, kept only for a
    // scaled window or a surface of another pixel format than ours (an unscaled one of ours is
    // itself that copy).
    Surface shown;
    int shownWidth = 0, shownHeight = 0;  // the size of the last presented image
    SDL_Surface* surface = nullptr;  // the window surface last drawn into
    int surfaceWidth = 0, surfaceHeight = 0;  // its size then
    bool surfaceStale = true;   // the window surface must be drawn whole at the next present
    int scale = 1;              // native pixels per image pixel, each way
    // Size in image pixels as last reported or set, so that the echo of our own setSize
    // is not reported back as a user resize.
    int width = 0, height = 0;
    enum State { NORMAL, MINIMIZED, MAXIMIZED } state = NORMAL;
    bool fitted = false;  // fitted on its screen when first shown
    bool framed = false;  // fitted with the frame's size known
    float wheelRest = 0;  // fraction of a wheel notch not yet reported
    bool popup = false;   // a popup menu's window
    // Another client destroyed the native window: nothing may wait for the server's answer
    // about it (SDL would wait for ever for the unmapping of a hidden one).
    bool gone = false;
};

struct State {
    std::atomic<bool> started{false};  // read by wake() on any thread
    bool videoOpen = false;  // the availability test opened the display and kept it for start()
    std::string failure;     // why the availability test could not open a display
    uint32_t wakeEvent = 0;  // registered user event type
    std::map<int, Window> windows;
    std::deque<NativeEvent> pending;  // translated, not yet returned
    bool useRenderer = false;  // VORK_PRESENT=renderer
    bool rawKeys = false;      // X11: the X event under each SDL key event is seen first
    int scale = 0;             // the windows' scale factor; 0 until the first window decides it
    int lastFocused = 0;       // the window that had the keyboard focus last
    HostTextRef offered;       // the clipboard text offered last
    // Input methods (sdl_text_input.cpp): whether a composition is shown, whether the event
    // translated last was a key-down that was reported, and the key events held back.
    bool composing = false;
    bool afterKeyDown = false;
    std::deque<NativeEvent> heldKeys;
};

State& state();
std::atomic<bool>& wakePending();
Window* find(int id);

// Native pixels per window point (1 unless the display scales a renderer's output), per axis.
void pixelScale(const Window& w, double* sx, double* sy);
// Shows the window's last image again whole (after an expose).
void redraw(Window& w);
// Shows `image` in the window: on the window-surface path only what changed since the last.
void present(Window& w, const Surface& image);
// The scale factor for windows on this display: VORK_SCALE, else the desktop's setting, else
// the display's resolution. `window` is a first, hidden window to ask about its display.
int chooseScale(SDL_Window* window);

// Translates one SDL event into zero or more native events appended to state().pending.
void translate(const SDL_Event& event);
bool waitEvent(int timeoutMs, NativeEvent* out);
// The end of what SDL held at one reading: the key events held back go to state().pending.
void endOfEvents();

// Input methods (sdl_text_input.cpp). A key event, or the text of the key-down just before,
// for state().pending, or held back while a composition shows; an input method's composition
// and its committed text; the caret's place for the input method's candidates.
void pushKeyEvent(const NativeEvent& event, bool keysOwnText);
void composition(const char* utf8, int start, int length, int window);
void textInput(const char* utf8, int window);
void setTextInputRect(int id, int x, int y, int width, int height);
void wake();

// Keys: the virtual-key code of a key (0 for keys we do not report) and the modifier bits.
unsigned virtualKey(const SDL_Keysym& key);
int modifierBits(Uint16 mod);

// The native window's place on the desktop and the screens' usable areas (sdl_placement.cpp).
void setPosition(int id, int x, int y);
bool getPosition(int id, int* x, int* y);
int screenAreas(ScreenArea* out, int max);
// Makes the window, with the frame the window manager gave it, lie inside the usable area of
// its screen: smaller where it is larger (never below its minimum size), moved in where it
// sticks out. A maximised or full-screen window is left as it is. With `onlyFramed`, nothing is
// done while the frame's size is not known. Whether it was known.
bool fitOnScreen(Window& w, bool onlyFramed);

// Windows of a special role (sdl_window_roles.cpp): dialog boxes, popup menus, the image's
// place; and the Xlib display and window of an SDL window on X11 (false elsewhere).
void makeDialog(int id, int ownerId);
int createPopup(int ownerId, int x, int y, int width, int height);
bool imageOrigin(int id, int* x, int* y);
bool x11Handles(SDL_Window* window, void** display, unsigned long* xwindow);

int messageBox(int ownerId, const char* textUtf8, const char* captionUtf8, unsigned type);
void beep();

// The code points of UTF-8 text; malformed bytes become U+FFFD.
std::u32string decodeUtf8(const char* text);
// UTF-8 text made valid (malformed bytes replaced by U+FFFD) with CR LF and lone CR as LF.
std::string normalizeText(const char* text);

}  // namespace plat::sdl
