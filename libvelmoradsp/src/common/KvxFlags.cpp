#include "common/KvxFlags.h"

#include "common/Exception.h"
#include "containers/StringMap.h"

namespace kvx {

namespace {

StringMap<Verbosity> const& getVerbosityMap() noexcept
{
    static StringMap<Verbosity> const table = [] {
        StringMap<Verbosity> t;
        t.Add(Verbosity::normal, {"normal", "default"});
        t.Add(Verbosity::minimal, {"minimal"});
        t.Add(Verbosity::silent, {"silent"});
        t.Add(Verbosity::detailed, {"detailed"});
        return t;
    }();
    return table;
}

} // namespace

String GetVerbosityName(Verbosity const& verbosity) noexcept
{
    return getVerbosityMap().GetName(verbosity);
}

Verbosity GetVerbosity(String const& name)
{
    Verbosity value = Verbosity::normal;
    if (!getVerbosityMap().GetValue(name, value))
        KVX_THROW("invalid verbosity type : " + name.Quoted('"'));
    return value;
}

} // namespace kvx
