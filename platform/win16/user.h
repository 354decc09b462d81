// Windows, messages, painting, timers, focus, menus, dialogs, message boxes and the clipboard.
#pragma once

#include "platform/win16/types.h"

// Classes and windows.
ATOM RegisterClass(const WNDCLASS* wc);
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND wnd);
BOOL ShowWindow(HWND wnd, int command);
void UpdateWindow(HWND wnd);
void MoveWindow(HWND wnd, int x, int y, int width, int height, BOOL repaint);
BOOL IsWindow(HWND wnd);
BOOL IsWindowVisible(HWND wnd);
BOOL EnableWindow(HWND wnd, BOOL enable);
BOOL IsWindowEnabled(HWND wnd);
void GetClientRect(HWND wnd, RECT* rect);
void GetWindowRect(HWND wnd, RECT* rect);  // screen coordinates
HWND GetParent(HWND wnd);
WORD GetWindowWord(HWND wnd, int index);
LONG GetWindowLong(HWND wnd, int index);
LONG SetWindowLong(HWND wnd, int index, LONG value);
// GWL_WNDPROC values are 32-bit procedure tokens standing for the procedures (pointers here
// are wider than a LONG). These overloads install a procedure or procedure instance directly
// and return the previous procedure's token.
LONG SetWindowLong(HWND wnd, int index, WNDPROC proc);
LONG SetWindowLong(HWND wnd, int index, FARPROC proc);
// `proc` is a procedure, or a token from GetWindowLong(GWL_WNDPROC) cast to WNDPROC.
LRESULT CallWindowProc(WNDPROC proc, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(LONG proc, HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
void SetWindowText(HWND wnd, LPCSTR text);
int GetWindowText(HWND wnd, LPSTR out, int size);
int GetWindowTextLength(HWND wnd);
HWND SetFocus(HWND wnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND wnd);
HWND SetCapture(HWND wnd);
void ReleaseCapture();
HWND GetCapture();
HWND GetDlgItem(HWND dialog, int id);
void ClientToScreen(HWND wnd, POINT* point);
void ScreenToClient(HWND wnd, POINT* point);

// Messages.
BOOL GetMessage(MSG* msg, HWND wnd, UINT first, UINT last);
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
BOOL PeekMessage(MSG* msg, HWND wnd, UINT first, UINT last, UINT flags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
DWORD GetMessageTime();
BOOL GetKeyState(int virtualKey);  // negative (high bit set) while the key is down

// Painting.
HDC BeginPaint(HWND wnd, PAINTSTRUCT* paint);
void EndPaint(HWND wnd, const PAINTSTRUCT* paint);
void InvalidateRect(HWND wnd, const RECT* rect, BOOL erase);  // null rect: the whole client
void ValidateRect(HWND wnd, const RECT* rect);
void ValidateRgn(HWND wnd, HRGN region);  // region 0: the whole client
BOOL GetUpdateRect(HWND wnd, RECT* rect, BOOL erase);
HDC GetDC(HWND wnd);
int ReleaseDC(HWND wnd, HDC dc);

// Timers. With a callback the timer posts nothing and calls the callback from the loop
// when due; window-less timers (wnd 0) return the id the platform chose.
UINT SetTimer(HWND wnd, UINT id, UINT milliseconds, TIMERPROC callback);
BOOL KillTimer(HWND wnd, UINT id);
DWORD GetTickCount();

// Icons and cursors: stock ids (IDI_*, IDC_*) with instance 0, or names of the program's own.
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
// An icon the program draws: `argb` is width x height pixels (at most 256 x 256), row by row,
// 0xAARRGGBB. LoadIcon finds it by name; a top-level window whose class holds it shows it as
// its native window's icon. FALSE for a bad name or size.
BOOL RegisterIcon(LPCSTR name, int width, int height, const uint32_t* argb);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);

// Scroll bars (the standard vertical bar of WS_VSCROLL).
int SetScrollPos(HWND wnd, int bar, int position, BOOL redraw);
int GetScrollPos(HWND wnd, int bar);
void SetScrollRange(HWND wnd, int bar, int minimum, int maximum, BOOL redraw);
void GetScrollRange(HWND wnd, int bar, int* minimum, int* maximum);
// While the thumb of the window's bar is dragged (from the press until the release has been
// reported): where the dragged thumb stands, `offset` pixels down a track with `room` pixels of
// travel, at the pointer's own resolution rather than the range's. FALSE when no thumb drag
// of that bar is in progress.
BOOL GetScrollThumbTrack(HWND wnd, int bar, int* offset, int* room);

// Menus.
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, LPCSTR text);
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
BOOL CheckMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);  // 0xFFFF when there is no such item
BOOL DestroyMenu(HMENU menu);
HMENU GetMenu(HWND wnd);
BOOL SetMenu(HWND wnd, HMENU menu);
void DrawMenuBar(HWND wnd);

// Dialog boxes. Templates are registered in code by name.
struct DialogControl {
    LPCSTR className;  // "button", "static", "edit"
    LPCSTR text;
    DWORD style;
    int16_t x, y, width, height;  // pixels in the dialog's client area
    int16_t id;
};
struct DialogTemplate {
    LPCSTR title;
    int16_t width, height;  // client size in pixels
    const DialogControl* controls;
    int16_t controlCount;
};
void RegisterDialogTemplate(LPCSTR name, const DialogTemplate& dialogTemplate);
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
void EndDialog(HWND dialog, int result);

// Message boxes and the beep. The headless display records every box and answers IDOK.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void MessageBeep(UINT type);

namespace rtl {
struct KeySource;
}
namespace plat {
// Messages that carry a pointer in lParam (WM_SETTEXT, WM_GETTEXT) carry a 32-bit token for
// it. A token stays valid for the next 256 tokens made, long enough for one SendMessage.
LPARAM PointerToParam(const void* pointer);
void* ParamToPointer(LPARAM param);  // null for 0 or an expired token

// The keyboard of the program's windows for a hosted console command (rtl::setKeySource).
// While the command waits in kbhit/getch the windows are served (ServeWindows) and each key
// pressed in them is handed to the command; every other input stays queued until the command
// returns. One key pressed is one keystroke: getch returns a character as its Windows-1252
// byte (Enter 13, Tab 9, Backspace 8, Esc 27, Ctrl+letter 1..26); a key without a character
// (arrows, Home, F1, ...) returns 0, and a getch right after that returns its PC scan code
// (Up 72, Down 80, Left 75, Right 77, Home 71, End 79, PgUp 73, PgDn 81, Ins 82, Del 83,
// F1..F10 59..68, F11 133, F12 134; 0 for a key that has none); the scan code is no keystroke
// of its own, and kbhit drops it. Key releases and Shift, Ctrl and Alt alone are no keystrokes.
// During a stoppable run (rtl::setStoppable) Ctrl+C, Ctrl+Break and closing the window request
// a stop instead, and the reads return Esc (27) until the stop has ended the run. Outside one,
// closing a window meanwhile makes every read return Esc until the message loop runs again, so
// a command waiting for keys is never stuck.
const rtl::KeySource* WindowKeySource();
// While the command waits for a key, a key for which `filter` answers true (with its
// modifiers, as headless::Modifier counts them) is the windows' own: it is handled there and
// then, as outside a run, and the command does not get it; presses, drags and releases in the
// windows' client areas are handled then too. Null (the default): every key is the command's
// and the mouse waits for the run's end.
void SetWaitingWindowKeys(bool (*filter)(unsigned virtualKey, int modifiers));

// The usable area of each screen there is (without the desktop's panels), in screen
// coordinates, the primary screen first: fills at most `max` and returns how many it filled;
// 0 when the display does not tell.
int ScreenAreas(RECT* areas, int max);
// A top-level window of another of the program's processes: its window rectangle in screen
// coordinates, and the height of the title bar the window manager framed it with (0 when it
// has none or does not tell).
struct PeerWindow {
    RECT rect{};
    int titleBar = 0;
};
// The shown, restored top-level windows of class `className` (case-insensitive) in the
// program's other live processes of this session: fills at most `max` and returns how many.
// Each process is asked with a short time-out, and all of them together within about half a
// second: one that is busy or gone counts as having none. 0 where the places of windows are
// not known or not shared between processes (Wayland, the headless display).
int PeerWindows(LPCSTR className, PeerWindow* out, int max);
// Offers text as the host's primary selection (X11's PRIMARY: what a middle click pastes in
// any program), converted as the clipboard converts a block of `format` (CF_TEXT, CF_OEMTEXT
// or CF_UTF8TEXT). The block stays the caller's. The clipboard is not touched.
void SetPrimarySelection(UINT format, HANDLE data);
// The most bytes of text SetPrimarySelection can offer (a larger text leaves the primary
// selection as it was), so that a caller need not make a text that cannot go.
DWORD PrimarySelectionLimit();
// Serves the windows while the program's thread is busy with a command: answers exposures,
// sizes, scroll-bar gestures and wheel turns, paints invalid windows and presents; with
// `waiting` (a key wait) also answers the window server's calls. Other input stays queued for
// the message loop in its order. Looks for the stop keys during a stoppable run. Must not be
// called from inside a C library call (a console write): it may print through the streams.
// True when it sent scroll messages.
bool ServeWindows(bool waiting);
// SIGINT, SIGTERM and SIGHUP request a stop (rtl::catchStopSignals) and wake the message loop;
// GetMessage outside a stoppable run then returns WM_QUIT with wParam 128 + signal.
bool CatchStopSignals();
// Called once when the display goes away under the program, just before it ends with status
// 255 (the window server's socket and claims are removed after it): for keeping what a close
// keeps. Windows can still be asked their size and place as last known; nothing may draw.
void SetDisplayLostHook(void (*hook)());
}  // namespace plat

// The clipboard. CF_TEXT and CF_OEMTEXT blocks are kept exactly as set; closing the
// clipboard after a change offers the text on the host clipboard as UTF-8 with LF line ends.
BOOL OpenClipboard(HWND owner);
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
BOOL CloseClipboard();

// Files dropped on a window. A top-level window that accepts them gets WM_DROPFILES for each
// file dropped on it, wParam a drop handle that the receiver ends with DragFinish.
using HDROP = HANDLE;
void DragAcceptFiles(HWND wnd, BOOL accept);
// The host path of the dropped file `index` (0; 0xFFFF asks for the number of files) as
// Windows-1252 text in `out` (at most size - 1 bytes, size 0 asks for the length). 0 when the
// path holds a character that the set lacks or a control character: no name could be typed then.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR out, UINT size);
// Beyond the 16-bit platform: the dropped file's host path as it is (UTF-8), for a window that
// holds UTF-8 text; 0 for a path with a control character.
UINT DragQueryFileUtf8(HDROP drop, UINT index, LPSTR out, UINT size);
void DragFinish(HDROP drop);

// Control notifications (HIWORD of a WM_COMMAND's lParam) and edit control messages.
constexpr UINT BN_CLICKED = 0;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_MAXTEXT = 0x0501;
constexpr UINT EM_GETSEL = 0x0400;    // returns MAKELONG(start, end)
constexpr UINT EM_SETSEL = 0x0401;    // lParam MAKELONG(start, end); end -1: to the end
constexpr UINT EM_LIMITTEXT = 0x0415; // wParam: the most bytes the text may hold (0: the default)
// Beyond the system: puts the host's primary selection (its first line) at the caret, over the
// selected text, as a middle click does at the pointer.
constexpr UINT EM_PASTEPRIMARY = 0x04F0;
