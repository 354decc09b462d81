// The X input method reads the locale's compose table, thousands of lines, every time the
// display is opened, unless the X library may keep a compiled copy of it. It keeps one only in
// a folder made for it (XCOMPOSECACHE, ~/.compose-cache or the system's), and most systems have
// none; then the copy goes in the program's own cache folder.
#include "platform/display/compose_cache.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/internal/folders.h"

namespace plat::display {

std::string ComposeCacheFolder(const ComposeCacheFacts& facts) {
    if (facts.root || facts.systemCache || (facts.composeCache && *facts.composeCache)) return std::string();
    const bool homeKnown = facts.home && facts.home[0] == '/';
    std::string folder;
    if (homeKnown) {
        folder = facts.home;
        struct stat st;
        if (stat((folder + "/.compose-cache").c_str(), &st) == 0) return std::string();
        folder += "/.cache";
    }
    // A relative XDG_CACHE_HOME is not to be used; the default stands instead.
    if (facts.cacheHome && facts.cacheHome[0] == '/') folder = facts.cacheHome;
    if (!folder.empty()) folder += "/vork/compose";
    return folder;
}

void UseComposeCache() {
    ComposeCacheFacts facts;
    facts.composeCache = std::getenv("XCOMPOSECACHE");
    facts.cacheHome = std::getenv("XDG_CACHE_HOME");
    facts.home = std::getenv("HOME");
    facts.root = geteuid() == 0;
    struct stat st;
    facts.systemCache = stat("/var/cache/libx11/compose", &st) == 0;
    const std::string folder = ComposeCacheFolder(facts);
    if (!folder.empty() && MakePrivateFolders(folder)) setenv("XCOMPOSECACHE", folder.c_str(), 1);
}

}  // namespace plat::display
