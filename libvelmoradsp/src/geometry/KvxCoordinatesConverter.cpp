/*
 * Converts between a Point3 and a list of numbers in a coordinate format. float2Coordinates checks
 * the list's length against the format table. It then either replaces the point (absolute formats)
 * or changes one aspect of it (single axes, azimuth, elevation, distance, their increments and the
 * multiply). coordinates2Float writes only absolute formats, using the point's navigation azimuth,
 * elevation and distance in degrees. Only the double versions are instantiated.
 */
#include "geometry/KvxCoordinatesConverter.h"

#include "common/Exception.h"
#include "geometry/Angles.h"

#include <algorithm>
#include <cmath>

namespace kvx {

using namespace angles;
using F = Coordinates::Format;

namespace {

// The distances below this are taken as this, so that a direction survives.
constexpr double minimumDistance = 0.00001;

String countError(Coordinates::Format format, unsigned long received)
{
    return String("invalid number of coordinates in list:") + " expected "
        + String(Coordinates::GetNumberOfValues(format)) + " (for " + Coordinates::GetName(format).Quoted('"')
        + " format)" + " but received " + String(received) + " in list.";
}

} // namespace

template <typename T>
bool CoordinatesConverter::float2Coordinates(Point3& point, Coordinates::Format const& format, VectorSpan<T> values)
{
    // Values outside the table have a count of 0, so an empty list passes this check and reaches
    // the default case, which returns false.
    if (values.Size() != Coordinates::GetNumberOfValues(format))
        KVX_THROW(countError(format, values.Size()));

    auto const c = [&values](unsigned long i) { return static_cast<double>(values[i]); };
    // Read once from the point as it came in; elevIncrement, azimelev, azimdist and the dist cases
    // build on them.
    double const elevation = point.GetNavigationElevation();
    double const distance = point.GetDistance();

    switch (format) {
    case F::xyz: point = {c(0), c(1), c(2)}; break;
    case F::xy: point = {c(0), c(1), 0.0}; break;
    case F::xIncrement: point.x += c(0); break;
    case F::yIncrement: point.y += c(0); break;
    case F::zIncrement: point.z += c(0); break;
    // FromNavigation takes azimuth, elevation, distance. ade lists distance second, so c(2) and
    // c(1) swap; ae places the point at distance 1, and az at elevation 0 and distance 1.
    case F::ade: point = Point3::FromNavigation(c(0), c(2), c(1)); break;
    case F::aed: point = Point3::FromNavigation(c(0), c(1), c(2)); break;
    case F::ae: point = Point3::FromNavigation(c(0), c(1), 1.0); break;
    case F::ad: point = Point3::FromNavigation(c(0), 0.0, c(1)); break;
    case F::az: point = Point3::FromNavigation(c(0), 0.0, 1.0); break;
    // Navigation degrees become the angle from +x that SetAzimuth takes: azimuth 0 gives
    // wrap360(270) - 180 = 90 degrees, the +y axis, and azimuth 90 gives 0, the +x axis; distance
    // and elevation are kept.
    case F::azim: point.SetAzimuth((wrap360(270.0 - c(0)) - 180.0) * degreesToRadians); break;
    case F::azimIncrement: {
        // shifted is the current navigation azimuth plus 180, so c(0) + shifted - 180 is the
        // current azimuth plus the increment, then converted as in azim.
        double const shifted = wrap360(270.0 - std::atan2(point.y, point.x) * radiansToDegrees);
        point.SetAzimuth((wrap360(270.0 - (c(0) + shifted - 180.0)) - 180.0) * degreesToRadians);
        break;
    }
    case F::elev: point.SetElevationFromNavigation(c(0)); break;
    case F::elevIncrement: point.SetElevationFromNavigation(elevation + c(0)); break;
    case F::azimelev: point = Point3::FromNavigation(c(0), c(1), distance); break;
    case F::azimdist: point = Point3::FromNavigation(c(0), elevation, c(1)); break;
    // A negative dist is taken by its size, and every distance result is held at least at
    // minimumDistance; dist++ of -5 on distance 2 gives 0.00001.
    case F::dist: point.SetDistance(std::max(std::abs(c(0)), minimumDistance)); break;
    case F::distIncrement: point.SetDistance(std::max(distance + c(0), minimumDistance)); break;
    case F::distMultiply: point.SetDistance(std::max(distance * c(0), minimumDistance)); break;
    case F::kelt3: point = Point3::FromNavigation(-c(0), c(2), c(1)); break;
    case F::wfs: point = Point3::FromNavigation(-c(0), 0.0, c(1)); break;
    case F::x: point.x = c(0); break;
    case F::y: point.y = c(0); break;
    case F::z: point.z = c(0); break;
    // sofaCartesian swaps the axes: its first value becomes y and its negated second value becomes
    // x.
    case F::sofaCartesian: point = {-c(1), c(0), c(2)}; break;
    case F::sofaSpherical: point = Point3::FromNavigation(-c(0), c(1), c(2)); break;
    default: return false;
    }
    return true;
}

template <typename T>
bool CoordinatesConverter::coordinates2Float(Vector<T>& values, Point3 const& point, Coordinates::Format const& format)
{
    // Formats outside the table pass on with an empty list and reach the default case; inside the
    // table, only absolute formats are written.
    bool const inTable = Coordinates::GetNumberOfValues(format) > 0;
    if (inTable && !Coordinates::IsAbsolute(format))
        return false;

    values.Resize(Coordinates::GetNumberOfValues(format));
    double const a = point.GetNavigationAzimuth();
    double const e = point.GetNavigationElevation();
    double const d = point.GetDistance();
    auto const set = [&values](std::initializer_list<double> numbers) {
        unsigned long i = 0;
        for (double v : numbers)
            values[i++] = static_cast<T>(v);
    };

    switch (format) {
    case F::xyz: set({point.x, point.y, point.z}); break;
    case F::xy: set({point.x, point.y}); break;
    case F::ade: set({a, d, e}); break;
    case F::aed: set({a, e, d}); break;
    case F::ae: set({a, e}); break;
    case F::ad: set({a, d}); break;
    case F::az: set({a}); break;
    case F::kelt3: set({-a, d, e}); break;
    // This is the navigation azimuth negated and wrapped into [0, 360), matching how wfs is read
    // with -c(0): a point on +y has atan2 angle 90 and gives wrap360(360) = 0.
    case F::wfs: set({wrap360(std::atan2(point.y, point.x) * radiansToDegrees + 270.0), d}); break;
    // The inverse of how sofaCartesian is read: y, then -x.
    case F::sofaCartesian: set({point.y, -point.x, point.z}); break;
    case F::sofaSpherical: set({wrap360(-a), e, d}); break;
    default: return false;
    }
    return true;
}

// Other element types have no definition outside this file.
template bool CoordinatesConverter::float2Coordinates<double>(Point3&, Coordinates::Format const&, VectorSpan<double>);
template bool CoordinatesConverter::coordinates2Float<double>(Vector<double>&, Point3 const&, Coordinates::Format const&);

} // namespace kvx
