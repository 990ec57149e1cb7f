#include "geometry/Angles.h"

#include <cmath>
#include <limits>

namespace kvx::angles {

namespace {

// fmod gives the exact remainder, so the angle is found at once however many
// turns the value holds; the loops below then run at most once, and for the
// usual angles give the same result as adding turn after turn.
double wrap(double v, double period) noexcept
{
    if (!std::isfinite(v))
        return std::numeric_limits<double>::quiet_NaN();
    v = std::fmod(v, period);
    while (v < 0.0)
        v += period;
    while (v >= period)
        v -= period;
    return v;
}

} // namespace

double wrap360(double v) noexcept
{
    return wrap(v, 360.0);
}

double wrap2pi(double v) noexcept
{
    return wrap(v, twoPi);
}

} // namespace kvx::angles
