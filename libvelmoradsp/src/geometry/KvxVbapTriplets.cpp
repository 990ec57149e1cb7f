/*
 * Turns a triangulation mode's name into its enum through one table shared by both functions.
 * "delaunay" and "spherical delaunay" both give delaunay, and a name the table lacks throws.
 */
#include "geometry/KvxVbapTriplets.h"

#include "common/Exception.h"

namespace kvx {

StringMap<VbapTriplets::TriangulationMode> const& VbapTriplets::getTriangulationModeMap() noexcept
{
    // Built by the lambda on the first call; every later call returns the same table.
    static StringMap<TriangulationMode> const table = [] {
        StringMap<TriangulationMode> t;
        t.Add(TriangulationMode::delaunay, {"delaunay", "spherical delaunay"});
        t.Add(TriangulationMode::legacy, {"legacy"});
        return t;
    }();
    return table;
}

VbapTriplets::TriangulationMode VbapTriplets::GetTriangulationMode(String const& name)
{
    TriangulationMode mode = TriangulationMode::legacy;
    if (!getTriangulationModeMap().GetValue(name, mode))
        KVX_THROW("invalid triangulation mode : " + name.Quoted('"'));
    return mode;
}

} // namespace kvx
