/*
 * Fills the binding's pre-made host symbols. The same X-macro list is expanded twice, once into
 * the addresses of the static members and once into their names as strings, so both arrays have
 * the same order and length (27).
 */
#include "maxmsp/CommonSymbols.h"

#include <array>

namespace maxmsp {

namespace {

#define MAXMSP_COMMON_SYMBOL_ADDRESS(name) &CommonSymbols::sym_##name,
constexpr std::array table = {MAXMSP_COMMON_SYMBOLS(MAXMSP_COMMON_SYMBOL_ADDRESS)};
#undef MAXMSP_COMMON_SYMBOL_ADDRESS

#define MAXMSP_COMMON_SYMBOL_TEXT(name) #name,
// The array's size is fixed by the first expansion, so a mismatch between the two expansions fails
// to compile.
constexpr std::array<char const*, table.size()> texts = {MAXMSP_COMMON_SYMBOLS(MAXMSP_COMMON_SYMBOL_TEXT)};
#undef MAXMSP_COMMON_SYMBOL_TEXT

} // namespace

void CommonSymbols::Initialize()
{
    // Entry i pairs a member with its own name; for example, sym_dsp receives gensym("dsp").
    for (size_t i = 0; i < table.size(); ++i)
        *table[i] = gensym(texts[i]);
}

unsigned int CommonSymbols::GetNumSymbols() noexcept
{
    return static_cast<unsigned int>(table.size());
}

t_symbol* CommonSymbols::GetSymbol(unsigned int index) noexcept
{
    // An index equal to or above the count returns null instead of reading past the array.
    return index < table.size() ? *table[index] : nullptr;
}

} // namespace maxmsp
