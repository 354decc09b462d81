// What the sdl back end does through Xlib itself when SDL runs on an X11 display. Private to
// platform/display/.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/internal/host_text.h"

namespace plat::x11 {

// Once the X11 display is open: when the connection to the X server breaks, the process says
// so on its real standard error, flushes every open stream (the hooked ones excepted) and
// ends with status 255. X errors of our own clipboard connection are ignored; the rest go to
// the handler that was there before.
void watchDisplay();

// The host clipboard served by a thread with a connection of its own. It owns the CLIPBOARD
// selection and hands text of any size to every requestor, in pieces (INCR) when it is larger
// than one request may carry, also while the window's thread is busy. Each piece is converted
// from the text's own bytes as it is sent, which the transfer holds until its end.
// Offers the text; false when the clipboard server cannot run (no X11 display, no thread).
bool offerClipboard(const HostTextRef& text);
// True while the text we offered is still the selection's.
bool ownsClipboard();
// The same, with that text as UTF-8.
bool ownClipboardText(std::string* utf8);

// The largest text that one property change on the X server of `display` (an Xlib Display)
// may carry, in bytes.
size_t maxPropertyBytes(void* display);

// On `display` (an Xlib Display), X window `window` not yet mapped becomes a dialog box: of the
// dialog window type and kept out of the task bar and the pager (x11_window_roles.cpp).
void MarkDialog(void* display, unsigned long window);
// Maps an override-redirect window (a popup menu) above the others without giving it the input
// focus, which SDL would move to every window it shows when no window manager runs.
void MapPopup(void* display, unsigned long window);
// SDL hides a window before it destroys it and waits for the server to report it unmapped;
// for a window that another client destroyed that report never comes (and whether SDL waits
// depends on attributes it cannot read): the report is put in the queue for SDL to find.
void QueueUnmapOfDestroyed(void* display, unsigned long window);
// The display's bell, rung for `window` (0: for none in particular).
void RingBell(void* display, unsigned long window);

// X display name `name` (a display variable's value) in one spelling for each display and
// screen: ":1", ":1.0" and "unix:1" are all ":1.0" (x11_display_name.cpp).
std::string CanonicalDisplayName(const std::string& name);

}  // namespace plat::x11
