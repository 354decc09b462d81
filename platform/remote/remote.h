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

#include <string>

#include "platform/win16/types.h"

namespace plat {
struct PeerWindow;  // win16/user.h
}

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

// ---- Here or at the owner ------------------------------------------------------------------
// Every call on a window handle that another process's window answers is written as
// HereOrOwner(mine, here, owner): `mine` is this process's record of the handle (a window, a
// client surface), null when it has none; then `here(*mine)` does the call, else `owner()`
// hands it to the window's owner (below). A call written so cannot leave the owner out.
// Drawing calls go the same way by their device context (gdi_internal.h: OnDC).
template <class Record, class Here, class Owner>
auto HereOrOwner(Record* mine, Here&& here, Owner&& owner) {
    if (mine) return here(*mine);
    return owner();
}

// ---- Calls on windows of other processes (user_calls.cpp) ---------------------------------
BOOL IsWindow(HWND wnd);
bool GetClientRect(HWND wnd, RECT* rect);
void InvalidateRect(HWND wnd, const RECT* rect, BOOL erase);
void ValidateRgn(HWND wnd, HRGN region);
void ScrollWindow(HWND wnd, int dx, int dy, const RECT* scroll, const RECT* clip);
// SetScrollPos asks the owner once for a window; after that it goes with the drawing, as
// SetScrollRange does, and answers the previous position from what this process told the bar
// since (a move the owner makes on its own meanwhile is not seen in that answer).
int SetScrollPos(HWND wnd, int bar, int position, BOOL redraw);
void SetScrollRange(HWND wnd, int bar, int minimum, int maximum, BOOL redraw);
bool GetScrollRange(HWND wnd, int bar, int* minimum, int* maximum);
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- Windows of the other processes (peer_places.cpp) --------------------------------------
// plat::PeerWindows, once the display's places are known to be shared: asks every other live
// process of the session's registry, within a bounded time, for its windows on `desktop`
// (a process whose windows are on another desktop, another X display, tells none).
int PeerWindows(const char* className, const std::string& desktop, plat::PeerWindow* out, int max);

// ---- Drawing on windows of other processes (client.cpp) -----------------------------------
// The device contexts on such windows are gdi's (gdi/remote_dc.cpp); their drawing waits in
// the link's batch. SendHeld sends what is held back of it.
void SendHeld();

// ---- For tests --------------------------------------------------------------------------------
// Makes this process's server treat every peer as a process of another user.
void RefuseAllPeersForTesting(bool refuse);
// The path of this process's socket (empty when it serves none).
const std::string& SocketPathForTesting();

}  // namespace plat::remote
