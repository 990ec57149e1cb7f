// Builds argument vectors from the option chain and arbitrary values and
// runs them through the option parser and the parameter check. Every
// refusal must be a ParameterError or a KernelExit (the fatal path, which
// also reports unreadable break-point files); any other exception, a crash,
// a hang or a sanitizer report is a finding.
//
// Input: one argument per line. A line that starts with byte 1 names the
// option of the chain at the index of its second byte, followed by the rest
// of the line; a line that is byte 2 alone is the data-frame output constant.
// Other lines are taken as they are, without "/", so that no file outside the
// working folder (a device, a pipe) is ever read as a break-point file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"
#include "program/OptionChain.h"
#include "program/checkpar.h"
#include "program/leccmd.h"

namespace {

struct Argument {
    std::string text;
    char const* constant = nullptr;
};

std::vector<Argument> arguments(uint8_t const* data, size_t size)
{
    std::vector<Argument> args;
    std::string line;
    auto finish = [&] {
        Argument a;
        if (line.size() >= 2 && line[0] == '\x01') {
            NamedOption const& option = kNamedOptions[static_cast<uint8_t>(line[1]) % kNamedOptionCount];
            if (option.match == OptionMatch::Identity)
                a.constant = option.name;
            else
                a.text = option.name + line.substr(2);
        } else if (line == "\x02") {
            a.constant = Parametres::mcDataFrameMemOutput;
        } else {
            for (char c : line)
                if (c != '/' && c != '\0')
                    a.text += c;
        }
        args.push_back(std::move(a));
        line.clear();
    };
    for (size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == '\n')
            finish();
        else
            line += static_cast<char>(data[i]);
    }
    if (!line.empty() && args.size() < 64)
        finish();
    return args;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    set_quiet();
    std::vector<Argument> const args = arguments(data, size);
    std::vector<char const*> argv{"qvx"};
    for (Argument const& a : args)
        argv.push_back(a.constant ? a.constant : a.text.c_str());
    Globals globals(0, nullptr);
    try {
        if (!leccmd(static_cast<int>(argv.size()), argv.data(), &globals, false))
            checkpar(&globals);
    } catch (qvx_2_99_94::ParameterError const&) {
    } catch (qvx_2_99_94::KernelExit const&) {
    } catch (...) {
        std::abort();
    }
    return 0;
}
