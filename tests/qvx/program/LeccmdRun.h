#pragma once

// One run configuration parsed from an argument vector in a test: keeps the
// texts that the configuration points into, and reports a failure as the
// kind of exception and its message.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "QvxTestSupport.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"
#include "program/checkpar.h"
#include "program/leccmd.h"

namespace qvx_test {

// The shipped catalogue, loaded once per process, and a quiet library.
inline void loadCatalogueQuietly()
{
    static bool const loaded = (loadBuiltCatalogue(), set_quiet(), true);
    (void)loaded;
}

// The catalogue text of a key up to its first conversion, as it appears in a message.
inline std::string keyText(char const* key)
{
    loadCatalogueQuietly();
    std::string text = LookupMessage(key);
    return text.substr(0, text.find('%'));
}

class LeccmdRun {
public:
    // Arguments after the program name; a null entry stands for the given constant text object.
    explicit LeccmdRun(std::initializer_list<char const*> args, char const* constant = nullptr)
        : LeccmdRun(std::vector<char const*>(args), constant)
    {
    }
    explicit LeccmdRun(std::vector<char const*> const& args, char const* constant = nullptr)
    {
        loadCatalogueQuietly();
        argv.push_back("qvx");
        for (char const* a : args)
            argv.push_back(a ? a : constant);
    }

    bool parse(bool informationOnly = false)
    {
        return leccmd(static_cast<int>(argv.size()), argv.data(), g.get(), informationOnly);
    }
    void parseAndCheck()
    {
        parse();
        checkpar(g.get());
    }

    // "ok", or "parameter: <message>" / "exit <code>: <message>" / "other: <message>".
    template <class Action>
    std::string outcome(Action action)
    {
        try {
            action();
        } catch (qvx_2_99_94::ParameterError const& e) {
            return std::string("parameter: ") + e.what();
        } catch (qvx_2_99_94::KernelExit const& e) {
            return "exit " + std::to_string(e.getCode()) + ": " + e.what();
        } catch (std::exception const& e) {
            return std::string("other: ") + e.what();
        }
        return "ok";
    }
    std::string parseOutcome() { return outcome([this] { parse(); }); }
    std::string checkOutcome() { return outcome([this] { parseAndCheck(); }); }

    Globals& operator*() { return *g; }
    Globals* operator->() { return g.get(); }

    std::vector<char const*> argv;
    std::unique_ptr<Globals> g = std::make_unique<Globals>(0, nullptr);
};

// Expects the outcome to name the catalogue text of key (or plain text) in a
// failure of the given kind ("parameter" or "exit -42").
inline void expectFailure(std::string const& outcome, std::string const& kind, std::string const& text)
{
    EXPECT_EQ(outcome.compare(0, kind.size(), kind), 0) << outcome;
    EXPECT_NE(outcome.find(text), std::string::npos) << outcome << "\n  lacks: " << text;
}

// Tables of option cases: vectors that parse, with a check of the result,
// and vectors that fail, with the kind and a text of the failure.
struct Accepted {
    std::vector<char const*> args;
    std::function<void(Globals&)> check;
};

struct Refused {
    std::vector<char const*> args;
    char const* kind;
    std::string text;
};

inline void runAccepted(std::vector<Accepted> const& cases)
{
    for (Accepted const& c : cases) {
        LeccmdRun run(c.args);
        std::string const outcome = run.parseOutcome();
        EXPECT_EQ(outcome, "ok") << c.args.front();
        if (outcome == "ok")
            c.check(*run);
    }
}

inline void runRefused(std::vector<Refused> const& cases)
{
    for (Refused const& c : cases) {
        LeccmdRun run(c.args);
        SCOPED_TRACE(c.args.front());
        expectFailure(run.parseOutcome(), c.kind, c.text);
    }
}

} // namespace qvx_test
