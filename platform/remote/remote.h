// Windows of other processes: what the rest of the platform calls when a handle is not one of
// its own windows, and the serving of this process's windows to other processes.
//
// A call on a handle that names no live window of another process of this user fails as on
// an invalid handle (0, FALSE, an empty rectangle) and never waits long: every wait has a
// time-out and an owner that dies is noticed at once.
//
// Drawing through a device context on another process's window is batched and sent when the
// context is released, and before any call whose answer comes from the owner. The font
// measurements (GetTextMetrics, GetTextExtent) are asked of the owner once per font and then
// answered here, so measuring text costs no round trip.
//
// SendMessage waits for the owner's window procedure. A WM_COMMAND or WM_DDE_* message whose
// lParam has in its low word the handle of a live GMEM_DDESHARE block of the sender carries
// the block: the receiver's procedure sees, in that low word, a handle of its own to the same
// bytes, valid until the procedure returns (a block is mapped only when its memory file is
// sealed against shrinking). WM_SETTEXT and WM_GETTEXT carry their text: the text to set is
// copied to the owner, the text got is copied back into the caller's buffer, never more than
// its size. Any other message whose lParam points at data (WM_CREATE, WM_NCCREATE,
// WM_GETMINMAXINFO), or whose lParam is a live pointer token of the sender, is not sent and
// answers 0; an owner refuses such a message from a peer. Every other parameter travels as a
// plain number.
//
// The owner's window thread never waits for a caller: replies a caller does not take are
// queued, within limits (server.h), and a caller past them, or one that sends a malformed
// record, loses its connection and everything it made (fonts).
#pragma once

#include "platform/gdi/gdi_internal.h"
#include "platform/win16/types.h"

namespace plat::remote {

// ---- Window handles (handles.cpp) ---------------------------------------------------------
// A handle unique in the user's session for a new window: the next one of this process's
// blocks for which `inUse` is false (a new block is claimed when they are full). 0 when
// there is no session registry; the caller then numbers its windows on its own.
HWND NewWindowHandle(bool (*inUse)(HWND));

// ---- Serving this process's windows (server.cpp, execute.cpp) ------------------------------
// Executes the requests that other processes sent; called from the message loop and from
// every wait for an answer of another process.
void Serve();
// True while requests wait to be served.
bool Pending();

// ---- Calls on windows of other processes (user_calls.cpp) ---------------------------------
BOOL IsWindow(HWND wnd);
bool GetClientRect(HWND wnd, RECT* rect);
void InvalidateRect(HWND wnd, const RECT* rect, BOOL erase);
void ValidateRgn(HWND wnd, HRGN region);
void ScrollWindow(HWND wnd, int dx, int dy, const RECT* scroll, const RECT* clip);
int SetScrollPos(HWND wnd, int bar, int position, BOOL redraw);
void SetScrollRange(HWND wnd, int bar, int minimum, int maximum, BOOL redraw);
bool GetScrollRange(HWND wnd, int bar, int* minimum, int* maximum);
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- Device contexts on windows of other processes (gdi_calls.cpp) -------------------------
// A device context whose drawing goes to the owner of `wnd`; 0 when there is no such window.
HDC GetDC(HWND wnd);
// ReleaseDC and EndPaint of a window that is not this process's: the drawing is sent, or
// held back briefly to go with more of it (SendHeld sends what is held).
void Drawn(HWND wnd);
void SendHeld();
BOOL TextOut(gdi::DeviceContext& dc, int x, int y, LPCSTR text, int length);
DWORD GetTextExtent(gdi::DeviceContext& dc, LPCSTR text, int length);
BOOL GetTextMetrics(gdi::DeviceContext& dc, TEXTMETRIC* tm);
int FillRect(gdi::DeviceContext& dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(gdi::DeviceContext& dc, const RECT* rect);

// ---- For tests --------------------------------------------------------------------------------
// Makes this process's server treat every peer as a process of another user.
void RefuseAllPeersForTesting(bool refuse);
// The path of this process's socket (empty when it serves none).
const std::string& SocketPathForTesting();

}  // namespace plat::remote
