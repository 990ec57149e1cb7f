/*
 * Name table for the gain laws between two loudspeakers, built once by a lambda into a
 * function-local static and queried by IsValidName.
 */
#include "kelt/PanningLaw.h"

namespace kelt {

kvx::StringMap<PanningLaw::Type> const& PanningLaw::getTypeMap() noexcept
{
    static kvx::StringMap<Type> const table = [] {
        kvx::StringMap<Type> t;
        // The "constant amplitude" spellings map to the -6 dB laws and the "constant power"
        // spellings to the -3 dB laws. Both the "sqrt" and "root" forms, and both "-6 dB" and
        // "-6dB", are accepted.
        t.Add(Type::sinCos6dB, {"sin/cos -6 dB", "sin/cos -6dB", "sin -6 dB", "sin/cos (constant amplitude)"});
        t.Add(Type::sinCos4_5dB, {"sin/cos -4.5 dB", "sin/cos -4.5dB", "sin -4.5 dB"});
        t.Add(Type::sinCos3dB, {"sin/cos -3 dB", "sin/cos -3dB", "sin -3 dB", "sin/cos (constant power)"});
        t.Add(Type::sqrt6dB, {"sqrt -6 dB", "sqrt -6dB", "sqrt (constant amplitude)", "root -6 dB", "root -6dB",
                              "root (constant amplitude)"});
        t.Add(Type::sqrt4_5dB, {"sqrt -4.5 dB", "sqrt -4.5dB", "root -4.5 dB", "root -4.5dB"});
        t.Add(Type::sqrt3dB, {"sqrt -3 dB", "sqrt -3dB", "sqrt (constant power)", "root -3 dB", "root -3dB",
                              "root (constant power)"});
        t.Add(Type::pmap, {"pmap"});
        return t;
    }();
    return table;
}

bool PanningLaw::IsValidName(kvx::String const& name) noexcept
{
    // Only tells whether the name is a key. The matching Type is not returned.
    return getTypeMap().ContainsKey(name);
}

} // namespace kelt
