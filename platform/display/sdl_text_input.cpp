// Input methods in the SDL2 back end: SDL_TEXTEDITING (the text being composed) becomes a
// COMPOSITION event, SDL_TEXTINPUT the characters typed or committed, and the caret's place
// goes to SDL_SetTextInputRect for the input method's candidate window.
//
// SDL reads the window system's events before the input method's: a key that the input method
// lets through (Escape, or a digit while a syllable is composed) comes before the text the
// input method commits for it, while the user typed the text first. So while a composition
// shows, key events are held back until the end of what SDL held at that reading, and come
// after the input method's events that came with them.
#include <algorithm>

#include "platform/display/sdl_backend.h"

namespace plat::sdl {

void pushKeyEvent(const NativeEvent& e, bool keysOwnText) {
    State& s = state();
    // A key's own text goes with it: held when the key was.
    const bool hold = keysOwnText ? !s.heldKeys.empty() : s.composing || !s.heldKeys.empty();
    if (hold) s.heldKeys.push_back(e);
    else s.pending.push_back(e);
}

void endOfEvents() {
    State& s = state();
    while (!s.heldKeys.empty()) {
        s.pending.push_back(s.heldKeys.front());
        s.heldKeys.pop_front();
    }
}

void composition(const char* utf8, int start, int length, int window) {
    State& s = state();
    NativeEvent e;
    e.type = NativeEvent::COMPOSITION;
    e.window = window;
    e.text = normalizeText(utf8 ? utf8 : "");
    e.editStart = start;
    e.editLength = length;
    s.composing = !e.text.empty();
    s.pending.push_back(e);
}

void textInput(const char* utf8, int window) {
    State& s = state();
    // Text right after a key-down that was reported is that key's; any other (an input
    // method's commit, a key that has no virtual key) stands alone.
    const bool keysOwn = s.afterKeyDown;
    for (char32_t cp : decodeUtf8(utf8 ? utf8 : "")) {
        // Control characters come as keys only.
        if (cp < 0x20 || cp == 0x7F) continue;
        NativeEvent e;
        e.type = NativeEvent::TEXT;
        e.window = window;
        e.codePoint = cp;
        e.keyless = !keysOwn;
        if (keysOwn) pushKeyEvent(e, true);
        else s.pending.push_back(e);
    }
}

void setTextInputRect(int id, int x, int y, int width, int height) {
    Window* w = find(id);
    if (!w || !w->window) return;
    // Image pixels to the window's points.
    double sx, sy;
    pixelScale(*w, &sx, &sy);
    SDL_Rect r;
    r.x = static_cast<int>(x * w->scale / sx);
    r.y = static_cast<int>(y * w->scale / sy);
    r.w = std::max(1, static_cast<int>(width * w->scale / sx));
    r.h = std::max(1, static_cast<int>(height * w->scale / sy));
    SDL_SetTextInputRect(&r);
}

}  // namespace plat::sdl
