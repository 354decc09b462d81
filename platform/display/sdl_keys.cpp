// SDL keys to virtual-key codes and modifier bits.
#include "platform/display/sdl_backend.h"
#include "platform/win16/constants.h"

namespace plat::sdl {

namespace {

// Virtual-key codes the platform headers do not name; the well-known values.
constexpr unsigned kNumpad0 = 0x60;
constexpr unsigned kMultiply = 0x6A;
constexpr unsigned kAdd = 0x6B;
constexpr unsigned kSubtract = 0x6D;
constexpr unsigned kDecimal = 0x6E;
constexpr unsigned kDivide = 0x6F;
constexpr unsigned kNumLock = 0x90;
constexpr unsigned kScrollLock = 0x91;
constexpr unsigned kOemSemicolon = 0xBA;
constexpr unsigned kOemPlus = 0xBB;
constexpr unsigned kOemComma = 0xBC;
constexpr unsigned kOemMinus = 0xBD;
constexpr unsigned kOemPeriod = 0xBE;
constexpr unsigned kOemSlash = 0xBF;
constexpr unsigned kOemBackquote = 0xC0;
constexpr unsigned kOemOpenBracket = 0xDB;
constexpr unsigned kOemBackslash = 0xDC;
constexpr unsigned kOemCloseBracket = 0xDD;
constexpr unsigned kOemQuote = 0xDE;
constexpr unsigned kOem102 = 0xE2;  // the extra key beside the left Shift on ISO keyboards

// Keys named by their position (layout-independent): navigation, editing and function keys.
unsigned byScancode(SDL_Scancode sc, bool numLock) {
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
    switch (sc) {
        case SDL_SCANCODE_LEFT: return VK_LEFT;
        case SDL_SCANCODE_RIGHT: return VK_RIGHT;
        case SDL_SCANCODE_UP: return VK_UP;
        case SDL_SCANCODE_DOWN: return VK_DOWN;
        case SDL_SCANCODE_HOME: return VK_HOME;
        case SDL_SCANCODE_END: return VK_END;
        case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
        case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
        case SDL_SCANCODE_INSERT: return VK_INSERT;
        case SDL_SCANCODE_DELETE: return VK_DELETE;
        case SDL_SCANCODE_BACKSPACE: return VK_BACK;
        case SDL_SCANCODE_TAB: return VK_TAB;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
        case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
        case SDL_SCANCODE_SPACE: return VK_SPACE;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL: return VK_CONTROL;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT: return VK_MENU;
        case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
        case SDL_SCANCODE_PAUSE: return VK_PAUSE;
        case SDL_SCANCODE_NUMLOCKCLEAR: return kNumLock;
        case SDL_SCANCODE_SCROLLLOCK: return kScrollLock;
        case SDL_SCANCODE_KP_MULTIPLY: return kMultiply;
        case SDL_SCANCODE_KP_PLUS: return kAdd;
        case SDL_SCANCODE_KP_MINUS: return kSubtract;
        case SDL_SCANCODE_KP_DIVIDE: return kDivide;
        default: break;
    }
    // The keypad: digits with Num Lock on, otherwise the navigation keys printed on them.
    static const struct {
        SDL_Scancode sc;
        unsigned digit, navigation;
    } kKeypad[] = {
        {SDL_SCANCODE_KP_0, kNumpad0 + 0, VK_INSERT}, {SDL_SCANCODE_KP_1, kNumpad0 + 1, VK_END},
        {SDL_SCANCODE_KP_2, kNumpad0 + 2, VK_DOWN},   {SDL_SCANCODE_KP_3, kNumpad0 + 3, VK_NEXT},
        {SDL_SCANCODE_KP_4, kNumpad0 + 4, VK_LEFT},   {SDL_SCANCODE_KP_5, kNumpad0 + 5, 0},
        {SDL_SCANCODE_KP_6, kNumpad0 + 6, VK_RIGHT},  {SDL_SCANCODE_KP_7, kNumpad0 + 7, VK_HOME},
        {SDL_SCANCODE_KP_8, kNumpad0 + 8, VK_UP},     {SDL_SCANCODE_KP_9, kNumpad0 + 9, VK_PRIOR},
        {SDL_SCANCODE_KP_PERIOD, kDecimal, VK_DELETE},
    };
    for (const auto& k : kKeypad)
        if (k.sc == sc) return numLock ? k.digit : k.navigation;
    return 0;
}

// Character keys named by what the layout prints on them.
unsigned byKeycode(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + static_cast<unsigned>(sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + static_cast<unsigned>(sym - SDLK_0);
    switch (sym) {
        case SDLK_SEMICOLON: return kOemSemicolon;
        case SDLK_EQUALS:
        case SDLK_PLUS: return kOemPlus;
        case SDLK_COMMA: return kOemComma;
        case SDLK_MINUS: return kOemMinus;
        case SDLK_PERIOD: return kOemPeriod;
        case SDLK_SLASH: return kOemSlash;
        case SDLK_BACKQUOTE: return kOemBackquote;
        case SDLK_LEFTBRACKET: return kOemOpenBracket;
        case SDLK_BACKSLASH: return kOemBackslash;
        case SDLK_RIGHTBRACKET: return kOemCloseBracket;
        case SDLK_QUOTE: return kOemQuote;
        default: return 0;
    }
}

}  // namespace

unsigned virtualKey(const SDL_Keysym& key) {
    if (unsigned vk = byScancode(key.scancode, (key.mod & KMOD_NUM) != 0)) return vk;
    if (unsigned vk = byKeycode(key.sym)) return vk;
    // A layout without Latin letters or digits (Cyrillic, Greek, ...): fall back to the key's
    // position, so that Ctrl+C and the like still work.
    if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        return 'A' + static_cast<unsigned>(key.scancode - SDL_SCANCODE_A);
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
        return '1' + static_cast<unsigned>(key.scancode - SDL_SCANCODE_1);
    if (key.scancode == SDL_SCANCODE_0) return '0';
    // Punctuation keys whose character the codes above do not name (ü, ñ, ...): by position.
    switch (key.scancode) {
        case SDL_SCANCODE_SEMICOLON: return kOemSemicolon;
        case SDL_SCANCODE_EQUALS: return kOemPlus;
        case SDL_SCANCODE_COMMA: return kOemComma;
        case SDL_SCANCODE_MINUS: return kOemMinus;
        case SDL_SCANCODE_PERIOD: return kOemPeriod;
        case SDL_SCANCODE_SLASH: return kOemSlash;
        case SDL_SCANCODE_GRAVE: return kOemBackquote;
        case SDL_SCANCODE_LEFTBRACKET: return kOemOpenBracket;
        case SDL_SCANCODE_BACKSLASH: return kOemBackslash;
        case SDL_SCANCODE_RIGHTBRACKET: return kOemCloseBracket;
        case SDL_SCANCODE_APOSTROPHE: return kOemQuote;
        case SDL_SCANCODE_NONUSBACKSLASH: return kOem102;
        default: return 0;
    }
}

int modifierBits(Uint16 mod) {
    int bits = 0;
    if (mod & KMOD_SHIFT) bits |= 1;
    if (mod & KMOD_CTRL) bits |= 2;
    if (mod & KMOD_LALT) bits |= 4;
    // The right Alt key is AltGr on most layouts, which types characters (@, \, {, ...):
    // it counts as Ctrl+Alt, the usual reading of AltGr, so the character is not taken
    // for an Alt shortcut.
    if (mod & (KMOD_RALT | KMOD_MODE)) bits |= 2 | 4;
    return bits;
}

}  // namespace plat::sdl
