// A place for the X library's compiled copy of the compose table. Private to platform/display/.
#pragma once

#include <string>

namespace plat::display {

// What decides where the copy goes.
struct ComposeCacheFacts {
    const char* composeCache = nullptr;  // XCOMPOSECACHE
    const char* cacheHome = nullptr;     // XDG_CACHE_HOME
    const char* home = nullptr;          // HOME
    bool root = false;                   // the X library keeps no copy for the superuser
    bool systemCache = false;            // the system keeps copies for everyone
};

// The folder the copy is to go in, or empty when the X library has a place already (a
// folder that XCOMPOSECACHE names, ~/.compose-cache or the system's) or keeps none.
std::string ComposeCacheFolder(const ComposeCacheFacts& facts);

// Before the display is opened: points XCOMPOSECACHE at that folder, made if need be, so
// that opening the input method maps the copy instead of reading the table (~10 ms of every
// start).
void UseComposeCache();

}  // namespace plat::display
