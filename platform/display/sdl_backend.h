// Shared state of the SDL2 back end. Private to platform/display/sdl*.cpp.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "platform/display/backend.h"

namespace plat::sdl {

// One native top-level window. Its native id is the SDL window id.
struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;  // the last presented image, streamed
    int textureWidth = 0, textureHeight = 0;
    // Size in image pixels as last reported or set, so that the echo of our own setSize
    // is not reported back as a user resize.
    int width = 0, height = 0;
    enum State { NORMAL, MINIMIZED, MAXIMIZED } state = NORMAL;
    float wheelRest = 0;  // fraction of a wheel notch not yet reported
};

struct State {
    std::atomic<bool> started{false};  // read by wake() on any thread
    bool videoOpen = false;  // the availability test opened the display and kept it for start()
    uint32_t wakeEvent = 0;  // registered user event type
    std::map<int, Window> windows;
    std::deque<NativeEvent> pending;  // translated, not yet returned
};

State& state();
std::atomic<bool>& wakePending();
Window* find(int id);

// Image pixels per window point (1 unless the display scales), per axis.
void pixelScale(const Window& w, double* sx, double* sy);
// Redraws the window from its texture (after an expose, or after a present).
void redraw(Window& w);

// Translates one SDL event into zero or more native events appended to state().pending.
void translate(const SDL_Event& event);
bool waitEvent(int timeoutMs, NativeEvent* out);
void wake();

// Keys: the virtual-key code of a key (0 for keys we do not report) and the modifier bits.
unsigned virtualKey(const SDL_Keysym& key);
int modifierBits(Uint16 mod);

// The native window's place on the desktop and the screens' usable areas (sdl_placement.cpp).
void setPosition(int id, int x, int y);
bool getPosition(int id, int* x, int* y);
int screenAreas(ScreenArea* out, int max);

int messageBox(int ownerId, const char* textUtf8, const char* captionUtf8, unsigned type);
void beep();

// The code points of UTF-8 text; malformed bytes become U+FFFD.
std::u32string decodeUtf8(const char* text);
// UTF-8 text made valid (malformed bytes replaced by U+FFFD) with CR LF and lone CR as LF.
std::string normalizeText(const char* text);

}  // namespace plat::sdl
