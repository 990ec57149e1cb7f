#pragma once

namespace kvx::angles {

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double halfPi = pi / 2.0;
inline constexpr double twoPi = 2.0 * pi;
inline constexpr double degreesToRadians = pi / 180.0;
inline constexpr double radiansToDegrees = 180.0 / pi;

// v brought into [0, 360) as repeated additions or subtractions of 360 would
// bring it, but at once whatever its size; NaN for an infinite or NaN value,
// which has no angle.
double wrap360(double v) noexcept;

// The same for [0, 2π).
double wrap2pi(double v) noexcept;

} // namespace kvx::angles
