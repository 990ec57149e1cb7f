/*
 * Expands the address list twice, once into the table of texts start-up enters and once into name
 * and address pairs for the constants, and hands each out as a span over a static array.
 */
#include "osc/WellKnownAddresses.h"

namespace kvx::WellKnownAddresses {

namespace {

// Only ADDRESS and ADDRESS_AND_CONSTANT entries give a text; CONSTANT_ONLY entries are dropped.
#define KVX_TABLE_ENTRY(text) text,
#define KVX_TABLE_ENTRY_WITH_CONSTANT(name, text) text,
#define KVX_NOT_IN_TABLE(name, text)
constexpr char const* table[] = {
    KVX_WELL_KNOWN_ADDRESSES(KVX_TABLE_ENTRY, KVX_TABLE_ENTRY_WITH_CONSTANT, KVX_NOT_IN_TABLE)};
#undef KVX_TABLE_ENTRY
#undef KVX_TABLE_ENTRY_WITH_CONSTANT
#undef KVX_NOT_IN_TABLE

#define KVX_NO_CONSTANT(text)
// #name turns the macro argument into the constant's name string.
#define KVX_CONSTANT(name, text) {#name, text},
constexpr NamedConstant constants[] = {KVX_WELL_KNOWN_ADDRESSES(KVX_NO_CONSTANT, KVX_CONSTANT, KVX_CONSTANT)};
#undef KVX_NO_CONSTANT
#undef KVX_CONSTANT

} // namespace

std::span<char const* const> GetTable() noexcept
{
    return table;
}

std::span<NamedConstant const> GetConstantNames() noexcept
{
    return constants;
}

} // namespace kvx::WellKnownAddresses
