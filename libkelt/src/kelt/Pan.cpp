/*
 * Name tables for the panning algorithms and for the part of a source that is panned. Each table
 * is built once by a lambda into a function-local static. IsValidTypeName checks a name, and
 * GetSubType turns a name into a value or throws.
 */
#include "kelt/Pan.h"

#include "common/Exception.h"

namespace kelt {

kvx::StringMap<Pan::Type> const& Pan::getTypeMap() noexcept
{
    // The Add order is not the enum's numeric order. For example, sphericalHeadModel (1) is added
    // after laap (33). Any code that walks this map's values sees them in this order.
    static kvx::StringMap<Type> const table = [] {
        kvx::StringMap<Type> t;
        t.Add(Type::binaural, {"binaural", "bin"});
        t.Add(Type::stereoXY, {"xy", "stereo xy"});
        t.Add(Type::stereoMS, {"ms", "stereo ms", "m/s"});
        t.Add(Type::stereoAB, {"ab", "stereo ab", "ortf", "ab ortf", "A-B ORTF"});
        t.Add(Type::stereoPan, {"stereopan", "panlaw", "deltai"});
        t.Add(Type::surround, {"surround"});
        t.Add(Type::panr, {"panr", "legacy kelt pan"});
        t.Add(Type::angular, {"angular", "angular panning"});
        t.Add(Type::dbap3d, {"dbap3d"});
        // The bare "dbap" means the 2-D variant, whereas "hoa" and "ambisonic" (below) mean hoa3d
        // and the bare "nfchoa" means nfchoa3d.
        t.Add(Type::dbap2d, {"dbap2d", "dbap-2d", "dbap"});
        t.Add(Type::vbap, {"vbap", "vbap2or3d"});
        t.Add(Type::vbip, {"vbip", "vbip2or3d"});
        t.Add(Type::vbap3d, {"vbap3d", "vbap-3d"});
        t.Add(Type::vbip3d, {"vbip3d", "vbip-3d"});
        t.Add(Type::vbap2d, {"vbap2d", "vbap-2d"});
        t.Add(Type::vbip2d, {"vbip2d", "vbip-2d"});
        t.Add(Type::dualBandVbp, {"dualbandvbp", "dual band vector base panning", "vbapvbip"});
        t.Add(Type::bformat, {"bformat", "b-format", "format-b"});
        t.Add(Type::hoa2d, {"hoa2d", "hoa-2d", "hoa 2d"});
        t.Add(Type::hoa3d, {"hoa3d", "hoa-3d", "hoa 3d", "hoa", "ambisonic"});
        t.Add(Type::nfchoa3d, {"nfchoa3d", "nfchoa-3d", "nfc-hoa-3d", "nfchoa", "nfc-hoa"});
        t.Add(Type::nfchoa2d, {"nfchoa2d", "nfchoa-2d", "nfc-hoa-2d"});
        t.Add(Type::spcap, {"spcap", "speaker-placement correction amplitude panning"});
        t.Add(Type::csp, {"csp", "continuous surround panning", "continuous surround panning for 5-speaker"});
        t.Add(Type::knn, {"knn", "knnap", "nearestneighbors", "nearest-neighbors", "k-nearest-neighbors",
                          "knn-panning"});
        t.Add(Type::aep2d, {"aep2d", "aep-2d"});
        t.Add(Type::aep3d, {"aep3d", "aep-3d"});
        // "lfe" is accepted as a spelling of the subwoofer panner.
        t.Add(Type::subwoofers, {"subwoofers", "lfe"});
        t.Add(Type::wfs, {"wfs", "wavefield"});
        t.Add(Type::lbap, {"lbap", "layer", "layer based amplitude panning", "layer-based amplitude panning"});
        t.Add(Type::laap, {"laap", "linear-array amplitude panning"});
        t.Add(Type::sphericalHeadModel, {"sphericalheadmodel", "spherical head model", "spherical-head-model",
                                         "binaural spherical head model", "binaural spherical head",
                                         "spherical head"});
        t.Add(Type::snowmanModel, {"snowmanmodel", "snowman model", "snowman-model", "snowman",
                                   "binaural snowman model"});
        t.Add(Type::nearfieldBinaural, {"nearfieldbinaural", "nearfield binaural", "nearfield", "nearfield-binaural",
                                        "binaural nearfield", "binaural nf", "nf binaural"});
        return t;
    }();
    return table;
}

kvx::StringMap<Pan::SubType> const& Pan::getSubTypeMap() noexcept
{
    // Each subtype has exactly one spelling, the enumerator's own name.
    static kvx::StringMap<SubType> const table = [] {
        kvx::StringMap<SubType> t;
        t.Add(SubType::direct, {"direct"});
        t.Add(SubType::early, {"early"});
        t.Add(SubType::diffuse, {"diffuse"});
        return t;
    }();
    return table;
}

bool Pan::IsValidTypeName(kvx::String const& name) noexcept
{
    // Reports only whether the name is a key. It does not return the Type it maps to.
    return getTypeMap().ContainsKey(name);
}

Pan::SubType Pan::GetSubType(kvx::String const& name)
{
    // GetValue overwrites this only on a hit, so the preset value is never returned for an unknown
    // name. Instead, GetSubType throws: "wet" gives the error text invalid panning subtype :
    // "wet".
    SubType subType = SubType::direct;
    if (!getSubTypeMap().GetValue(name, subType))
        KVX_THROW("invalid panning subtype : " + name.Quoted('"'));
    return subType;
}

} // namespace kelt
