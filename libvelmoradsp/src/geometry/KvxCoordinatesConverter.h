#pragma once

#include "containers/Vector.h"
#include "containers/VectorSpan.h"
#include "geometry/KvxCoordinatesFormat.h"
#include "geometry/KvxPoint3.h"

namespace kvx {

// Between a point and a list of numbers in one of the coordinate formats.
class CoordinatesConverter {
public:
    // Sets or changes the point from the values. A list whose length is not the
    // format's throws and changes nothing; a value outside the table with an
    // empty list gives false.
    template <typename T>
    static bool float2Coordinates(Point3& point, Coordinates::Format const& format, VectorSpan<T> values);

    // Writes the point in an absolute format; false (values untouched) for a
    // format that is only read, false with no values outside the table.
    template <typename T>
    static bool coordinates2Float(Vector<T>& values, Point3 const& point, Coordinates::Format const& format);
};

} // namespace kvx
