/*
 * Turns the KVX_NAMED_COLORS list into one lookup table from colour name to its argb value, built
 * once on first use, and answers whether a name is in that table.
 */
#include "utils/Colors.h"

namespace kvx {

StringMap<uint32_t> const& Colors::getColorsNameMap() noexcept
{
    static StringMap<uint32_t> const table = [] {
        struct Named {
            char const* name;
            uint32_t argb;
        };
        // The X-macro expands each list entry into a row, and #name turns the identifier into its
        // string; the macro is undefined right after so it cannot clash with later code.
        static constexpr Named all[] = {
#define KVX_NAMED_COLOR_ROW(name, argb) {#name, argb},
            KVX_NAMED_COLORS(KVX_NAMED_COLOR_ROW)
#undef KVX_NAMED_COLOR_ROW
        };

        StringMap<uint32_t> t;
        auto const add = [&t](Named const& colour) { t.Add(colour.argb, {colour.name}); };
        // The most used colours come first; adding them again below changes nothing.
        for (char const* first : {"black", "white", "blue", "grey", "green", "red", "yellow"})
            for (Named const& colour : all)
                if (String(first) == String(colour.name))
                    add(colour);
        for (Named const& colour : all)
            add(colour);
        return t;
    }();
    return table;
}

bool Colors::IsValid(String const& name) noexcept
{
    return getColorsNameMap().ContainsKey(name);
}

} // namespace kvx
