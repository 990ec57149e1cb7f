#pragma once

#include "osc/OscAddress.h"
#include "osc/WellKnownAddresses.h"

#include <span>

// One function per well-known address, each returning the same process-wide
// address on every call, made on the first. Code that builds or recognises a
// message with a well-known address uses one of these instead of parsing text.
namespace kvx::CommonPatterns {

#define KVX_NO_CONSTANT(text)
#define KVX_DECLARE_CONSTANT(name, text) OscAddress const& name();
KVX_WELL_KNOWN_ADDRESSES(KVX_NO_CONSTANT, KVX_DECLARE_CONSTANT, KVX_DECLARE_CONSTANT)
#undef KVX_NO_CONSTANT
#undef KVX_DECLARE_CONSTANT

} // namespace kvx::CommonPatterns

namespace kvx::WellKnownAddresses {

// Every constant of kvx::CommonPatterns, in the order of GetConstantNames().
std::span<OscAddress const& (*const)()> GetConstants() noexcept;

} // namespace kvx::WellKnownAddresses
