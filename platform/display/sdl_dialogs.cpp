// The SDL2 back end's native message boxes and the bell: the display's bell on X11, else a
// short tone (or the terminal's bell), with the window marked urgent while it has no focus.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/display/sdl_backend.h"
#include "platform/display/x11_display.h"
#include "platform/internal/library_call.h"
#include "platform/win16/constants.h"

namespace plat::sdl {

namespace {

// Default-button bits of the message box type; the well-known values.
constexpr unsigned kDefButton2 = 0x0100;
constexpr unsigned kDefButton3 = 0x0200;

struct Choice {
    int id;
    const char* label;
};

std::vector<Choice> buttonsFor(unsigned type) {
    switch (type & 0x000F) {
        case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
        case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
        case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
        default: return {{IDOK, "OK"}};
    }
}

// What Esc or closing the box answers: Cancel where there is one, OK for a lone OK, and
// otherwise the choice that goes no further (No, Abort).
int escapeAnswer(const std::vector<Choice>& choices) {
    for (const Choice& c : choices)
        if (c.id == IDCANCEL) return IDCANCEL;
    if (choices.size() == 1) return choices[0].id;
    for (const Choice& c : choices)
        if (c.id == IDNO || c.id == IDABORT) return c.id;
    return choices.back().id;
}

Uint32 iconFlag(unsigned type) {
    switch (type & 0x00F0) {
        case MB_ICONHAND: return SDL_MESSAGEBOX_ERROR;
        case MB_ICONEXCLAMATION: return SDL_MESSAGEBOX_WARNING;
        case MB_ICONQUESTION:
        case MB_ICONASTERISK: return SDL_MESSAGEBOX_INFORMATION;
        default: return 0;
    }
}

// Without a reparenting window manager, SDL places a box with an owner at about twice the
// owner's offset on the screen, which can be out of sight; a modal box nobody can see would
// block the program. An owner that far out is dropped: the box then centres on the screen.
bool ownerKeepsBoxOnScreen(SDL_Window* owner) {
    int index = SDL_GetWindowDisplayIndex(owner);
    SDL_Rect bounds;
    if (index < 0 || SDL_GetDisplayBounds(index, &bounds) != 0) return false;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(owner, &x, &y);
    SDL_GetWindowSize(owner, &w, &h);
    return 2 * (x - bounds.x) + w <= bounds.w && 2 * (y - bounds.y) + h <= bounds.h;
}

}  // namespace

int messageBox(int ownerId, const char* textUtf8, const char* captionUtf8, unsigned type) {
    std::vector<Choice> choices = buttonsFor(type);
    size_t defaultIndex = (type & kDefButton3) ? 2 : (type & kDefButton2) ? 1 : 0;
    if (defaultIndex >= choices.size()) defaultIndex = 0;
    int escape = escapeAnswer(choices);

    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < choices.size(); ++i) {
        Uint32 flags = 0;
        if (i == defaultIndex) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (choices[i].id == escape) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back({flags, choices[i].id, choices[i].label});
    }
    // The box splits lines at LF only, and wants valid UTF-8.
    std::string text = normalizeText(textUtf8 ? textUtf8 : "");
    std::string caption = normalizeText(captionUtf8 ? captionUtf8 : "");
    Window* owner = find(ownerId);
    if (owner) {
        rtl::LibraryCall scope;
        if (!ownerKeepsBoxOnScreen(owner->window)) owner = nullptr;
    }
    SDL_MessageBoxData data{};
    data.flags = iconFlag(type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = owner ? owner->window : nullptr;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();

    int answer = -1;
    bool shown = false;
    if (state().started) {
        rtl::LibraryCall scope;
        shown = SDL_ShowMessageBox(&data, &answer) == 0;
    }
    if (!shown) {
        // No box could be shown: keep the message where the user can still read it, and
        // answer 0 (failure) rather than pretend the user chose a button.
        std::fprintf(stderr, "%s: %s\n", data.title, data.message);
        return 0;
    }
    return answer < 0 ? escape : answer;
}

namespace {

struct Bell {
    bool tried = false;
    SDL_AudioDeviceID device = 0;
    std::vector<int16_t> tone;
    int rate = 0;
};

Bell& bell() {
    static Bell b;
    return b;
}

// Opens an audio device once; false when there is none to be had.
bool openBell(Bell& b) {
    if (b.tried) return b.device != 0;
    b.tried = true;
    // A machine without sound makes the audio libraries write pages of complaints to
    // standard error; the bell is optional, so they are kept off the user's terminal.
    int savedStderr = dup(STDERR_FILENO);
    int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (savedStderr >= 0 && devNull >= 0) dup2(devNull, STDERR_FILENO);
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    bool audio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (audio) b.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (savedStderr >= 0 && devNull >= 0) dup2(savedStderr, STDERR_FILENO);
    if (savedStderr >= 0) close(savedStderr);
    if (devNull >= 0) close(devNull);
    if (!audio) return false;
    if (!b.device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // 120 ms of 880 Hz with short fades, so it starts and stops without a click.
    b.rate = have.freq;
    int samples = b.rate * 120 / 1000, fade = b.rate * 5 / 1000;
    b.tone.resize(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        double envelope = 1.0;
        if (i < fade) envelope = static_cast<double>(i) / fade;
        if (samples - i < fade) envelope = static_cast<double>(samples - i) / fade;
        b.tone[static_cast<size_t>(i)] =
            static_cast<int16_t>(8000.0 * envelope * std::sin(2.0 * M_PI * 880.0 * i / b.rate));
    }
    SDL_PauseAudioDevice(b.device, 0);
    return true;
}

// The window the bell is for: the one with the keyboard focus, else the one that had it last,
// else any shown window that is not a popup menu.
SDL_Window* bellWindow(bool* focused) {
    *focused = false;
    if (SDL_Window* focus = SDL_GetKeyboardFocus()) {
        *focused = true;
        return focus;
    }
    State& s = state();
    if (Window* last = find(s.lastFocused); last && !last->popup) return last->window;
    for (auto& [id, w] : s.windows)
        if (!w.popup && (SDL_GetWindowFlags(w.window) & SDL_WINDOW_SHOWN)) return w.window;
    return nullptr;
}

}  // namespace

void beep() {
    Bell& b = bell();
    if (state().started) {
        bool focused = false;
        SDL_Window* window = bellWindow(&focused);
        // A window without the focus asks for the user's attention until it gets it (the
        // urgency hint on X11); the window system clears it when the focus comes.
        if (window && !focused) SDL_FlashWindow(window, SDL_FLASH_UNTIL_FOCUSED);
        void* display = nullptr;
        unsigned long xwindow = 0;
        if (window && x11Handles(window, &display, &xwindow)) {
            // The display's bell, which the desktop turns into its sound or a flash.
            x11::RingBell(display, xwindow);
            return;
        }
        if (openBell(b)) {
            // Queueing never blocks; beeps asked for faster than they play are dropped.
            Uint32 bytes = static_cast<Uint32>(b.tone.size() * sizeof(int16_t));
            if (SDL_GetQueuedAudioSize(b.device) < bytes) SDL_QueueAudio(b.device, b.tone.data(), bytes);
            return;
        }
    }
    // No audio: the terminal's bell, if there is a terminal.
    if (isatty(STDERR_FILENO)) {
        ssize_t ignored = write(STDERR_FILENO, "\a", 1);
        (void)ignored;
    }
}

}  // namespace plat::sdl
