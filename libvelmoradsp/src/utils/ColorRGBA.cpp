#include "utils/ColorRGBA.h"

#include <cstdio>

namespace kvx {

namespace {

// Truncated toward zero, as the packing has always done; a component outside
// 0 to 1 (or NaN) is held to the byte's range rather than spilling into its
// neighbours.
uint32_t toByte(float component) noexcept
{
    float const scaled = component * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint32_t>(scaled);
}

} // namespace

String ColorRGBA::ToHtmlCode() const noexcept
{
    uint32_t const packed = (toByte(a) << 24) | (toByte(r) << 16) | (toByte(g) << 8) | toByte(b);
    return "0x" + String::Int2Hexa(static_cast<int>(packed), false);
}

String ColorRGBA::ToSvg() const noexcept
{
    // Always six digits, however transparent the colour: the caller writes them after "#".
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02x%02x%02x", static_cast<unsigned>(toByte(r)),
                  static_cast<unsigned>(toByte(g)), static_cast<unsigned>(toByte(b)));
    return String(digits);
}

} // namespace kvx
