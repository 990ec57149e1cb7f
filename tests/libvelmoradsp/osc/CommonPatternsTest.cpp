/*
 * Checks that each named constant of the well-known addresses gives one and the same OscAddress
 * object on every call, with the text listed under its name. The constants must come to 394
 * distinct objects. A few CommonPatterns accessors are checked for text and token count, the bare
 * slash having no tokens.
 */
#include "osc/CommonPatterns.h"

#include <gtest/gtest.h>

#include <set>

using namespace kvx;

TEST(CommonPatterns, EachConstantIsOneObjectWithItsAddress)
{
    auto const names = WellKnownAddresses::GetConstantNames();
    auto const constants = WellKnownAddresses::GetConstants();
    ASSERT_EQ(constants.size(), names.size());

    std::set<OscAddress const*> objects;
    for (size_t i = 0; i < constants.size(); ++i) {
        OscAddress const& first = constants[i]();
        EXPECT_EQ(&first, &constants[i]()) << names[i].name;
        EXPECT_EQ(first.GetText().ToStdString(), names[i].address) << names[i].name;
        objects.insert(&first);
    }
    EXPECT_EQ(objects.size(), 394u);

    EXPECT_EQ(CommonPatterns::slash().GetText().ToStdString(), "/");
    EXPECT_EQ(CommonPatterns::slash().GetNumTokens(), 0u);
    EXPECT_EQ(CommonPatterns::dsp_xrun().GetText().ToStdString(), "/dsp/xrun");
    EXPECT_EQ(CommonPatterns::dsp_xrun().GetNumTokens(), 2u);
    EXPECT_EQ(CommonPatterns::Switch().GetText().ToStdString(), "/switch");
    EXPECT_EQ(&CommonPatterns::progress(), &CommonPatterns::progress());
}
