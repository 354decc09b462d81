// The sdl back end's input method events, fed as SDL delivers them with ibus (the sequences
// were read from SDL under Xvfb with ibus-hangul): SDL_TEXTEDITING becomes a composition,
// SDL_TEXTINPUT after it a commit that no key owns, and a key that SDL reports before the commit
// the input method made for it comes after it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/display/sdl_backend.h"
#include "platform/internal/bridge.h"
#include "platform/win16.h"

namespace {

using plat::NativeEvent;

SDL_Event Key(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.windowID = 1;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    return e;
}

SDL_Event Editing(const char* text, int start, int length) {
    SDL_Event e;
    SDL_zero(e);
    if (std::strlen(text) >= SDL_TEXTEDITINGEVENT_TEXT_SIZE) {
        // A long composition: SDL hands over a text of its own making.
        e.type = SDL_TEXTEDITING_EXT;
        e.editExt.windowID = 1;
        e.editExt.text = SDL_strdup(text);
        e.editExt.start = start;
        e.editExt.length = length;
        return e;
    }
    e.type = SDL_TEXTEDITING;
    e.edit.windowID = 1;
    SDL_strlcpy(e.edit.text, text, sizeof e.edit.text);
    e.edit.start = start;
    e.edit.length = length;
    return e;
}

SDL_Event Input(const char* text) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = 1;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    return e;
}

// The native events one reading of SDL's queue makes, each as a short word.
std::vector<std::string> Translate(const std::vector<SDL_Event>& events) {
    auto& s = plat::sdl::state();
    s.pending.clear();
    s.composing = false;
    s.afterKeyDown = false;
    for (const SDL_Event& e : events) plat::sdl::translate(e);
    plat::sdl::endOfEvents();
    std::vector<std::string> out;
    for (const NativeEvent& e : s.pending) {
        switch (e.type) {
            case NativeEvent::KEY_DOWN: out.push_back("down " + std::to_string(e.virtualKey)); break;
            case NativeEvent::KEY_UP: out.push_back("up " + std::to_string(e.virtualKey)); break;
            case NativeEvent::TEXT:
                out.push_back(std::string(e.keyless ? "commit " : "text ") + plat::ToUtf8(e.codePoint));
                break;
            case NativeEvent::COMPOSITION:
                out.push_back("compose '" + e.text + "' " + std::to_string(e.editStart) + " " +
                              std::to_string(e.editLength));
                break;
            default: out.push_back("other"); break;
        }
    }
    s.pending.clear();
    s.composing = false;
    return out;
}

using Words = std::vector<std::string>;

TEST(SdlTextInputTest, CompositionsAndCommitsInTheOrderTyped) {
    const std::string escape = std::to_string(VK_ESCAPE), one = std::to_string('1'), a = std::to_string('A');
    // "gk" composes 하 (ibus marks the syllable as the part it works on); Escape commits it and
    // goes on to the window, SDL reporting the key first.
    EXPECT_EQ(Translate({Editing("\xE3\x85\x8E", 0, 1), Editing("\xED\x95\x98", 0, 1),
                         Key(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), Editing("", 0, -1),
                         Input("\xED\x95\x98"), Editing("", 0, -1), Key(SDL_KEYUP, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)}),
              (Words{"compose 'ㅎ' 0 1", "compose '하' 0 1", "compose '' 0 -1", "commit 하", "compose '' 0 -1",
                     "down " + escape, "up " + escape}));
    // A digit while a syllable is composed: the syllable first, then the digit with its text.
    EXPECT_EQ(Translate({Editing("\xED\x95\x9C", 0, 1), Key(SDL_KEYDOWN, SDLK_1, SDL_SCANCODE_1), Input("1"),
                         Editing("", 0, -1), Input("\xED\x95\x9C")}),
              (Words{"compose '한' 0 1", "compose '' 0 -1", "commit 한", "down " + one, "text 1"}));
    // With nothing composed, keys and their text come as they are.
    EXPECT_EQ(Translate({Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), Input("a"), Key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A)}),
              (Words{"down " + a, "text a", "up " + a}));
    // A commit after a key that was not the input method's (Enter typed before) is no key's text.
    EXPECT_EQ(Translate({Key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN), Key(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN),
                         Input("\xEA\xB0\x80")}),
              (Words{"down 13", "up 13", "commit 가"}));
    // A composition too long for SDL's short event comes whole (and its text is given back).
    const std::string longText = "\xE3\x81\x8B\xE3\x82\x93\xE3\x81\x98\xE3\x81\xB8\xE3\x82\x93\xE3\x81\x8B"
                                 "\xE3\x82\x93\xE3\x81\xB8\xE3\x82\x93\xE3\x81\x8B\xE3\x82\x93";  // 11 kana
    EXPECT_EQ(Translate({Editing(longText.c_str(), 2, 3)}), (Words{"compose '" + longText + "' 2 3"}));
}

}  // namespace
