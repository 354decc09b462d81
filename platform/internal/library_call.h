// Calls into the libraries under the platform (SDL and the X, audio and D-Bus libraries below
// it, fontconfig, FreeType). While the console hook is installed the process's stdout and
// stderr streams belong to the pane; whatever a library prints there during such a call, or
// from a thread of its own, goes to the process's real descriptor 2 instead and never calls
// back into the display.
#pragma once

namespace rtl {

// Marks the calling thread as inside a library call for the lifetime of the object. Scopes
// nest.
class LibraryCall {
public:
    LibraryCall();
    ~LibraryCall();
    LibraryCall(const LibraryCall&) = delete;
    LibraryCall& operator=(const LibraryCall&) = delete;
};

// True while the calling thread is inside a LibraryCall scope.
bool insideLibraryCall();

// The process is ending without its display: from now on nothing written to the hooked
// streams reaches the hook, so a last flush of every open stream cannot call into a display
// that is gone. What those streams still hold is dropped.
void abandonIoHook();

}  // namespace rtl
