#pragma once

#include "common/String.h"
#include "geometry/KvxCoordinatesFormat.h"
#include "geometry/KvxPoint3.h"
#include "osc/OscMessage.h"

namespace kvx {

// A position read from and written as a message, in any coordinate format.
class OscPoint3 {
public:
    OscPoint3() = delete;

    // Sets the point from a message whose address is one token, a format name,
    // and whose arguments are that format's numbers. False, unchanged, for a
    // message without arguments; throws for any other address or a wrong count.
    static bool ProcessMessage(Point3& point, OscMessage const& message);

    // The point as a message in the format, under the address followed by "/"
    // and the format's name; a format that is only read gives three zeros.
    static OscMessage CreateOscMessage(Point3 const& point, Coordinates::Format const& format,
                                       String const& address);
};

} // namespace kvx
