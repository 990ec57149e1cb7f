/*
 * Converts a 3D point between Cartesian x, y, z and navigation angles in degrees, where azimuth 0
 * points along +y and 90 along +x. It also changes one of azimuth, elevation or distance while
 * keeping the others. Each setter recovers the spherical parts from x, y and z and then rebuilds
 * all three coordinates.
 */
#include "geometry/KvxPoint3.h"

#include "geometry/Angles.h"

#include <cmath>

namespace kvx {

using namespace angles;

Point3 const& Point3::UnitY() noexcept
{
    static Point3 const unit(0.0, 1.0, 0.0);
    return unit;
}

Point3 Point3::FromNavigation(double azimuth, double elevation, double distance) noexcept
{
    double phi = (wrap360(270.0 - azimuth) - 180.0) * degreesToRadians;
    // Elevation is brought into [-180, 180) degrees first; one past a pole, such as 100, becomes
    // 80 seen from the opposite azimuth.
    double e = wrap2pi(elevation * degreesToRadians + pi) - pi;
    if (e > halfPi) {
        e = pi - e;
        phi += pi;
    } else if (e < -halfPi) {
        e = -pi - e;
        phi += pi;
    }
    // A negative distance mirrors the point through the origin: the elevation is negated and the
    // azimuth turned half a turn.
    if (distance < 0.0) {
        distance = -distance;
        e = -e;
        phi += pi;
    }
    // Brings phi back into [-pi, pi) after any added half turns.
    phi = wrap2pi(phi + pi) - pi;

    double const h = std::cos(e) * distance;
    return {std::cos(phi) * h, std::sin(phi) * h, std::sin(e) * distance};
}

double Point3::GetDistance() const noexcept
{
    return std::sqrt(x * x + y * y + z * z);
}

double Point3::GetNavigationAzimuth() const noexcept
{
    return wrap360(270.0 - std::atan2(y, x) * radiansToDegrees) - 180.0;
}

double Point3::GetNavigationElevation() const noexcept
{
    double const d = GetDistance();
    // A point at the origin has elevation 0.
    return d > 0.0 ? std::asin(z / d) * radiansToDegrees : 0.0;
}

void Point3::SetAzimuth(double radians) noexcept
{
    double const r = GetDistance();
    // Distance and elevation are kept; a point at the origin stays at the origin.
    double const e = r != 0.0 ? std::asin(z / r) : 0.0;
    x = r * std::cos(e) * std::cos(radians);
    y = r * std::cos(e) * std::sin(radians);
    z = r * std::sin(e);
}

void Point3::SetElevation(double radians) noexcept
{
    double const r = GetDistance();
    double const a = std::atan2(y, x);
    x = r * std::cos(radians) * std::cos(a);
    y = r * std::cos(radians) * std::sin(a);
    z = r * std::sin(radians);
}

void Point3::SetElevationFromNavigation(double degrees) noexcept
{
    // e is brought into [-180, 180); for example 120 becomes 60, with the azimuth turned by 180.
    double const e = wrap360(degrees + 180.0) - 180.0;
    if (e >= -90.0 && e <= 90.0) {
        SetElevation(e * degreesToRadians);
        return;
    }
    // Over a pole: the elevation mirrored about it, seen from the other side.
    double const newElevation = (e > 90.0 ? 180.0 - e : -180.0 - e) * degreesToRadians;
    double const newAzimuth = (GetNavigationAzimuth() + 180.0) * degreesToRadians;
    double const r = GetDistance();
    // newAzimuth is a navigation azimuth, measured from +y toward +x, so x takes the sine and y
    // the cosine.
    x = r * std::cos(newElevation) * std::sin(newAzimuth);
    y = r * std::cos(newElevation) * std::cos(newAzimuth);
    z = r * std::sin(newElevation);
}

void Point3::SetDistance(double d) noexcept
{
    double const squared = x * x + y * y + z * z;
    // A squared length of 0.000001 is a length of 0.001. Scaling keeps the direction when both
    // lengths are clear of zero; otherwise the point is rebuilt at distance d from atan2 and asin,
    // so a point at the origin moves to d along +x.
    if (squared >= 0.000001 && d >= 0.000001) {
        double const factor = d / std::sqrt(squared);
        x *= factor;
        y *= factor;
        z *= factor;
        return;
    }
    double const r = std::sqrt(squared);
    double const a = std::atan2(y, x);
    double const e = r != 0.0 ? std::asin(z / r) : 0.0;
    x = std::cos(a) * std::cos(e) * d;
    y = std::sin(a) * std::cos(e) * d;
    z = std::sin(e) * d;
}

} // namespace kvx
