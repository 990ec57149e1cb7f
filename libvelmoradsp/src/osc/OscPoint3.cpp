/*
 * Converts a position to and from a message whose single address token names a coordinate format
 * and whose arguments are that format's numbers. The conversion itself is left to the coordinates
 * converter.
 */
#include "osc/OscPoint3.h"

#include "common/Exception.h"
#include "geometry/KvxCoordinatesConverter.h"

namespace kvx {

bool OscPoint3::ProcessMessage(Point3& point, OscMessage const& message)
{
    if (message.GetNumArguments() == 0)
        return false;
    auto const& tokens = message.GetAddressPattern().GetTokens();
    if (tokens.Size() != 1)
        KVX_THROW("invalid coordinate message");

    String const& name = tokens[0].GetText();
    if (!Coordinates::IsValidFormat(name))
        KVX_THROW("invalid coordinate format: " + name.Quoted('"'));
    // Every argument is read as a double; the converter's answer, not a count checked here,
    // decides the result.
    Vector<double> values = message.GetArgumentsAsFloatArray<double>();
    return CoordinatesConverter::float2Coordinates<double>(point, Coordinates::GetFormat(name), values);
}

OscMessage OscPoint3::CreateOscMessage(Point3 const& point, Coordinates::Format const& format,
                                      String const& address)
{
    String const& name = Coordinates::GetName(format);
    // An address of "/" avoids a doubled slash: the name goes straight after it.
    String const text = address == "/" ? "/" + name : address + "/" + name;
    Vector<double> values;
    // Three slots are made before the converter fills them.
    values.Resize(3);
    CoordinatesConverter::coordinates2Float<double>(values, point, format);
    return OscMessage(OscAddressPattern(text), values);
}

} // namespace kvx
