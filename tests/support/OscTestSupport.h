#pragma once

#include "LogCapture.h"
#include "common/Exception.h"
#include "osc/OscBundle.h"
#include "osc/OscMessage.h"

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

} // namespace osc_test
