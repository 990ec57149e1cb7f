/*
 * Tests the name checks and name tables of SphericalHarmonic: which spellings each IsValid...Name
 * check accepts or rejects, how many names each helper map stores and in what order, and the
 * display names of normalizations. Every call here is static, and no test depends on another.
 */
#include "spherical/KvxSphericalHarmonic.h"

#include <gtest/gtest.h>

#include <vector>

using kvx::SphericalHarmonic;
using kvx::String;
using Norm = SphericalHarmonic::Norm;

namespace {

// Copies each String of a StringArray into a std::string vector, so that EXPECT_EQ can compare a
// whole list at once and print both lists on failure.
std::vector<std::string> texts(kvx::StringArray const& array)
{
    std::vector<std::string> result;
    for (String const& s : array)
        result.push_back(s.ToStdString());
    return result;
}

} // namespace

TEST(SphericalHarmonic, NameChecks)
{
    // Each case pairs one check with names it must accept and names it must reject. The accepted
    // names show that case does not matter, that surrounding quotes are stripped and that forms
    // with extra words such as "WYZX (ACN)" pass; an empty name is rejected.
    struct {
        bool (*check)(String const&) noexcept;
        std::vector<char const*> valid;
        std::vector<char const*> invalid;
    } const cases[] = {
        {SphericalHarmonic::IsValidSortingName,
         {"ACN", "acn", "Acn", "AMBIX", "WYZX (ACN)", "WXYZ (classic)", "\"ACN\"", "sid"},
         {"N3D", "WXYZ", ""}},
        {SphericalHarmonic::IsValidNormalizationName,
         {"sn3d", "Furse-Malham", "unnormalized", "Unnormalized", "\"N3D\"", "max normalization"},
         {"Furse Malham Harmonics", "ACN"}},
        {SphericalHarmonic::IsValidDimensionName,
         {"2", "2d", "2D", "2-d", "HOA-3D", "3dhoa", "'3'"},
         {"4", "hoa 2d"}},
    };
    for (auto const& c : cases) {
        for (char const* name : c.valid)
            EXPECT_TRUE(c.check(String(name))) << name;
        for (char const* name : c.invalid)
            EXPECT_FALSE(c.check(String(name))) << name;
    }
}

TEST(SphericalHarmonic, TablesSkipNamesThatDifferOnlyInCase)
{
    // The sid names collected below hold "SID" but not "sid", yet NameChecks accepts "sid". Lookup
    // therefore ignores case, and each map can leave out spellings that differ only in case. These
    // counts pin how many entries each map keeps.
    EXPECT_EQ(kvx::SphericalHarmonicHelper::getSortingMap().GetNames().Size(), 20u);
    EXPECT_EQ(kvx::SphericalHarmonicHelper::getNormalizationMap().GetNames().Size(), 26u);
    EXPECT_EQ(kvx::SphericalHarmonicHelper::getDimensionMap().GetNames().Size(), 12u);

    // Walks names and values in parallel by index and keeps the names that map to Sorting::sid, in
    // table order, so the expected vector also pins the order of those five entries.
    std::vector<std::string> sid;
    auto const& sorting = kvx::SphericalHarmonicHelper::getSortingMap();
    for (unsigned long i = 0; i < sorting.GetNames().Size(); ++i)
        if (sorting.GetValues()[i] == SphericalHarmonic::Sorting::sid)
            sid.push_back(sorting.GetNames()[i].ToStdString());
    EXPECT_EQ(sid, (std::vector<std::string>{"SID", "SingleIndexDesignation", "Single Index Designation",
                                             "alternate degrees", "alternatedegrees"}));
    // Index 25 is the last of the 26 normalization names, so the lowercase "unnormalized" ends the
    // table, while the display name below is "Unnormalized".
    EXPECT_EQ(kvx::SphericalHarmonicHelper::getNormalizationMap().GetNames()[25].ToStdString(), "unnormalized");
}

TEST(SphericalHarmonic, NormalizationDisplayNames)
{
    EXPECT_EQ(SphericalHarmonic::GetNormalizationName(Norm::unnormalized).ToStdString(), "Unnormalized");
    EXPECT_EQ(SphericalHarmonic::GetNormalizationName(Norm::fuma).ToStdString(), "FuMa");
    // A value cast to Norm that has no name is expected to give an empty String rather than fail.
    EXPECT_TRUE(SphericalHarmonic::GetNormalizationName(static_cast<Norm>(7)).IsEmpty());
    EXPECT_EQ(texts(SphericalHarmonic::GetNormalizationNames2D()),
              (std::vector<std::string>{"SN2D", "N2D", "FuMa", "MaxN"}));
    EXPECT_EQ(texts(SphericalHarmonic::GetNormalizationNames3D()),
              (std::vector<std::string>{"SN3D", "N3D", "FuMa", "MaxN"}));
}
