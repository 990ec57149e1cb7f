/*
 * Maps an at-least test to a version code, and a code to its name, using one shared table.
 */
#include "utils/WindowsVersion.h"

namespace kvx {

namespace {

struct Version {
    int32_t type;
    unsigned major;
    unsigned minor;
    char const* name;
};

// The rows run newest first, so TypeOf returns the first row the test passes: a system that is at
// least 6.1 but not 6.2 skips three rows and gives 516.
constexpr Version versions[] = {
    {519, 10, 0, "Windows 10"}, {518, 6, 3, "Windows 8.1"}, {517, 6, 2, "Windows 8"},   {516, 6, 1, "Windows 7"},
    {515, 6, 0, "Windows Vista"}, {514, 5, 1, "Windows XP"}, {513, 5, 0, "Windows 2000"},
};

} // namespace

int32_t WindowsVersion::TypeOf(AtLeast const& atLeast)
{
    for (Version const& version : versions)
        if (atLeast(version.major, version.minor))
            return version.type;
    return 0;
}

String WindowsVersion::NameOf(int32_t type)
{
    for (Version const& version : versions)
        if (version.type == type)
            return String(version.name);
    return String("Unknown OS");
}

} // namespace kvx
