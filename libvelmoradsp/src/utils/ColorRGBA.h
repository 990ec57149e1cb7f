#pragma once

#include "common/String.h"

#include <cstdint>

namespace kvx {

// Components from 0 (none) to 1 (full).
struct ColorRGB {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    // From a packed 0xAARRGGBB value; alpha is ignored.
    static constexpr ColorRGB FromPacked(uint32_t argb) noexcept
    {
        return {static_cast<float>((argb >> 16) & 0xFFu) / 255.0f, static_cast<float>((argb >> 8) & 0xFFu) / 255.0f,
                static_cast<float>(argb & 0xFFu) / 255.0f};
    }

    bool operator==(ColorRGB const& other) const noexcept = default;
};

// A colour with its opacity a (1 = opaque).
struct ColorRGBA {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr ColorRGBA() noexcept = default;
    constexpr ColorRGBA(float r, float g, float b, float a) noexcept : r(r), g(g), b(b), a(a) {}
    constexpr ColorRGBA(ColorRGB const& rgb) noexcept : r(rgb.r), g(rgb.g), b(rgb.b), a(1.0f) {}

    // "0x" and the packed 0xAARRGGBB value in lower-case hexadecimal, no leading zeros.
    String ToHtmlCode() const noexcept;
    // The six digits rrggbb that follow "#" in an SVG colour.
    String ToSvg() const noexcept;

    bool operator==(ColorRGBA const& other) const noexcept = default;
};

} // namespace kvx
