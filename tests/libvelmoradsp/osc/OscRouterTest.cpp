/*
 * Checks that OscRouter routes a message only when a prefix matches whole address tokens from the
 * start, with * standing for one token, and that SetPrefixes replaces the earlier list.
 */
#include "osc/OscRouter.h"

#include <gtest/gtest.h>

TEST(OscRouter, PrefixesMatchWholeTokensFromTheStart)
{
    kvx::OscRouter router;
    router.SetPrefixes(kvx::StringArray::FromCArray({"/dsp", "/source/*/xyz"}));
    struct Case {
        char const* address;
        bool routed;
    } const cases[] = {
        {"/dsp", true}, {"/dsp/mute", true}, {"/dspx", false}, {"/gain", false},
        {"/source/3/xyz", true}, {"/source/3/aed", false}, {"/source/3", false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(router.Route(kvx::OscMessage(c.address)), c.routed) << c.address;

    router.SetPrefixes(kvx::StringArray::FromCArray({"/gain"}));
    EXPECT_FALSE(router.Route(kvx::OscMessage("/dsp")));
    EXPECT_TRUE(router.Route(kvx::OscMessage("/gain")));
}
