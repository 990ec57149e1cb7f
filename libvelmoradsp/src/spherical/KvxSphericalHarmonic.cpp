/*
 * Builds alias tables that map many spellings of ambisonic channel sortings, normalisations and
 * dimensions to enum values, and answers whether a name is among them. Each getter owns its own
 * function-local static table, so the getters share no state and need no call order. The validity
 * checks only look names up, while the display-name functions go the other way, turning an enum
 * into one canonical name through a switch.
 */
#include "spherical/KvxSphericalHarmonic.h"

namespace kvx {

using Sorting = SphericalHarmonic::Sorting;
using Norm = SphericalHarmonic::Norm;

StringMap<Sorting> const& SphericalHarmonicHelper::getSortingMap() noexcept
{
    // Built once, on the first call; the language runs this initialisation a single time even when
    // first callers race, and every later call returns the same table.
    static StringMap<Sorting> const table = [] {
        StringMap<Sorting> t;
        // Each Add ties the listed spellings to one value, so "acn", "ambix" and "WYZX (ACN)" all
        // count as the ACN sorting.
        t.Add(Sorting::acn, {"ACN", "AmbisonicChannelNumber", "ambisonic channel number", "acn", "increasing degrees",
                             "increasingdegrees", "ambix", "WYZX (ACN)"});
        t.Add(Sorting::sid, {"SID", "SingleIndexDesignation", "Single Index Designation", "single index designation",
                             "sid", "alternate degrees", "alternatedegrees"});
        t.Add(Sorting::fmh, {"FMH", "Furse-Malham Harmonics", "Furse Malham Harmonics", "WXYZ (FMH)",
                             "WXYZ (Furse-Malham)", "WXYZ (Furse Malham)", "WXYZ (classic FOA)", "WXYZ (classic)"});
        return t;
    }();
    return table;
}

StringMap<Norm> const& SphericalHarmonicHelper::getNormalizationMap() noexcept
{
    static StringMap<Norm> const table = [] {
        StringMap<Norm> t;
        t.Add(Norm::sn3d, {"SN3D", "SchmidtSeminormalized3D", "Schmidt-Seminormalized3D", "Schmidt-Seminormalized-3D",
                           "Seminormalized3D", "Seminormalized 3D"});
        t.Add(Norm::sn2d, {"SN2D", "SchmidtSeminormalized2D", "Schmidt-Seminormalized2D", "Schmidt-Seminormalized-2D",
                           "Seminormalized2D", "Seminormalized 2D"});
        t.Add(Norm::n3d, {"N3D", "FullyNormalized3D", "Full-3D-Normalization"});
        t.Add(Norm::n2d, {"N2D", "FullyNormalized2D", "Full-2D-Normalization"});
        t.Add(Norm::fuma, {"FuMa", "Furse Malham", "Furse-Malham"});
        t.Add(Norm::maxN, {"MaxN", "Max-N", "Max-Normalization", "Max Normalization"});
        t.Add(Norm::unnormalized, {"unnormalized"});
        return t;
    }();
    return table;
}

StringMap<Dimension> const& SphericalHarmonicHelper::getDimensionMap() noexcept
{
    static StringMap<Dimension> const table = [] {
        StringMap<Dimension> t;
        // Bare digits are accepted too, so "2" and "3" are valid dimension names.
        t.Add(Dimension::twoD, {"2", "2d", "2D", "2-D", "hoa2d", "hoa-2d", "2dhoa"});
        t.Add(Dimension::threeD, {"3", "3d", "3D", "3-D", "hoa3d", "hoa-3d", "3dhoa"});
        return t;
    }();
    return table;
}

bool SphericalHarmonic::IsValidSortingName(String const& name) noexcept
{
    return SphericalHarmonicHelper::getSortingMap().ContainsKey(name);
}

bool SphericalHarmonic::IsValidNormalizationName(String const& name) noexcept
{
    return SphericalHarmonicHelper::getNormalizationMap().ContainsKey(name);
}

bool SphericalHarmonic::IsValidDimensionName(String const& name) noexcept
{
    return SphericalHarmonicHelper::getDimensionMap().ContainsKey(name);
}

String SphericalHarmonic::GetNormalizationName(Norm norm) noexcept
{
    // Each of the seven enumerators has a case, so the empty return below is reached only for a
    // value cast from an integer outside 0 to 6.
    switch (norm) {
    case Norm::unnormalized: return "Unnormalized";
    case Norm::sn3d: return "SN3D";
    case Norm::sn2d: return "SN2D";
    case Norm::n3d: return "N3D";
    case Norm::n2d: return "N2D";
    case Norm::fuma: return "FuMa";
    case Norm::maxN: return "MaxN";
    }
    return String();
}

namespace {

StringArray displayNames(std::initializer_list<Norm> norms)
{
    StringArray names;
    // The names keep the order of the list passed in.
    for (Norm norm : norms)
        names.PushBack(SphericalHarmonic::GetNormalizationName(norm));
    return names;
}

} // namespace

StringArray SphericalHarmonic::GetNormalizationNames2D()
{
    // Returns four names in this order: SN2D, N2D, FuMa, MaxN; the 3-D list swaps in SN3D and N3D,
    // and neither list offers Unnormalized.
    return displayNames({Norm::sn2d, Norm::n2d, Norm::fuma, Norm::maxN});
}

StringArray SphericalHarmonic::GetNormalizationNames3D()
{
    return displayNames({Norm::sn3d, Norm::n3d, Norm::fuma, Norm::maxN});
}

} // namespace kvx
