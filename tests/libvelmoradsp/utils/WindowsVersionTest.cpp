/*
 * Tests WindowsVersion by handing TypeOf a predicate instead of a real system query. The predicate
 * tells whether the system is at least a given major.minor version, and NameOf turns TypeOf's
 * result into a display name.
 */
#include "utils/WindowsVersion.h"

#include <gtest/gtest.h>

using kvx::String;
using kvx::WindowsVersion;

TEST(WindowsVersionTest, TheNewestVersionReachedNamesTheSystem)
{
    struct {
        unsigned major, minor;
        char const* name;
    } const cases[] = {
        {10, 0, "Windows 10"}, {6, 3, "Windows 8.1"},  {6, 2, "Windows 8"},    {6, 1, "Windows 7"},
        {6, 0, "Windows Vista"}, {5, 1, "Windows XP"}, {5, 0, "Windows 2000"}, {4, 0, "Unknown OS"},
    };
    for (auto const& c : cases) {
        // A system of that version passes the tests of its own and older versions only.
        auto const running = [&c](unsigned major, unsigned minor) {
            // A system at c.major.c.minor reaches every older version and its own, but no newer
            // one. For 6.1, the query 6.2 is false and 6.0 is true.
            return major < c.major || (major == c.major && minor <= c.minor);
        };
        EXPECT_EQ(WindowsVersion::NameOf(WindowsVersion::TypeOf(running)), String(c.name)) << c.major << "." << c.minor;
    }
    // A predicate that always answers yes is expected to give 519, and one that never does gives
    // 0. NameOf(512) is expected to name no known system.
    EXPECT_EQ(WindowsVersion::TypeOf([](unsigned, unsigned) { return true; }), 519);
    EXPECT_EQ(WindowsVersion::TypeOf([](unsigned, unsigned) { return false; }), 0);
    EXPECT_EQ(WindowsVersion::NameOf(512), String("Unknown OS"));
}
