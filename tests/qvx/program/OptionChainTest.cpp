/*
 * Checks the fixed table of named options: its size, its first and last entries, and that no
 * earlier prefix-matched name is a prefix of a later name.
 */
#include "program/OptionChain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/ParametresAnalyseur.h"

namespace {

TEST(OptionChain, HoldsTheNamedOptionsInMatchingOrder)
{
    ASSERT_EQ(kNamedOptionCount, 140u);
    EXPECT_STREQ(kNamedOptions[0].name, "-ns");
    EXPECT_STREQ(kNamedOptions[kNamedOptionCount - 3].name, "-envf0max");
    // EXPECT_EQ on char pointers compares addresses, so the last two entries must be the
    // ParametresAnalyseur constants themselves, not equal copies of their text.
    EXPECT_EQ(kNamedOptions[kNamedOptionCount - 2].name, ParametresAnalyseur::mcOutputVuf);
    EXPECT_EQ(kNamedOptions[kNamedOptionCount - 1].name, ParametresAnalyseur::mcOutputEnv);
    // Matching is by first match, so a name that began a later one would hide it.
    for (std::size_t i = 0; i < kNamedOptionCount; ++i)
        for (std::size_t j = i + 1; j < kNamedOptionCount; ++j) {
            std::string const earlier = kNamedOptions[i].name;
            // Entries whose match is Identity are skipped as the earlier name, since the check
            // applies only to entries that can match by prefix.
            if (kNamedOptions[i].match != OptionMatch::Identity) {
                // rfind(earlier, 0) == 0 means the later name starts with the earlier one, so an
                // earlier "-a" followed by "-ab" would fail here.
                EXPECT_NE(std::string(kNamedOptions[j].name).rfind(earlier, 0), 0u)
                    << earlier << " hides " << kNamedOptions[j].name;
            }
        }
}

} // namespace
