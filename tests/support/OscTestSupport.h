#pragma once

#include "LogCapture.h"
#include "common/Exception.h"
#include "osc/MessageFlag.h"
#include "osc/OscBundle.h"
#include "osc/OscInterface.h"
#include "osc/OscMessage.h"

#include <cstddef>
#include <string>
#include <vector>

namespace osc_test {

// The text of the kvx::Exception that the call raises, or "" when it raises none.
template <typename Call>
std::string errorOf(Call&& call)
{
    LogCapture quiet;
    try {
        call();
    } catch (kvx::Exception const& e) {
        return e.what();
    }
    return "";
}

inline std::vector<std::string> tokensOf(kvx::PooledHashedStringArray const& tokens)
{
    std::vector<std::string> texts;
    for (unsigned long i = 0; i < tokens.Size(); ++i)
        texts.push_back(tokens[i].GetText().ToStdString());
    return texts;
}

inline std::vector<std::string> linesOf(kvx::OscBundle const& bundle)
{
    std::vector<std::string> lines;
    for (kvx::String const& line : bundle.ToStringArray())
        lines.push_back(line.ToStdString());
    return lines;
}

// The message offered to one level of the object's ladder alone (0: the
// interface's common messages, 1: a processor's own), as the ladder offers it.
inline bool routedByLevel(kvx::OscInterface const& object, std::size_t level, kvx::OscMessage const& message)
{
    return object.GetRouteLevels()[level]->Route(message, kvx::MessageFlag::normal,
                                                 message.GetAddressPattern().HasWildcards());
}

} // namespace osc_test
