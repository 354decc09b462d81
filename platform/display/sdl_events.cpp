// The SDL2 back end's events: waiting, translation to native events, and waking a wait.
#include <SDL_syswm.h>

#include <cmath>

#include "platform/display/sdl_backend.h"
#include "platform/win16/constants.h"

namespace plat::sdl {

namespace {

NativeEvent make(NativeEvent::Type type, int window) {
    NativeEvent e;
    e.type = type;
    e.window = window;
    return e;
}

void push(const NativeEvent& e) { state().pending.push_back(e); }

// A window position in points to image pixels: a native pixel belongs to the image pixel
// it replicates.
void toPixels(const Window& w, int x, int y, NativeEvent* e) {
    double sx, sy;
    pixelScale(w, &sx, &sy);
    e->x = static_cast<int>(std::floor(x * sx / w.scale));
    e->y = static_cast<int>(std::floor(y * sy / w.scale));
}

int mouseButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;  // extra buttons are not reported
    }
}

#if defined(SDL_VIDEO_DRIVER_X11)
// What the X events under SDL's key events say of Alt. SDL makes key events of its own at a
// focus change, with no X key event under them; and a window manager's chord (Alt+Tab, Alt+F7)
// grabs the keyboard, which the X server tells the window as a focus change of the grab's kind.
struct RawKeys {
    int lastType = 0;       // the X event just seen: KeyPress, KeyRelease, or 0 for any other
    bool altHeld = false;   // Alt was pressed in the window
    bool altTaken = false;  // and another client took the keyboard since
};
RawKeys sRaw;

void noteRawEvent(const XEvent& x) {
    sRaw.lastType = x.type == KeyPress || x.type == KeyRelease ? x.type : 0;
    const bool grab = (x.type == FocusIn || x.type == FocusOut) &&
                      (x.xfocus.mode == NotifyGrab || x.xfocus.mode == NotifyUngrab);
    if (grab && sRaw.altHeld) sRaw.altTaken = true;
}

// Whether SDL's Alt key event is a press or release in the window as a whole: a press made by
// an X key press, a release made by an X key release of a press seen so, with no grab between.
bool altSeenWhole(bool down) {
    const bool fromKey = sRaw.lastType == (down ? KeyPress : KeyRelease);
    sRaw.lastType = 0;
    if (down) {
        if (fromKey) {
            sRaw.altHeld = true;
            sRaw.altTaken = false;
        }
        return fromKey || sRaw.altHeld;  // a repeat
    }
    const bool whole = fromKey && sRaw.altHeld && !sRaw.altTaken;
    sRaw.altHeld = sRaw.altTaken = false;
    return whole;
}
#endif

#if defined(SDL_VIDEO_DRIVER_X11)
// True when the X window of `window` no longer exists: another client destroyed it. Its
// destruction reaches the display's queue only with a later event, while the unmapping that
// goes before it is reported at once.
bool destroyedOutside(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes attributes;
    return XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0;
}
#endif

void windowEvent(const SDL_WindowEvent& we) {
    int id = static_cast<int>(we.windowID);
    Window* w = find(id);
    if (!w) return;
    // The frame's size arrives after the first show: the window is fitted on its screen again.
    if (w->fitted && !w->framed) w->framed = fitOnScreen(*w, true);
    switch (we.event) {
        case SDL_WINDOWEVENT_CLOSE:
            push(make(NativeEvent::CLOSE, id));
            break;
#if defined(SDL_VIDEO_DRIVER_X11)
        case SDL_WINDOWEVENT_HIDDEN:
            if (destroyedOutside(w->window)) {
                w->gone = true;
                push(make(NativeEvent::DESTROYED, id));
            }
            break;
#endif
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            int pw = 0, ph = 0;
            if (!w->renderer || SDL_GetRendererOutputSize(w->renderer, &pw, &ph) != 0) {
                pw = we.data1;
                ph = we.data2;
            }
            // The window surface is made anew at the new size: it is drawn whole.
            w->surfaceStale = true;
            pw /= w->scale;
            ph /= w->scale;
            if (pw <= 0 || ph <= 0 || (pw == w->width && ph == w->height)) break;
            w->width = pw;
            w->height = ph;
            NativeEvent e = make(NativeEvent::RESIZED, id);
            e.width = pw;
            e.height = ph;
            push(e);
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
            if (w->state == Window::MINIMIZED) break;
            w->state = Window::MINIMIZED;
            push(make(NativeEvent::MINIMIZED, id));
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (w->state == Window::MAXIMIZED) break;
            w->state = Window::MAXIMIZED;
            push(make(NativeEvent::MAXIMIZED, id));
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (w->state == Window::NORMAL) break;
            w->state = Window::NORMAL;
            push(make(NativeEvent::RESTORED, id));
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The texture still holds the last image: show it again at once; the platform
            // may present again but never repaints for this.
            redraw(*w);
            push(make(NativeEvent::EXPOSED, id));
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            state().lastFocused = id;
            push(make(NativeEvent::FOCUS_GAINED, id));
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            push(make(NativeEvent::FOCUS_LOST, id));
            break;
        default:
            break;
    }
}

// Keyboard events may come with no window id; they belong to the window with the focus.
int keyWindow(Uint32 windowID) {
    if (windowID) return static_cast<int>(windowID);
    SDL_Window* focus = SDL_GetKeyboardFocus();
    return focus ? static_cast<int>(SDL_GetWindowID(focus)) : 0;
}

// A look at the queue without waiting. Reading the display costs microseconds, and a busy
// program may look thousands of times a second: the display is read at most once per
// millisecond, and in between only the events already queued (wakes included) are taken.
int pollEvent(SDL_Event* ev) {
    static Uint32 lastPump = 0;
    Uint32 now = SDL_GetTicks();
    if (now != lastPump) {
        SDL_PumpEvents();
        lastPump = now;
    }
    return SDL_PeepEvents(ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 ? 1 : 0;
}

}  // namespace

void translate(const SDL_Event& ev) {
    State& s = state();
    const bool afterKeyDown = s.afterKeyDown;
    s.afterKeyDown = false;
    if (ev.type == s.wakeEvent) {
        wakePending().store(false);
        push(make(NativeEvent::WAKE, 0));
        return;
    }
    switch (ev.type) {
        case SDL_WINDOWEVENT:
            windowEvent(ev.window);
            break;
        case SDL_MOUSEMOTION: {
            Window* w = find(static_cast<int>(ev.motion.windowID));
            if (!w) break;
            NativeEvent e = make(NativeEvent::MOUSE_MOVE, static_cast<int>(ev.motion.windowID));
            toPixels(*w, ev.motion.x, ev.motion.y, &e);
            e.modifiers = modifierBits(static_cast<Uint16>(SDL_GetModState()));
            push(e);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            Window* w = find(static_cast<int>(ev.button.windowID));
            int button = mouseButton(ev.button.button);
            if (!w || button < 0) break;
            NativeEvent e = make(ev.type == SDL_MOUSEBUTTONDOWN ? NativeEvent::MOUSE_DOWN
                                                                : NativeEvent::MOUSE_UP,
                                 static_cast<int>(ev.button.windowID));
            toPixels(*w, ev.button.x, ev.button.y, &e);
            e.button = button;
            e.modifiers = modifierBits(static_cast<Uint16>(SDL_GetModState()));
            push(e);
            break;
        }
        case SDL_MOUSEWHEEL: {
            Window* w = find(static_cast<int>(ev.wheel.windowID));
            if (!w) break;
            float amount = ev.wheel.preciseY;
            if (amount == 0 && ev.wheel.y != 0) amount = static_cast<float>(ev.wheel.y);
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
            // Smooth scrolling devices send fractions: report whole notches as they add up.
            if ((amount > 0) != (w->wheelRest > 0)) w->wheelRest = 0;
            w->wheelRest += amount;
            int notches = static_cast<int>(w->wheelRest);
            if (notches == 0) break;
            w->wheelRest -= static_cast<float>(notches);
            NativeEvent e = make(NativeEvent::WHEEL, static_cast<int>(ev.wheel.windowID));
            toPixels(*w, ev.wheel.mouseX, ev.wheel.mouseY, &e);
            e.wheel = notches;
            e.modifiers = modifierBits(static_cast<Uint16>(SDL_GetModState()));
            push(e);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            unsigned vk = virtualKey(ev.key.keysym);
            if (!vk) break;
            NativeEvent e = make(ev.type == SDL_KEYDOWN ? NativeEvent::KEY_DOWN : NativeEvent::KEY_UP,
                                 keyWindow(ev.key.windowID));
            e.virtualKey = vk;
            e.modifiers = modifierBits(ev.key.keysym.mod);
#if defined(SDL_VIDEO_DRIVER_X11)
            if (vk == VK_MENU && s.rawKeys) e.unseen = !altSeenWhole(ev.type == SDL_KEYDOWN);
#endif
            pushKeyEvent(e, false);
            s.afterKeyDown = ev.type == SDL_KEYDOWN;
            break;
        }
        case SDL_TEXTINPUT:
            s.afterKeyDown = afterKeyDown;
            textInput(ev.text.text, keyWindow(ev.text.windowID));
            s.afterKeyDown = false;
            break;
        case SDL_TEXTEDITING:
            composition(ev.edit.text, ev.edit.start, ev.edit.length, keyWindow(ev.edit.windowID));
            break;
#if SDL_VERSION_ATLEAST(2, 0, 22)
        case SDL_TEXTEDITING_EXT:
            // A composition longer than the short event holds; its text is ours to give back.
            composition(ev.editExt.text, ev.editExt.start, ev.editExt.length, keyWindow(ev.editExt.windowID));
            SDL_free(ev.editExt.text);
            break;
#endif
        case SDL_DROPFILE: {
            // The path is SDL's to give back; the window is the one it was dropped on.
            if (!ev.drop.file) break;
            NativeEvent e = make(NativeEvent::DROP_FILE, keyWindow(ev.drop.windowID));
            e.text = ev.drop.file;
            SDL_free(ev.drop.file);
            push(e);
            break;
        }
#if defined(SDL_VIDEO_DRIVER_X11)
        case SDL_SYSWMEVENT: {
            // Another client destroyed one of our windows (a window manager's kill): SDL says
            // nothing of it, so the X event itself is looked at.
            const SDL_SysWMmsg* msg = ev.syswm.msg;
            if (msg && msg->subsystem == SDL_SYSWM_X11) noteRawEvent(msg->msg.x11.event);
            if (!msg || msg->subsystem != SDL_SYSWM_X11 || msg->msg.x11.event.type != DestroyNotify) break;
            const ::Window gone = msg->msg.x11.event.xdestroywindow.window;
            for (auto& [id, w] : s.windows) {
                SDL_SysWMinfo info;
                SDL_VERSION(&info.version);
                if (w.window && SDL_GetWindowWMInfo(w.window, &info) && info.subsystem == SDL_SYSWM_X11 &&
                    info.info.x11.window == gone) {
                    w.gone = true;
                    push(make(NativeEvent::DESTROYED, id));
                }
            }
            break;
        }
#endif
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The renderer lost its textures: drop them and have every window presented anew.
            for (auto& [id, w] : s.windows) {
                if (w.texture) SDL_DestroyTexture(w.texture);
                w.texture = nullptr;
                w.textureWidth = w.textureHeight = 0;
                push(make(NativeEvent::EXPOSED, id));
            }
            break;
        default:
            break;  // quit requests arrive per window as CLOSE; the rest is not used
    }
}

bool waitEvent(int timeoutMs, NativeEvent* out) {
    State& s = state();
    if (!s.started) return false;
    Uint32 startTicks = SDL_GetTicks();
    for (;;) {
        if (!s.pending.empty()) {
            *out = s.pending.front();
            s.pending.pop_front();
            return true;
        }
        SDL_Event ev;
        int got;
        if (timeoutMs < 0) {
            got = SDL_WaitEvent(&ev);
        } else {
            Uint32 elapsed = SDL_GetTicks() - startTicks;
            if (elapsed >= static_cast<Uint32>(timeoutMs)) {
                got = pollEvent(&ev);
            } else {
                got = SDL_WaitEventTimeout(&ev, timeoutMs - static_cast<int>(elapsed));
            }
        }
        if (!got) {
            // A timeout, or a failed wait with no limit: do not spin on a broken queue.
            if (timeoutMs < 0) SDL_Delay(10);
            return false;
        }
        translate(ev);
        // The rest of what SDL holds comes into this back end's own queue at once, which grows
        // as needed: SDL's queue has a fixed size and drops what a burst of input (keys typed
        // ahead) brings past it, so it is left empty for the next reading of the display.
        while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) translate(ev);
        endOfEvents();
    }
}

void wake() {
    State& s = state();
    if (!s.started) return;
    // One wake event in the queue is enough however many threads ask.
    if (wakePending().exchange(true)) return;
    SDL_Event ev;
    SDL_zero(ev);
    ev.type = s.wakeEvent;
    if (SDL_PushEvent(&ev) != 1) wakePending().store(false);
}

}  // namespace plat::sdl
