#pragma once

#include "common/SoftwareVersion.h"
#include "common/String.h"

namespace kvx {

// The texts that say which build of the library this is. The foundation's own
// files stamp them on what they write; osc/ApiInfos, the library's entry,
// offers them to the objects.
class LibraryVersion {
public:
    static SoftwareVersion GetVersion() noexcept { return {5, 0, 2}; }

    // "zadida v5.0.2", with " (32-bit float)" after it when detailed.
    static String GetVersionAsString(bool detailed) noexcept;
    static String GetFloatingPointPrecisionString() noexcept;
    static String GetCpuWordSizeAsString() noexcept;
    // When the library was compiled, as "08 Jul 2021 16h57m24".
    static String GetBuildDateNicelyFormatted() noexcept;

    // The year of that date.
    static unsigned int getBuildYear() noexcept;

    // The same from the compiler's date ("Jul  8 2021") and time ("16:57:24") texts.
    static String formatBuildDate(char const* date, char const* time) noexcept;
};

} // namespace kvx
