// X display names spelled one way: the names of one display and screen agree, and those of
// another display, screen or host do not.
#include <gtest/gtest.h>

#include "platform/display/x11_display.h"

namespace {

using plat::x11::CanonicalDisplayName;

TEST(DisplayNameTest, OneSpellingForEachDisplayAndScreen) {
    const struct {
        const char* name;
        const char* canonical;
    } cases[] = {
        {":1", ":1.0"},
        {":1.0", ":1.0"},
        {"unix:1", ":1.0"},
        {"unix/:1", ":1.0"},
        {":01.00", ":1.0"},
        {":1.1", ":1.1"},  // another screen
        {":10", ":10.0"},
        {"localhost:10", "localhost:10.0"},  // a TCP display (a forwarded one), not the local :10
        {"host.example:0", "host.example:0.0"},
        {"tcp/host:2.1", "host:2.1"},
        {"[::1]:3", "[::1]:3.0"},
        // Kept as written: what is not a display name of this form.
        {"", ""},
        {"host::0", "host::0"},
        {":x", ":x"},
        {":1.", ":1."},
        {"/tmp/launch-x/org.x:0", "/tmp/launch-x/org.x:0"},
    };
    for (const auto& c : cases) EXPECT_EQ(CanonicalDisplayName(c.name), c.canonical) << c.name;
}

}  // namespace
