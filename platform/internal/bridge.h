// How the parts of the platform reach each other. Nothing above the platform includes this.
#pragma once

#include <memory>
#include <string>

#include "platform/internal/host_text.h"
#include "platform/internal/surface.h"
#include "platform/win16/types.h"

namespace plat {

// ---- Provided by user/ for gdi/ -----------------------------------------------------------
// The client-area surface of a window, or null for a bad handle.
Surface* WindowSurface(HWND wnd);
// Called by ReleaseDC/EndPaint: the window's pixels changed; presents at most every 16 ms.
void NoteDrawn(HWND wnd);
// Called by ScrollWindow over the whole client: the pending update area and the child windows
// move with the pixels by (dx, dy).
void ScrollWindowContents(HWND wnd, int dx, int dy);

// ---- Provided by user/ for the headless display's test interface ------------------------------
// Starts the windowing on first use: opens the back end, installs the extensions.
void StartWindowing();
// The native window that shows a window (its top-level window's); 0 for a bad handle.
int NativeWindowOf(HWND wnd);
// A point in a window's client coordinates, in its top-level window's composed image.
POINT ClientToImage(HWND wnd, POINT client);
// Presents every top-level window whose image is stale.
void PresentWindows();
// The composed image of a window's top-level window, children over parents; false for a bad
// handle.
bool ComposeTopLevel(HWND wnd, Surface* image);

// ---- Provided by user/ for remote/ ---------------------------------------------------------
// Whether `block` is the handle of a file dropped on one of this process's windows that its
// receiver has not finished with (DragFinish).
bool IsDrop(HGLOBAL block);
// This process's shown, restored top-level windows of class `className` whose places the
// display tells, as plat::PeerWindows reports them to other processes: at most `max`.
struct PeerWindow;
int OwnShownWindows(const char* className, PeerWindow* out, int max);
// Whether the display's window places are known and shared with other processes.
bool PlacesShared();
// The name of the desktop this process's windows lie on: another process's windows share
// it only where its name is the same ("" where the display does not tell).
std::string DesktopName();

// ---- Provided by remote/ for user/ ---------------------------------------------------------
// True while a window procedure runs for a call of another process: a modal box then is not
// shown (MessageBox, DialogBox fail at once), since it would stop the serving of every other
// caller and take the window's own input until someone answers it.
bool ServingPeer();

// ---- Provided by gdi/ for user/ -----------------------------------------------------------
// A fresh device context on a window's client surface: SYSTEM_FONT, black text on white,
// opaque background, current position (0, 0).
HDC CreateWindowDC(HWND wnd);
// A device context on any surface (non-client parts, controls' off-screen drawing).
HDC CreateSurfaceDC(Surface* surface);
void DestroyDC(HDC dc);
// The surface a device context draws into.
Surface* DCSurface(HDC dc);
// Forgets the realised fonts that no font object uses any more, with their glyph caches.
void ForgetUnusedFonts();

// A device context whose drawing goes to the owner of `wnd`, another process's window; 0 when
// there is no such window (gdi/remote_dc.cpp).
HDC CreateRemoteDC(HWND wnd);

// ---- Provided by remote/ for user/ and gdi/ ------------------------------------------------
namespace remote {
// ReleaseDC and EndPaint of a window that is not this process's: the drawing is sent, or
// held back briefly to go with more of it (remote.h: SendHeld sends what is held).
void Drawn(HWND wnd);
}  // namespace remote

// ---- Provided by display/ for user/ and the clipboard --------------------------------------
// Offers text on the host clipboard (null: no text); the host is served it as UTF-8 with LF
// line ends, made from the text's own bytes as it is read (host_text.h).
void SetHostClipboardText(HostTextRef text);
// True, with the text as UTF-8 with LF line ends, when the host clipboard holds text that
// another program put there (not the text offered last).
bool ForeignHostClipboardText(std::string* utf8);
// What the host clipboard holds as UTF-8 with LF line ends, whoever put it there; empty when
// there is none.
std::string GetHostClipboardText();
// The host's primary selection as UTF-8 text with LF line ends; empty when there is none.
std::string GetHostPrimarySelectionText();
void SetHostPrimarySelectionText(const std::string& utf8);
size_t HostPrimarySelectionLimit();

// ---- Provided by kernel/ -------------------------------------------------------------------
// Code page 437 and Windows-1252 to Unicode code points, and back (0 when not representable).
uint32_t Cp437ToUnicode(uint8_t byte);
uint32_t Cp1252ToUnicode(uint8_t byte);
int UnicodeToCp437(uint32_t codePoint);   // -1 when not in the set
int UnicodeToCp1252(uint32_t codePoint);  // -1 when not in the set
std::string ToUtf8(uint32_t codePoint);

}  // namespace plat
