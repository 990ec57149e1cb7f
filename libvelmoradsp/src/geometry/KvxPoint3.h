#pragma once

#include "common/String.h"
#include "geometry/KvxCoordinatesFormat.h"

namespace kvx {

// A position: x to the right, y to the front, z up. The navigation angles are in
// degrees: azimuth 0 in front growing clockwise seen from above, elevation 0 in
// the horizontal plane and 90 straight up.
class Point3 {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr Point3() noexcept = default;
    constexpr Point3(double x, double y, double z) noexcept : x(x), y(y), z(z) {}

    // One unit in front.
    static Point3 const& UnitY() noexcept;

    // The point at a navigation azimuth, elevation (degrees) and distance; an
    // elevation beyond a pole and a negative distance fold to the other side.
    static Point3 FromNavigation(double azimuth, double elevation, double distance) noexcept;

    double GetDistance() const noexcept;
    // In [-180, 180); 90 at the origin.
    double GetNavigationAzimuth() const noexcept;
    // 0 at the origin.
    double GetNavigationElevation() const noexcept;

    // Angle in radians counter-clockwise from +x; distance and elevation kept.
    void SetAzimuth(double radians) noexcept;
    // Elevation in radians; distance and horizontal angle kept.
    void SetElevation(double radians) noexcept;
    // Elevation in degrees of any size, folded over the poles.
    void SetElevationFromNavigation(double degrees) noexcept;
    // The distance becomes d in the point's own direction ((d, 0, 0) from the origin).
    void SetDistance(double d) noexcept;

    bool operator==(Point3 const& other) const noexcept = default;
};

} // namespace kvx
