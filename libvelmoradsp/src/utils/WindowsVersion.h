#pragma once

#include "common/String.h"

#include <cstdint>
#include <functional>

namespace kvx {

// The Windows versions the reports name, newest first, as type codes: 0x200
// plus a step per version, 0 for none.
class WindowsVersion {
public:
    WindowsVersion() = delete;

    // Whether the running system is at least that major and minor version.
    using AtLeast = std::function<bool(unsigned major, unsigned minor)>;

    // The code of the newest version the test passes, 0 when none does.
    static int32_t TypeOf(AtLeast const& atLeast);
    // "Windows 10" down to "Windows 2000"; "Unknown OS" for any other code.
    static String NameOf(int32_t type);
};

} // namespace kvx
