// Shared by platform/display/x11_*.cpp.
#pragma once

#include <X11/Xlib.h>

namespace plat::x11 {

// The clipboard server's own connection (null when there is none), so that the error
// handlers tell its errors from SDL's.
void NoteClipboardDisplay(Display* display);
// The clipboard server's connection broke: nothing more is offered through it.
void ClipboardConnectionBroken();

}  // namespace plat::x11
