/*
 * Builds, once on first use, a table from decoder names and their aliases to Decoder types, and
 * checks names against it.
 */
#include "kelt/Decoder.h"

namespace kelt {

kvx::StringMap<Decoder::Type> const& Decoder::getTypeMap() noexcept
{
    static kvx::StringMap<Type> const table = [] {
        kvx::StringMap<Type> t;
        // Several spellings share one type, e.g. "b2t" and "trans" both give transaural.
        t.Add(Type::passthrough, {"passthrough", "pass through", "pass-through", "passthru", "pass thru", "pass-thru",
                                  "null", "bypass"});
        t.Add(Type::transaural, {"transaural", "trans", "b2t"});
        t.Add(Type::trans2bin, {"trans2bin", "t2b"});
        t.Add(Type::midSide, {"ms", "midside"});
        t.Add(Type::bformat, {"bformat"});
        t.Add(Type::hoa2d, {"hoa2d", "hoa 2d"});
        t.Add(Type::hoa3d, {"hoa3d", "hoa 3d", "hoa", "ambisonic"});
        t.Add(Type::surround, {"surround"});
        t.Add(Type::bformat2uhj, {"bformat2uhj"});
        t.Add(Type::uhj2bformat, {"uhj2bformat"});
        return t;
    }();
    return table;
}

bool Decoder::IsValidName(kvx::String const& name) noexcept
{
    // A name is valid only if it is one of the keys added above.
    return getTypeMap().ContainsKey(name);
}

} // namespace kelt
