/*
 * Name tables for the two choices that shape an ambisonic decoding matrix: how it is computed
 * (Method) and how it is weighted (Type). Each table is built once by a lambda on first use and
 * kept as a function-local static, so later calls return the same map. Each enum value is
 * registered with several accepted spellings, and the list functions collapse these back to one
 * entry per value.
 */
#include "kelt/HoaDecodingMatrix.h"

namespace kelt {

kvx::StringMap<HoaDecodingMatrix::Method> const& HoaDecodingMatrix::getMethodMap() noexcept
{
    // The lambda runs once, on the first call. The order of Add calls is the order
    // GetListOfMethods reports, and it differs from the enum's numbering: allRadPlus (8) is added
    // before mvlad (7), so the list has 8 before 7.
    static kvx::StringMap<Method> const table = [] {
        kvx::StringMap<Method> t;
        t.Add(Method::directSampling, {"direct-sampling", "critical-sampling", "projection", "sampling",
                                       "sampling decoder", "sampling decoding", "sad", "direct sampling"});
        t.Add(Method::modeMatching, {"mode-matching", "mode matching", "pseudoinverse", "modematching",
                                     "mode matching decoder", "svd", "mmad"});
        t.Add(Method::regularizedModeMatching,
              {"regularized-mode-matching", "regularized mode-matching", "regularized mode matching",
               "regularized pseudoinverse", "regularized modematching", "regularized mode matching decoder",
               "regularized svd", "regularized mmad", "regularised mmad", "energy limited mode matching",
               "energy-limited-mode-matching", "elmmad", "rmmad"});
        t.Add(Method::energyPreserving, {"energy-preserving", "energy preserving", "energypreserving", "ep", "epad"});
        t.Add(Method::allRad, {"all-rad", "all rad", "allrad", "all-round", "allround", "all round"});
        t.Add(Method::allRad2, {"all-rad2", "all rad2", "allrad2", "all-round2", "allround2", "all round2"});
        t.Add(Method::allRadKnn, {"all-radknn", "all rad knn", "allradknn", "all-roundknn", "allroundknn",
                                  "all roundknn"});
        t.Add(Method::allRadPlus, {"allrad+", "improved allrad", "improved all rad", "improved all-round",
                                   "improved allround", "improved all round"});
        t.Add(Method::mvlad, {"mvlad", "most vbap-like ambisonic decoder", "most vbap-like ambisonic decoding",
                              "most vbap-like decoder"});
        t.Add(Method::csad, {"csad", "casd", "constant angular spread decoder", "constant spread ambisonic decoder",
                             "constant angular spread decoding", "constant angular spread ambisonic decoder"});
        // "none" is also a spelling of Type::basic in getTypeMap; the two maps are separate, so
        // each keeps its own meaning.
        t.Add(Method::noDecoding, {"no decoding", "none"});
        return t;
    }();
    return table;
}

kvx::StringMap<HoaDecodingMatrix::Type> const& HoaDecodingMatrix::getTypeMap() noexcept
{
    // Built once, like the method table. Several spellings for one weighting differ only by
    // separators or letter case, such as "maxRe", "max-re" and "max re".
    static kvx::StringMap<Type> const table = [] {
        kvx::StringMap<Type> t;
        t.Add(Type::basic, {"basic", "none", "max-rV", "maxrv", "max rv"});
        t.Add(Type::inPhase, {"in-phase", "inphase", "in phase"});
        t.Add(Type::maxRe, {"maxRe", "max-re", "max re"});
        t.Add(Type::basicMaxRe, {"basic-maxRe", "basic/maxRe", "basicmaxre", "basic-max-re",
                                 "Max-Re for High Frequencies"});
        t.Add(Type::maxReInPhase, {"maxRe-inphase", "maxRe/in-phase", "maxreinphase", "max-re-inphase"});
        t.Add(Type::inPhaseMaxRe, {"inphase-maxRe", "in-phase/maxRe", "inphasemaxre", "inphase-max-re",
                                   "In-Phase (Low Freq) / Max-Re (High Freq)"});
        return t;
    }();
    return table;
}

kvx::Vector<HoaDecodingMatrix::Method> HoaDecodingMatrix::GetListOfMethods()
{
    // Each Method appears once, however many spellings map to it, so this returns eleven values.
    return getMethodMap().GetDistinctValues();
}

kvx::Vector<HoaDecodingMatrix::Type> HoaDecodingMatrix::GetListOfTypes()
{
    return getTypeMap().GetDistinctValues();
}

} // namespace kelt
