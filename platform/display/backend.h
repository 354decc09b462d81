// A presentation back end: one table of operations with a name and an availability test.
// The platform takes the first available back end unless VORK_DISPLAY names one. Nothing
// outside display/ knows which one runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/internal/host_text.h"
#include "platform/internal/surface.h"

namespace plat {

// A native input or window event, in the coordinates of the top-level window's composed
// image (non-client parts included).
struct NativeEvent {
    enum Type {
        NONE,
        MOUSE_MOVE,
        MOUSE_DOWN,
        MOUSE_UP,
        WHEEL,      // `wheel` notches, positive away from the user
        KEY_DOWN,   // `virtualKey` with `modifiers`
        KEY_UP,
        TEXT,       // `codePoint` typed (after the KEY_DOWN that produced it, unless `keyless`)
        CLOSE,      // the user asked to close the window
        RESIZED,    // new composed size `width` x `height`
        MINIMIZED,
        MAXIMIZED,
        RESTORED,
        EXPOSED,    // re-present the last image; never a repaint
        FOCUS_GAINED,
        FOCUS_LOST,
        WAKE,       // nothing happened; the wait was interrupted on purpose
        DROP_FILE,  // a file was dropped on the window: its host path in `text` (UTF-8)
        DESTROYED,  // the native window went away without being asked (another client)
        COMPOSITION,  // an input method's text being composed, in `text` (UTF-8; empty: none
                      // any more), with `editStart` and `editLength` (below)
    };
    Type type = NONE;
    int window = 0;  // native window id
    int x = 0, y = 0;
    int button = 0;  // 0 left, 1 right, 2 middle
    int wheel = 0;
    unsigned virtualKey = 0;
    int modifiers = 0;  // 1 Shift, 2 Ctrl, 4 Alt (as headless::Modifier)
    uint32_t codePoint = 0;
    int width = 0, height = 0;
    std::string text;
    // KEY_DOWN and KEY_UP of Alt that the user did not press or release in the window as a
    // whole: the display's own at a focus change (a release when the window loses the keyboard,
    // a press of a key found held when it gets it back), or a release after another client took
    // the keyboard while Alt was held (a window manager's Alt+Tab or Alt+F7).
    bool unseen = false;
    // TEXT that no key-down of its own went before: an input method's committed text.
    bool keyless = false;
    // COMPOSITION: the part the input method works on, in characters of `text`: from
    // `editStart`, `editLength` characters long; a length of -1 or 0 marks only the caret's
    // place, and a start of -1 puts it at the end.
    int editStart = -1, editLength = -1;
};

// The part of one screen that windows may use (without panels and docks), in the desktop's
// coordinates.
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Backend {
    const char* name;
    bool (*available)();
    // Opens the display; false with a message in `error` when it cannot.
    bool (*start)(std::string* error);
    // Native top-level windows; ids are the back end's own, nonzero.
    int (*createWindow)(const char* titleUtf8, int width, int height);
    void (*destroyWindow)(int id);
    void (*setTitle)(int id, const char* titleUtf8);
    void (*setSize)(int id, int width, int height);
    void (*show)(int id, int showCommand);  // SW_* values
    void (*present)(int id, const Surface& image);
    // Waits up to `timeoutMs` (-1: no limit) for an event; false when none came.
    bool (*waitEvent)(int timeoutMs, NativeEvent* out);
    // Makes a waitEvent in progress, or the next one, return at once.
    void (*wake)();
    // Offers text on the host clipboard (null: none). The text is shared, not copied: its
    // UTF-8 form is made piece by piece as it is served where the display allows.
    void (*setClipboard)(const HostTextRef& text);
    // What the host clipboard holds, as UTF-8 with LF line ends.
    std::string (*getClipboard)();
    // A modal message box; returns IDOK, IDCANCEL, ... as the user answered.
    int (*messageBox)(int ownerId, const char* textUtf8, const char* captionUtf8, unsigned type);
    void (*beep)();
    // The native window's icon: width x height pixels, 0xAARRGGBB, row by row.
    void (*setIcon)(int id, int width, int height, const uint32_t* argb);
    // The smallest size the user can give the native window (composed size); may be null.
    void (*setMinimumSize)(int id, int width, int height);
    // The host's primary selection (the text last selected anywhere, which a middle click
    // pastes) as UTF-8 with LF line ends; empty when there is none.
    std::string (*getPrimarySelection)();
    // The native window's place on the desktop, in the coordinates of the screen areas: the
    // top-left corner of its frame where the window manager draws one, else of its composed
    // image. getPosition is false when the display does not tell. Both may be null.
    void (*setPosition)(int id, int x, int y);
    bool (*getPosition)(int id, int* x, int* y);
    // The screens' usable areas, the primary screen first: writes at most `max` and returns
    // how many it wrote (0 when the display does not tell). May be null.
    int (*screenAreas)(ScreenArea* out, int max);
    // Why `available` said no, when the back end can tell (null: it cannot).
    std::string (*unavailableReason)();
    // Makes native window `id`, not shown yet, a dialog box of native window `ownerId`: kept
    // above it (transient for it), of the dialog type, out of the task bar, of a fixed size.
    // May be null.
    void (*makeDialog)(int id, int ownerId);
    // A popup menu's native window of `width` x `height` at (x, y) on the desktop, shown at
    // once above every other window without taking the focus; its input comes as that of any
    // native window. 0 when the display has no such windows (the menu is then drawn inside
    // its owner's image). May be null.
    int (*createPopup)(int ownerId, int x, int y, int width, int height);
    // Where the top-left corner of native window `id`'s composed image lies on the desktop;
    // false when the display does not tell. May be null.
    bool (*imageOrigin)(int id, int* x, int* y);
    // Offers `utf8` as the host's primary selection (what a middle click pastes elsewhere).
    // May be null.
    void (*setPrimarySelection)(const std::string& utf8);
    // Whether the places of windows are known and lie on a desktop that the windows of other
    // processes share: not on a display that tells no program where its windows are, nor on
    // one whose desktop is each process's own. May be null (not known).
    bool (*placesShared)();
    // The largest text (UTF-8 bytes) setPrimarySelection takes. May be null: no limit.
    size_t (*primarySelectionLimit)();
    // True, with the text (UTF-8, LF line ends), when the host clipboard holds another
    // program's text rather than what setClipboard offered last.
    bool (*foreignClipboard)(std::string* utf8);
    // Where the caret of the text being typed stands in native window `id`'s composed image
    // (a rectangle in its pixels), so that an input method opens its candidate window beside
    // it. May be null.
    void (*setTextInputRect)(int id, int x, int y, int width, int height);
    // The name of the desktop the windows lie on, the same in every process whose windows
    // share it (on X11 the display and screen, however the display variable spells them):
    // other processes' windows are where this process's windows are only when the names are
    // equal. May be null, or answer "": one desktop for every process of the session.
    std::string (*desktopName)();
};

const Backend& HeadlessBackend();
const Backend& SdlBackend();
// The back end chosen at start-up (opened on first use). A start-up that cannot open a
// display writes how to run under Xvfb to standard error and ends with status 255.
const Backend& ActiveBackend();

}  // namespace plat
