// Where the X library's compiled copy of the compose table goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/display/compose_cache.h"

namespace {

using plat::display::ComposeCacheFacts;
using plat::display::ComposeCacheFolder;

// A real folder for the length of a test, removed with its contents at the end. The process id in
// the name keeps test runs at the same time apart.
struct Folder {
    explicit Folder(const char* name)
        : path(std::filesystem::temp_directory_path() / (name + std::to_string(getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

TEST(ComposeCache, FolderOnlyWhereTheXLibraryHasNone) {
    Folder home("compose-home-");
    Folder homeWithCache("compose-home-with-cache-");
    // The facts carry only the path of the home folder, so the code under test has to look on the
    // disk for this entry. That is why both homes really exist.
    std::filesystem::create_directory(homeWithCache.path / ".compose-cache");
    // The cases hold bare pointers into these strings, which therefore have to live as long as the
    // table.
    const std::string h = home.path.string(), hc = homeWithCache.path.string();
    const std::string hDefault = (home.path / ".cache/vork/compose").string();
    struct Case {
        const char* name;
        ComposeCacheFacts facts;
        std::string expected;
    };
    // The facts stand in the order XCOMPOSECACHE, cache folder, home folder, superuser, system
    // cache present. An empty result means that no folder is to be named, and a cache folder that
    // is missing or relative falls back to .cache in the home folder.
    const Case cases[] = {
        {"named by the user", {"/somewhere", "/cache", h.c_str(), false, false}, ""},
        {"the superuser's is never kept", {nullptr, "/cache", h.c_str(), true, false}, ""},
        {"the system keeps them", {nullptr, "/cache", h.c_str(), false, true}, ""},
        {"the home folder has one", {nullptr, "/cache", hc.c_str(), false, false}, ""},
        {"the user's cache folder", {nullptr, "/cache", h.c_str(), false, false}, "/cache/vork/compose"},
        {"an empty XCOMPOSECACHE names none", {"", "/cache", h.c_str(), false, false}, "/cache/vork/compose"},
        {"a relative cache folder is not used", {nullptr, "cache", h.c_str(), false, false}, hDefault},
        {"no cache folder set", {nullptr, nullptr, h.c_str(), false, false}, hDefault},
        {"no home either", {nullptr, nullptr, nullptr, false, false}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ComposeCacheFolder(c.facts), c.expected) << c.name;
}

TEST(ComposeCache, UseMakesThePrivateFolderAndNamesIt) {
    Folder cache("compose-cache-");
    const char* saved = std::getenv("XCOMPOSECACHE");
    // The value is copied because changing the environment can invalidate the pointer from getenv.
    // Afterwards `saved` only tells whether the variable was set at all.
    const std::string savedValue = saved ? saved : "";
    const char* savedCache = std::getenv("XDG_CACHE_HOME");
    const std::string savedCacheValue = savedCache ? savedCache : "";
    // A folder already named by the user would win, so the variable has to go before the call.
    unsetenv("XCOMPOSECACHE");
    setenv("XDG_CACHE_HOME", cache.path.c_str(), 1);
    plat::display::UseComposeCache();
    const std::string folder = (cache.path / "vork" / "compose").string();
    struct stat st;
    struct stat system;
    // The machine decides which half runs. For the superuser, or where the system folder exists,
    // the variable must stay unset and no folder may appear.
    if (geteuid() == 0 || stat("/var/cache/libx11/compose", &system) == 0) {
        EXPECT_EQ(std::getenv("XCOMPOSECACHE"), nullptr) << "the X library has its own place or keeps none";
        EXPECT_NE(stat(folder.c_str(), &st), 0);
    } else {
        ASSERT_NE(std::getenv("XCOMPOSECACHE"), nullptr);
        EXPECT_EQ(std::string(std::getenv("XCOMPOSECACHE")), folder);
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // Only the nine permission bits are compared: full access for the owner and none for group
        // or others.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // A variable that was unset is removed again, not set to an empty string, so later tests find
    // the environment as it was.
    if (saved) setenv("XCOMPOSECACHE", savedValue.c_str(), 1);
    else unsetenv("XCOMPOSECACHE");
    if (savedCache) setenv("XDG_CACHE_HOME", savedCacheValue.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
}

}  // namespace
