/*
 * A per-thread count that each guard raises on construction and lowers on destruction.
 * Construction fails once the count reaches maximumDepth.
 */
#include "osc/OscNestedLoadGuard.h"

#include "common/Exception.h"

namespace kvx {

namespace {

thread_local unsigned int depth = 0;

} // namespace

OscNestedLoadGuard::OscNestedLoadGuard(String const& what, bool quoted)
{
    if (depth >= maximumDepth)
        KVX_THROW("presets and snapshots nested more than " + String(maximumDepth) + " deep: not loading "
                  + (quoted ? what.Quoted('"') : what));
    ++depth;
}

OscNestedLoadGuard::~OscNestedLoadGuard()
{
    --depth;
}

unsigned int OscNestedLoadGuard::GetCurrentDepth() noexcept
{
    return depth;
}

} // namespace kvx
