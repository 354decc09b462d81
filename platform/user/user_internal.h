// Private to user/: window and class records and the helpers the files of user/ share.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/backend.h"
#include "platform/internal/surface.h"
#include "platform/user/nonclient.h"
#include "platform/win16/constants.h"
#include "platform/win16/types.h"

namespace plat::user {

// ---- Classes (classes.cpp) -----------------------------------------------------------------

struct WindowClass {
    std::string name;
    WNDCLASS wc{};
};
// The class of that name (case-insensitive), or null.
const WindowClass* FindClass(const char* name);

// ---- Windows (windows.cpp, placement.cpp, window_words.cpp) --------------------------------

struct Window {
    HWND handle = 0;
    const WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    HWND parent = 0;  // child windows: the parent; top-level windows: 0
    HWND owner = 0;   // top-level windows: the owner given at creation
    std::vector<HWND> children;  // bottom to top
    HMENU menu = 0;   // top-level windows
    WORD id = 0;      // child windows
    HINSTANCE instance = 0;
    std::string text;
    RECT rect{};      // outer rectangle: in the parent's client coordinates, or on the screen
    bool visible = false;
    bool enabled = true;
    bool destroying = false;
    bool sizeSent = false;  // WM_SIZE has been sent once
    WPARAM sizeState = SIZE_RESTORED;
    Surface surface;  // the client area
    // The update region, kept as its bounding rectangle in client coordinates.
    bool invalid = false;
    bool erase = false;
    RECT update{};
    // Non-client part surfaces and whether they must be redrawn.
    Surface menuBar, scrollBar;
    bool ncDirty = true;
    // Top-level windows: the native window, the composed image and whether it is stale.
    int nativeId = 0;
    bool needsPresent = true;
    Surface image;
    HWND lastFocus = 0;  // the focus to give back when the window is activated again
    std::vector<uint8_t> extra;  // cbWndExtra bytes
};

// Calls a window procedure (or a GWL_WNDPROC token cast to one).
LRESULT CallProc(WNDPROC proc, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
WNDPROC ResolveProc(WNDPROC proc);
// Frees the records of destroyed windows once no window procedure is running.
void CollectGarbage();

// The live window behind a handle (not one whose destruction has finished), or null.
Window* Find(HWND wnd);
bool IsTopLevel(const Window& w);
int Width(const Window& w);
int Height(const Window& w);
// Every live window, in creation order.
const std::vector<HWND>& AllWindows();
// The top-level window of a window.
Window* TopLevel(Window* w);
// True when the window and all its ancestors are visible.
bool IsShowing(const Window& w);
// True when `w` is `ancestor` or lies below it.
bool IsWithin(HWND wnd, HWND ancestor);
Window* FindByNative(int nativeId);

// Non-client layout: where the client area and each part lie in window coordinates.
struct Layout {
    RECT client;
    RECT menuBar;    // empty when there is none
    RECT scrollBar;  // empty when there is none
    int border;
};
Layout ComputeLayout(const Window& w);
// The client origin in the top-level window's composed image.
POINT ClientOriginInImage(const Window& w);

// Sends WM_SIZE for the window's current client size and state.
void SendSize(Window& w);
// Applies a new outer size: resizes the surface, invalidates, sends WM_SIZE.
void ApplySize(Window& w, int width, int height);

// UTF-8 from Windows-1252 text, for titles and message boxes.
std::string AnsiToUtf8(const std::string& text);

// ---- Messages and input (queue.cpp, input.cpp) ----------------------------------------------

const Backend& Display();
// Starts the windowing on first use: opens the back end, installs the extensions.
void EnsureStarted();
// Fetches native events without waiting (exposures are answered at once, the rest kept for
// the message loop). Used during long synchronous work so the windows stay presented.
void PollNative();
// During a run: a stop key or a close requests a stop (rtl::requestStop). True when the event
// is used up by it (a stop key, its key-up); a close stays for the loop, which closes the window.
bool NoteStop(const NativeEvent& event);
bool IsStopKey(const NativeEvent& event);
// plat::ServeWindows.
bool ServeWhileBusy(bool waiting);
// Wakes the display's wait, when the display is open; safe on any thread.
void WakeForSignal();
// Handles one native event taken from the back end.
void HandleNative(const NativeEvent& event);
// Input messages waiting for GetMessage: routed mouse and key messages, or non-client mouse
// events that GetMessage hands to the hooks.
// Marks an InputRecord's charCode that holds a code point past Windows-1252 (WM_UNICHAR).
constexpr int CHAR_CODE_POINT = 1 << 24;

struct InputRecord {
    MSG msg{};
    enum Kind { MESSAGE, NC_MOUSE } kind = MESSAGE;
    nc::Part part = nc::PART_NONE;
    int x = 0, y = 0;  // NC_MOUSE: part coordinates
    int charCode = -1;  // WM_KEYDOWN / WM_SYSKEYDOWN: the character it types, for TranslateMessage
                        // (a Windows-1252 byte, or CHAR_CODE_POINT | a code point past that set)
    int modifiers = 0;  // Shift, Ctrl, Alt held when the input came (as NativeEvent::modifiers)
    int buttons = 0;    // mouse buttons held then: bit 0 left, 1 right, 2 middle
    bool toFocus = false;  // keyboard input: it goes to the window that has the focus when retrieved
};
std::deque<InputRecord>& InputQueue();
// The queue hands an input record to the program: GetKeyState reports the keys and buttons
// as they were when that input came, not as they are by now.
void InputRetrieved(const InputRecord& record);
// Keyboard input goes to the focus as it is when the program retrieves it, as typed-ahead keys
// do: a key that moves the focus (a prompt line opened by Ctrl+S) takes the keys after it along.
void TargetFocus(InputRecord& record);
// Native events that arrived during synchronous work, handled when the loop next runs.
std::deque<NativeEvent>& NativeBacklog();
// Key events that are the windows' own while a command waits for a key (keysource.cpp), with
// an event of type NONE where a key-down with Alt held went to the command instead, and
// whether the windows take the mouse meanwhile: handled by ServeWhileBusy when it serves a wait.
std::deque<NativeEvent>& WaitingWindowKeys();
// The number of messages posted and not yet retrieved; DispatchPostedFrom handles those from
// position `from` on (what the windows' own input posted while a command waits: a menu's
// command), in order, and leaves a WM_CLOSE for the loop after the run. True when it handled any.
std::size_t PostedCount();
bool DispatchPostedFrom(std::size_t from);
bool WindowsTakeInputWhileWaiting();
// The PC scan code of a virtual key (0 when it has none).
int ScanCode(unsigned virtualKey);
// Ctrl with Alt is AltGr: a plain key whose character comes with the text event.
inline bool IsAltGr(int modifiers) { return (modifiers & 6) == 6; }
// The character a key-down gives by itself, before any text event: Enter 13, Tab 9,
// Backspace 8, Escape 27, Ctrl+letter its control character (not with Alt, nor AltGr); -1
// for any other key. The window's messages and a running command's key reads both use it.
int KeyDownCharacter(unsigned virtualKey, int modifiers);
// The window that keyboard input goes to now (the focus, else the active window); 0 when
// none takes input.
HWND KeyTarget();
// Queues a message of keyboard input for the focus as it will be when retrieved.
void EnqueueInput(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
// An input method's composition (composition.cpp): queued as WM_COMPOSITION for the focus,
// and current once the program retrieves that message.
void RouteComposition(const NativeEvent& event);
void CompositionRetrieved(const MSG& msg);
// The input state forgets a window (capture, press target).
void InputForget(HWND wnd);
// A file dropped on `top`: WM_DROPFILES when the window accepts files (dropfiles.cpp).
void RouteDrop(Window& top, const NativeEvent& event);
// A destroyed window accepts no more files (a disabled one keeps its acceptance).
void ForgetDropTarget(HWND wnd);
// Window destruction removes what the queue holds for the window.
void QueueForget(HWND wnd);
void TimersForget(HWND wnd);
void FocusForget(Window& w);

// ---- Painting and presentation (paint.cpp, compose.cpp) --------------------------------------

void Invalidate(Window& w, const RECT* rect, bool erase);
// The first showing window with an update region, parents before children; 0 when none.
HWND NextPaintWindow(HWND filter);
void ComposeInto(Window& top, Surface& image);
// Marks the top-level window of `w` for presenting.
void MarkPresent(Window& w);
// Presents every top-level window whose image is stale.
void PresentAll();
void PresentWindow(Window& top);
// The loop is about to wait with no timer running: nothing will be presented until input or
// another process's call comes, so the composed images of the presented windows are given
// back (each is composed whole again at its next present).
void ReleaseIdleImages();

// ---- Timers (timers.cpp) ----------------------------------------------------------------------

// Milliseconds until the next timer is due: 0 when one is due, -1 when there is none.
int NextTimerDelay();
// Takes a due timer's WM_TIMER (hwnd filter as GetMessage's); false when none is due.
bool TakeDueTimer(HWND filter, MSG* out, bool remove);
// For DispatchMessage of a WM_TIMER whose lParam names a callback timer.
TIMERPROC TimerCallback(LPARAM cookie);

// ---- Focus and activation (focus.cpp) --------------------------------------------------------

void Activate(Window& top);
void Deactivate(Window& top);

}  // namespace plat::user
