/*
 * Expands the well-known address list twice. The first expansion makes one accessor per named
 * address, which builds its OscAddress from the text on the first call and returns that same
 * static object afterwards. The second makes a table of pointers to those accessors, handed out as
 * a span. Entries that have only a text get no constant.
 */
#include "osc/CommonPatterns.h"

namespace kvx {

namespace CommonPatterns {

#define KVX_NO_CONSTANT(text)
#define KVX_DEFINE_CONSTANT(name, text)                                                                               \
    OscAddress const& name()                                                                                          \
    {                                                                                                                 \
        static OscAddress const thePattern(text);                                                                     \
        return thePattern;                                                                                            \
    }
KVX_WELL_KNOWN_ADDRESSES(KVX_NO_CONSTANT, KVX_DEFINE_CONSTANT, KVX_DEFINE_CONSTANT)
#undef KVX_DEFINE_CONSTANT

} // namespace CommonPatterns

namespace WellKnownAddresses {

namespace {

#define KVX_CONSTANT_FUNCTION(name, text) &CommonPatterns::name,
// Uses the same expansion in the same order as the definitions, so entry i of the table calls the
// i-th accessor.
constexpr OscAddress const& (*constants[])() = {
    KVX_WELL_KNOWN_ADDRESSES(KVX_NO_CONSTANT, KVX_CONSTANT_FUNCTION, KVX_CONSTANT_FUNCTION)};
#undef KVX_CONSTANT_FUNCTION
#undef KVX_NO_CONSTANT

} // namespace

std::span<OscAddress const& (*const)()> GetConstants() noexcept
{
    return constants;
}

} // namespace WellKnownAddresses

} // namespace kvx
