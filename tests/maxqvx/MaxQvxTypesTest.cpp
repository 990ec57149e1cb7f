// The wrapper's other types, registered here under test names: which
// attributes and messages each type has, and the cross-synthesis and
// source-filter setters.

#include "PlayFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace maxqvxtest {

namespace {

using maxhost::Box;
using testing::ElementsAre;

// has() counts a name as present when it is either an attribute or a method of the box.
class MaxQvxTypesTest : public PlayFixture {
protected:
    static bool has(Box& box, const char* name)
    {
        return object_attr_get(box.object(), gensym(name)) != nullptr || object_getmethod(box.object(), gensym(name));
    }
};

TEST_F(MaxQvxTypesTest, EachTypeRegistersItsOwnAttributesAndMessages)
{
    struct Case {
        long type;
        bool transpose, stretch, buffer, cross, sourceFilter;
    };
    // Every type has windowsize and getlatency. Types 1 to 4 have transpose, but only 3 has
    // getstretch and only 1 has set. Type 5 alone has phasesync, and type 6 alone has morph.
    const Case cases[] = {
        {1, true, false, true, false, false},  {2, true, false, false, false, false},
        {3, true, true, false, false, false},  {4, true, false, false, false, false},
        {5, false, false, false, true, false}, {6, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Box& box = typed(c.type);
        EXPECT_TRUE(has(box, "windowsize"));
        EXPECT_TRUE(has(box, "getlatency"));
        EXPECT_EQ(has(box, "transpose"), c.transpose);
        EXPECT_EQ(has(box, "getstretch"), c.stretch);
        EXPECT_EQ(has(box, "set"), c.buffer);
        EXPECT_EQ(has(box, "phasesync"), c.cross);
        EXPECT_EQ(has(box, "morph"), c.sourceFilter);
        EXPECT_EQ(maxqvx_get_latency(reinterpret_cast<t_maxqvx*>(box.object())), 0);
        // Latency is 0 before any DSP. Only types 1 to 4 start with kTranspose set; types 5 and 6
        // start with no flags.
        EXPECT_EQ(reinterpret_cast<t_maxqvx*>(box.object())->flags, c.type <= 4 ? long{maxqvx::kTranspose} : 0L);
    }
}

TEST_F(MaxQvxTypesTest, CrossSynthesisWeightsFromCrossBalanceAndParams)
{
    Box& box = typed(5);
    struct Case {
        const char* message;
        const char* query;
        const char* answer;
    };
    // "cross 0.25" gives scaling 0.25 0.25 0.75 0.75, each rest value being 1 minus the first. In
    // "cross 2 0.4 7", 2 is limited to 1.0, giving 1.0 0.4 0.0 0.6. The sixth cross value sets
    // qexp, and "balance 0.25" gives the reverse order of "cross 0.25".
    const Case cases[] = {
        {"cross 0.25", "getscaling", "scaling 0.25 0.25 0.75 0.75"},
        {"cross 2 0.4 7", "getscaling", "scaling 1.0 0.4 0.0 0.6"},
        {"cross 1 2 3 4 5 6", "getqexp", "qexp 6.0"},
        {"balance 0.25", "getscaling", "scaling 0.75 0.75 0.25 0.25"},
        {"qfactor 3", "getqfactor", "qfactor 3.0"},
        {"phasesync 0.8", "getphasesync", "phasesync 0.8"},
        {"phasesync off", "getphasesync", "phasesync off"},
        {"phasesync sideways", "getphasesync", "phasesync off"},
        {"transients on", "gettransients", "transients on"},
    };
    for (const Case& c : cases) {
        box.send(c.message);
        box.send(c.query);
        EXPECT_THAT(info(box), ElementsAre(c.answer)) << c.message;
    }
    // No cross message changes the flags, which stay at kTranspose.
    EXPECT_EQ(reinterpret_cast<t_maxqvx*>(box.object())->flags, maxqvx::kTranspose);
    EXPECT_TRUE(errors().empty());
    box.send("phasesync");
    EXPECT_THAT(errors(), ElementsAre("missing argument for phasesync"));
    session->takeConsole();
    box.send("params 0.5");
    std::vector<maxhost::ConsoleLine> lines = session->takeConsole();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "WARNING: the message 'params' has been deprecated (please use 'cross' instead)");
    // The deprecated "params" message prints its warning but still marks the cross weights
    // changed.
    EXPECT_EQ(reinterpret_cast<t_maxqvx*>(box.object())->rt->crossChanged.load(), 1);
}

TEST_F(MaxQvxTypesTest, SourceFilterMorphModesAndPairs)
{
    Box& box = typed(6);
    struct Case {
        const char* message;
        const char* query;
        const char* answer;
    };
    // "morph 0.3 1.5" limits 1.5 to 1.0, so the filter gets 0.3 1.0 and the source gets the
    // complements 0.7 0.0. A single value fills both slots: "source 2" gives 2.0 2.0, and "envmode
    // lpc" and "lpcorder 20" repeat the same way.
    const Case cases[] = {
        {"morph 0.3 1.5", "getsource", "source 0.7 0.0"},
        {"morph 0.3 1.5", "getfilter", "filter 0.3 1.0"},
        {"source 2", "getsource", "source 2.0 2.0"},
        {"envmode lpc", "getenvmode", "envmode lpc lpc"},
        {"envmode trueenv lpc", "getenvmode", "envmode trueenv lpc"},
        {"maxfreq 800 900", "getmaxfreq", "maxfreq 800.0 900.0"},
        {"lpcorder 20", "getlpcorder", "lpcorder 20 20"},
    };
    for (const Case& c : cases) {
        box.send(c.message);
        box.send(c.query);
        EXPECT_THAT(info(box), ElementsAre(c.answer)) << c.message;
    }
    EXPECT_TRUE(errors().empty());
}

} // namespace

} // namespace maxqvxtest
