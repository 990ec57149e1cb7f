/*
 * Turns the version's three numbers into text, so {5, 0, 2} becomes "5.0.2".
 */
#include "common/SoftwareVersion.h"

namespace kvx {

String SoftwareVersion::ToString() const noexcept
{
    return String(major) + "." + String(minor) + "." + String(patch);
}

} // namespace kvx
