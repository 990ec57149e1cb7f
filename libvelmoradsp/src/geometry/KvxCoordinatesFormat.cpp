/*
 * Holds the name table of coordinate formats, built on first use, together with each format's
 * value count and whether it is absolute. Names are looked up through the table, while counts come
 * from a fixed array indexed by the enum's value. Lookups by name throw only in GetFormat; the
 * queries by value answer 0, empty or false for values outside the table.
 */
#include "geometry/KvxCoordinatesFormat.h"

#include "common/Exception.h"

namespace kvx {

namespace {

using F = Coordinates::Format;

bool isInTable(F format) noexcept
{
    // Guards the array index: a Format made from any int32_t outside 0 to 25 is outside the table.
    auto const value = static_cast<int32_t>(format);
    return value >= 0 && value < Coordinates::numberOfFormats;
}

} // namespace

StringMap<Coordinates::Format> const& Coordinates::getCoordinatesFormatMap() noexcept
{
    // A function-local static, built once on the first call; xyz and aed each also answer to a
    // second name.
    static StringMap<Format> const table = [] {
        StringMap<Format> t;
        t.Add(F::xyz, {"xyz", "cartesian"});
        t.Add(F::xy, {"xy"});
        t.Add(F::ade, {"ade"});
        t.Add(F::aed, {"aed", "navigation"});
        t.Add(F::ae, {"ae"});
        t.Add(F::ad, {"ad"});
        t.Add(F::az, {"az"});
        t.Add(F::x, {"x"});
        t.Add(F::y, {"y"});
        t.Add(F::z, {"z"});
        t.Add(F::azim, {"azim"});
        t.Add(F::elev, {"elev"});
        t.Add(F::dist, {"dist"});
        t.Add(F::azimelev, {"azimelev"});
        t.Add(F::azimdist, {"azimdist"});
        t.Add(F::xIncrement, {"x++"});
        t.Add(F::yIncrement, {"y++"});
        t.Add(F::zIncrement, {"z++"});
        t.Add(F::azimIncrement, {"azim++"});
        t.Add(F::elevIncrement, {"elev++"});
        t.Add(F::distIncrement, {"dist++"});
        t.Add(F::distMultiply, {"dist*="});
        t.Add(F::kelt3, {"kelt3"});
        t.Add(F::wfs, {"wfs"});
        t.Add(F::sofaCartesian, {"sofacartesian"});
        t.Add(F::sofaSpherical, {"sofaspherical"});
        return t;
    }();
    return table;
}

bool Coordinates::IsValidFormat(String const& name) noexcept
{
    return getCoordinatesFormatMap().ContainsKey(name);
}

Coordinates::Format Coordinates::GetFormat(String const& name)
{
    // This starting value is never returned, since a failed lookup throws.
    Format format = F::xyz;
    if (!getCoordinatesFormatMap().GetValue(name, format))
        KVX_THROW("invalid coordinate format : " + name.Quoted('"'));
    return format;
}

String const& Coordinates::GetName(Format format) noexcept
{
    return getCoordinatesFormatMap().GetName(format);
}

unsigned long Coordinates::GetNumberOfValues(Format format) noexcept
{
    // Indexed by the format's value.
    static constexpr unsigned char counts[numberOfFormats] = {
        3, 2, 1, 1, 1, 3, 3, 2, 2, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 3, 2, 1, 1, 1, 3, 3,
    };
    // The array follows the enum values, not the table's order: index 5 (ade) is 3, 9 (az) is 1,
    // 14 (azimelev) is 2. A new format needs an entry at its value and numberOfFormats raised.
    return isInTable(format) ? counts[static_cast<int32_t>(format)] : 0;
}

bool Coordinates::IsAbsolute(Format format) noexcept
{
    // These eleven are exactly the formats coordinates2Float writes.
    switch (format) {
    case F::xyz:
    case F::xy:
    case F::ade:
    case F::aed:
    case F::ae:
    case F::ad:
    case F::az:
    case F::kelt3:
    case F::wfs:
    case F::sofaCartesian:
    case F::sofaSpherical:
        return true;
    default:
        return false;
    }
}

} // namespace kvx
