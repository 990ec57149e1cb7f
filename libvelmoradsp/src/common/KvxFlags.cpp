/*
 * Maps Verbosity levels to and from their names through one lookup table built on first use. Every
 * function below reads that table, so a level or alias added there reaches all of them.
 * GetVerbosity raises for an unknown name, FindVerbosity reports it, and WriteVerbosityRefusal
 * writes the same message into a FixedText.
 */
#include "common/KvxFlags.h"

#include "common/Exception.h"
#include "containers/StringMap.h"

namespace kvx {

namespace {

constexpr char const* invalidVerbosity = "invalid verbosity type : ";

StringMap<Verbosity> const& getVerbosityMap() noexcept
{
    // Built once, on the first call, as a function-local static, whose initialisation C++ makes
    // thread-safe. Both "normal" and "default" lead to Verbosity::normal.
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
    // Only a placeholder: FindVerbosity leaves it untouched on failure, and the throw then skips
    // the return.
    Verbosity value = Verbosity::normal;
    if (!FindVerbosity(name, value))
        KVX_THROW(invalidVerbosity + name.Quoted('"'));
    return value;
}

bool FindVerbosity(String const& name, Verbosity& value) noexcept
{
    return getVerbosityMap().GetValue(name, value);
}

void WriteVerbosityRefusal(FixedText& text, String const& name) noexcept
{
    text.Append(invalidVerbosity);
    // Same rule as String::Quoted: a name already in single or double quotes is written as it is,
    // and any other name gets double quotes.
    bool const quoted = name.IsQuoted();
    if (!quoted)
        text.Append("\"");
    text.Append(name.ToStdString());
    if (!quoted)
        text.Append("\"");
}

} // namespace kvx
