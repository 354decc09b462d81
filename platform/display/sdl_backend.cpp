// The SDL2 back end: one resizable SDL window per top-level window (shown as sdl_present.cpp
// says), input and window events, the host clipboard, native message
// boxes and the bell.
#include "platform/display/sdl_backend.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/display/compose_cache.h"
#include "platform/display/wayland_probe.h"
#include "platform/display/x11_display.h"

#include "platform/internal/library_call.h"
#include "platform/win16/constants.h"

namespace plat::sdl {

State& state() {
    static State s;
    return s;
}

std::atomic<bool>& wakePending() {
    static std::atomic<bool> pending{false};
    return pending;
}

Window* find(int id) {
    auto& windows = state().windows;
    auto it = windows.find(id);
    return it == windows.end() ? nullptr : &it->second;
}

void pixelScale(const Window& w, double* sx, double* sy) {
    *sx = *sy = 1.0;
    int ww = 0, wh = 0, pw = 0, ph = 0;
    if (!w.renderer) return;  // a window surface has the window's own size
    SDL_GetWindowSize(w.window, &ww, &wh);
    if (SDL_GetRendererOutputSize(w.renderer, &pw, &ph) != 0 || ww <= 0 || wh <= 0 || pw <= 0 || ph <= 0) return;
    *sx = static_cast<double>(pw) / ww;
    *sy = static_cast<double>(ph) / wh;
}

namespace {

// Hints that must be in place before the video subsystem starts.
void setHints() {
    // Ctrl+C in the terminal ends the program as usual instead of becoming a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A desktop program does not keep the screen saver away, nor turn off the compositor.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Crisp pixels if the display scales the image; no wait for vertical sync on present.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // A click that activates a window is also delivered, as the user meant it.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
#ifdef SDL_HINT_IME_SUPPORT_EXTENDED_TEXT
    // An input method's composition comes whole, however long, with its caret's place.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
#endif
}

// While SDL starts it looks for the session bus (for input methods). With no bus address and
// no bus in $XDG_RUNTIME_DIR, the bus library would start a bus of its own through a helper
// program (about 10 ms, for a bus nothing else is on): meanwhile the address names no bus.
class NoBusAutolaunch {
public:
    NoBusAutolaunch() {
        if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return;
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
            const std::string bus = std::string(runtime) + "/bus";
            if (access(bus.c_str(), F_OK) == 0) return;
        }
        set_ = setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1) == 0;
    }
    ~NoBusAutolaunch() {
        if (set_) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    NoBusAutolaunch(const NoBusAutolaunch&) = delete;
    NoBusAutolaunch& operator=(const NoBusAutolaunch&) = delete;

private:
    bool set_ = false;
};

// Starts the video subsystem on a real display. Unless SDL_VIDEODRIVER chooses a driver, only
// the X11 and Wayland drivers whose display variables are set are tried: SDL would otherwise
// settle for an off-screen driver and the program would run with nothing to see.
bool initVideo(std::string* error) {
    setHints();
    if (const char* x11 = std::getenv("DISPLAY"); x11 && *x11) plat::display::UseComposeCache();
    NoBusAutolaunch noAutolaunch;
    if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen && *chosen) {
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        if (error) *error = std::string("cannot open a display: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    std::vector<const char*> drivers;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (x11 && *x11) drivers.push_back("x11");
    if (wayland && *wayland) drivers.push_back("wayland");
    if (drivers.empty()) {
        if (error) *error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    // The clipboard is served by a thread with an X connection of its own.
    if (x11 && *x11) XInitThreads();
    std::string failures;
    for (const char* driver : drivers) {
        const bool isX11 = std::strcmp(driver, "x11") == 0;
        if (!isX11 && plat::wayland::ProbeSeat() == plat::wayland::Seat::ABSENT) {
            // SDL would not survive its start-up there; the window could take no input anyway.
            if (!failures.empty()) failures += "; ";
            failures += std::string("WAYLAND_DISPLAY=") + wayland +
                        ": the compositor offers no seat (no keyboard or pointer) for a window";
            continue;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        if (!failures.empty()) failures += "; ";
        failures += std::string(isX11 ? "DISPLAY=" : "WAYLAND_DISPLAY=") + (isX11 ? x11 : wayland) + ": " +
                    SDL_GetError();
        SDL_Quit();
    }
    if (error) *error = failures;
    return false;
}

bool onX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

bool available() {
    State& s = state();
    if (s.started || s.videoOpen) return true;
    // The display opened here stays open for start(): closing it and opening it again would
    // let an X server that resets when its last client leaves refuse the second connection.
    s.videoOpen = initVideo(&s.failure);
    return s.videoOpen;
}

std::string unavailableReason() { return state().failure; }

// On X11 the display and screen that SDL opened from the display variable; Wayland shares
// no places, so it needs no name.
std::string desktopName() {
    const char* x11 = std::getenv("DISPLAY");
    return onX11() && x11 ? x11::CanonicalDisplayName(x11) : std::string();
}

bool start(std::string* error) {
    State& s = state();
    if (s.started) return true;
    if (!s.videoOpen && !initVideo(error)) return false;
    s.videoOpen = true;
    s.wakeEvent = SDL_RegisterEvents(1);
    if (s.wakeEvent == static_cast<uint32_t>(-1)) {
        if (error) *error = "cannot register an SDL event type";
        SDL_Quit();
        s.videoOpen = false;
        return false;
    }
    // A dropped file's path becomes a DROP_FILE event (its string is freed there); dropped
    // text and the begin and end of a drop are not used.
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
    SDL_EventState(SDL_DROPBEGIN, SDL_DISABLE);
    SDL_EventState(SDL_DROPCOMPLETE, SDL_DISABLE);
    // The window system's own events, for a window destroyed by another client.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    {
        NoBusAutolaunch noAutolaunch;
        SDL_StartTextInput();
    }
    const char* way = std::getenv("VORK_PRESENT");
    s.useRenderer = way && std::strcmp(way, "renderer") == 0;
    // X11 has a framebuffer of its own for window surfaces: SDL must not emulate one through
    // a GL renderer. (Wayland has none, and SDL's emulation is the only way there.)
    if (onX11()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (onX11()) x11::watchDisplay();
    s.rawKeys = onX11();
    s.started = true;
    return true;
}

int createWindow(const char* titleUtf8, int width, int height) {
    State& s = state();
    if (!s.started) return 0;
    width = std::max(width, 1);
    height = std::max(height, 1);
    SDL_Window* window =
        SDL_CreateWindow(titleUtf8 ? titleUtf8 : "", SDL_WINDOWPOS_UNDEFINED,
                         SDL_WINDOWPOS_UNDEFINED, width, height,
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window) return 0;
    if (s.scale == 0) s.scale = chooseScale(window);
    SDL_Renderer* renderer = nullptr;
    if (s.useRenderer) {
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) {
            SDL_DestroyWindow(window);
            return 0;
        }
    }
    int id = static_cast<int>(SDL_GetWindowID(window));
    Window& w = s.windows[id];
    w.window = window;
    w.renderer = renderer;
    w.scale = s.scale;
    w.width = width;
    w.height = height;
    double sx, sy;
    pixelScale(w, &sx, &sy);
    if (sx != 1.0 || sy != 1.0 || w.scale != 1) {
        // Native pixels are the image's times the scale; the display may count in points.
        SDL_SetWindowSize(window, std::max(1, static_cast<int>(width * w.scale / sx + 0.5)),
                          std::max(1, static_cast<int>(height * w.scale / sy + 0.5)));
        // SDL centred the window for its first size (as it places a window of undefined place):
        // centred again for the real one.
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    return id;
}

void destroyWindow(int id) {
    State& s = state();
    auto it = s.windows.find(id);
    if (it == s.windows.end()) return;
    Window& w = it->second;
    if (w.texture) SDL_DestroyTexture(w.texture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    void* display = nullptr;
    unsigned long xwindow = 0;
    if (w.gone && x11Handles(w.window, &display, &xwindow)) x11::QueueUnmapOfDestroyed(display, xwindow);
    SDL_DestroyWindow(w.window);
    s.windows.erase(it);
    // Events already translated for the window refer to nothing now.
    std::erase_if(s.pending, [id](const NativeEvent& e) { return e.window == id; });
}

void setIcon(int id, int width, int height, const uint32_t* argb) {
    Window* w = find(id);
    if (!w || width <= 0 || height <= 0 || !argb) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32, width * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(w->window, icon);
    SDL_FreeSurface(icon);
}

// In the display's points, as setSize counts, so that the composed image keeps the size.
void setMinimumSize(int id, int width, int height) {
    Window* w = find(id);
    if (!w) return;
    double sx, sy;
    pixelScale(*w, &sx, &sy);
    SDL_SetWindowMinimumSize(w->window, std::max(1, static_cast<int>(width * w->scale / sx + 0.5)),
                             std::max(1, static_cast<int>(height * w->scale / sy + 0.5)));
}

void setTitle(int id, const char* titleUtf8) {
    if (Window* w = find(id)) SDL_SetWindowTitle(w->window, titleUtf8 ? titleUtf8 : "");
}

void setSize(int id, int width, int height) {
    Window* w = find(id);
    if (!w) return;
    width = std::max(width, 1);
    height = std::max(height, 1);
    double sx, sy;
    pixelScale(*w, &sx, &sy);
    w->width = width;
    w->height = height;
    SDL_SetWindowSize(w->window, std::max(1, static_cast<int>(width * w->scale / sx + 0.5)),
                      std::max(1, static_cast<int>(height * w->scale / sy + 0.5)));
}

void show(int id, int showCommand) {
    Window* w = find(id);
    if (!w || w->gone) return;
    Uint32 flags = SDL_GetWindowFlags(w->window);
    switch (showCommand) {
        case SW_HIDE:
            SDL_HideWindow(w->window);
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            SDL_ShowWindow(w->window);
            SDL_MinimizeWindow(w->window);
            break;
        case SW_SHOWMAXIMIZED:
            SDL_ShowWindow(w->window);
            SDL_MaximizeWindow(w->window);
            SDL_RaiseWindow(w->window);
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
            SDL_ShowWindow(w->window);
            if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) SDL_RestoreWindow(w->window);
            SDL_RaiseWindow(w->window);
            break;
        case SW_SHOWNOACTIVATE:
        case SW_SHOWNA:
            SDL_ShowWindow(w->window);
            break;
        case SW_SHOW:
        default:
            SDL_ShowWindow(w->window);
            SDL_RaiseWindow(w->window);
            break;
    }
    // Once mapped the window has its frame, and is fitted on its screen the first time.
    if (showCommand != SW_HIDE && !w->fitted) {
        w->fitted = true;
        w->framed = fitOnScreen(*w, false);
    }
}

void present(int id, const Surface& image) {
    if (Window* w = find(id)) present(*w, image);
}

// The Xlib display of the windows, when they are on X11 and there is one; else null.
void* x11DisplayOfWindows() {
    for (auto& [id, w] : state().windows) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(w.window, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
    }
    return nullptr;
}

// The largest text SDL's own X11 clipboard can carry (it sets the whole text as one property
// of one request); 0 when there is no window to ask about its display.
size_t sdlX11ClipboardLimit() {
    void* display = x11DisplayOfWindows();
    return display ? x11::maxPropertyBytes(display) : 0;
}

void setClipboard(const HostTextRef& text) {
    if (!state().started) return;
    const HostTextRef offer = text ? text : std::make_shared<const HostText>();
    state().offered = offer;
    size_t limit = 0, size = 0;
    {
        rtl::LibraryCall scope;
        // Our own server converts the text piece by piece as it is read.
        if (onX11() && x11::offerClipboard(offer)) return;
        // SDL takes the text whole.
        size = HostTextSize(*offer, HostForm::UTF8);
        if (onX11()) limit = sdlX11ClipboardLimit();
        if (limit == 0 || size <= limit) {
            SDL_SetClipboardText(HostTextString(*offer).c_str());
            return;
        }
    }
    // Written to the pane, outside the library scope: the user's copy did not happen.
    std::fprintf(stderr, "The copy is too large for the clipboard (%zu MB).\n",
                 std::max<size_t>(1, (size + (1u << 19)) >> 20));
}

// The host clipboard's text as SDL reads it, normalised; the library scope is the caller's.
std::string sdlClipboardText() {
    char* text = SDL_GetClipboardText();  // never null; empty when there is none
    if (!text) return {};
    std::string result = normalizeText(text);
    SDL_free(text);
    return result;
}

std::string getClipboard() {
    if (!state().started) return {};
    rtl::LibraryCall scope;
    std::string own;
    if (onX11() && x11::ownClipboardText(&own)) return own;
    return sdlClipboardText();
}

bool foreignClipboard(std::string* utf8) {
    if (!state().started) return false;
    rtl::LibraryCall scope;
    if (onX11() && x11::ownsClipboard()) return false;
    std::string host = sdlClipboardText();
    // SDL's own offer (where our server could not take the selection) reads back as it was.
    if (host.empty() || (state().offered && HostTextEquals(*state().offered, host))) return false;
    *utf8 = std::move(host);
    return true;
}

// SDL sets the whole text as one property of one request: a mark larger than the X server
// takes would end the program with its error. Such a mark leaves the selection as it was.
size_t primarySelectionLimit() {
    if (!state().started) return 0;
    return onX11() ? sdlX11ClipboardLimit() : SIZE_MAX;
}

void setPrimarySelection(const std::string& utf8) {
    if (!state().started || utf8.size() > primarySelectionLimit()) return;
    SDL_SetPrimarySelectionText(utf8.c_str());
}

std::string getPrimarySelection() {
    if (!state().started) return {};
    char* text = SDL_GetPrimarySelectionText();  // empty when there is none
    if (!text) return {};
    std::string result = normalizeText(text);
    SDL_free(text);
    return result;
}

// An operation of the table run as a call into the libraries: what SDL and the libraries
// under it print meanwhile goes to the real descriptor 2, never to the pane.
template <auto F>
struct InLibrary;
template <typename R, typename... A, R (*F)(A...)>
struct InLibrary<F> {
    static R call(A... args) {
        rtl::LibraryCall scope;
        return F(args...);
    }
};

// The message box opens its own library scope: when no box can be shown, the message is
// written to the pane, which is then the only place the user can read it.
const Backend kBackend = {
    "sdl",
    InLibrary<available>::call,
    InLibrary<start>::call,
    InLibrary<createWindow>::call,
    InLibrary<destroyWindow>::call,
    InLibrary<setTitle>::call,
    InLibrary<setSize>::call,
    InLibrary<show>::call,
    InLibrary<present>::call,
    InLibrary<sdl::waitEvent>::call,
    InLibrary<sdl::wake>::call,
    setClipboard,
    getClipboard,
    sdl::messageBox,
    InLibrary<sdl::beep>::call,
    InLibrary<setIcon>::call,
    InLibrary<setMinimumSize>::call,
    InLibrary<getPrimarySelection>::call,
    InLibrary<sdl::setPosition>::call,
    InLibrary<sdl::getPosition>::call,
    InLibrary<sdl::screenAreas>::call,
    unavailableReason,
    InLibrary<sdl::makeDialog>::call,
    InLibrary<sdl::createPopup>::call,
    InLibrary<sdl::imageOrigin>::call,
    InLibrary<setPrimarySelection>::call,
    // Wayland tells no program where its windows stand.
    InLibrary<onX11>::call,
    InLibrary<primarySelectionLimit>::call,
    foreignClipboard,
    InLibrary<sdl::setTextInputRect>::call,
    desktopName,
};

}  // namespace

std::u32string decodeUtf8(const char* text) {
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char c = *p;
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0) {
            out.push_back(0xFFFD);
            ++p;
            continue;
        }
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        int i = 1;
        for (; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) break;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (i <= extra || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // Malformed, overlong or out of range: one replacement for the lead byte.
            out.push_back(0xFFFD);
            ++p;
            continue;
        }
        out.push_back(cp);
        p += extra + 1;
    }
    return out;
}

std::string normalizeText(const char* text) {
    std::string out;
    bool afterCr = false;
    for (char32_t cp : decodeUtf8(text)) {
        bool lf = cp == U'\n';
        if (lf && afterCr) {  // the LF of a CR LF pair, already written
            afterCr = false;
            continue;
        }
        afterCr = cp == U'\r';
        if (afterCr) cp = U'\n';
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace plat::sdl

namespace plat {

const Backend& SdlBackend() { return sdl::kBackend; }

}  // namespace plat
