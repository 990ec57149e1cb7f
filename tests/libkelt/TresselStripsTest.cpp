/*
 * Checks the address vocabulary that Tressel::Strips::forEachSymbol yields: how many addresses it
 * has, where selected entries fall in its order, which indexes and bus letters it covers, and
 * which addresses are flagged boolean.
 */
#include "kelt/TresselStrips.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Keeps the addresses in the order they arrive, plus a map from each address to its boolean flag
// for lookups by name.
struct Vocabulary {
    std::vector<std::string> inOrder;
    std::map<std::string, bool> isBoolean;
};

Vocabulary vocabulary()
{
    Vocabulary v;
    Tressel::Strips::forEachSymbol([&v](kvx::String const& address, bool isBoolean) {
        v.inOrder.push_back(address.ToStdString());
        v.isBoolean[address.ToStdString()] = isBoolean;
    });
    return v;
}

} // namespace

TEST(TresselStrips, VocabularyInItsOrder)
{
    Vocabulary const v = vocabulary();
    ASSERT_EQ(v.inOrder.size(), 6742u);
    EXPECT_EQ(v.inOrder[0], "/1");
    EXPECT_EQ(v.inOrder[1], "/speaker/1");
    EXPECT_EQ(v.inOrder[25], "/col/1/name");
    EXPECT_EQ(v.inOrder[26], "/2");
    // Index 128 * 26 begins the block after the first 128 entries of 26 addresses each. Index 128
    // * 52 begins what follows a second block of the same size.
    EXPECT_EQ(v.inOrder[128 * 26], "/source/1/xyz");
    EXPECT_EQ(v.inOrder[128 * 26 + 13], "/speaker/1/xyz");
    EXPECT_EQ(v.inOrder[128 * 52], "/sources/az");
    EXPECT_EQ(v.inOrder[128 * 52 + 6], "/beam/1/direction");
    EXPECT_EQ(v.inOrder.back(), "/bus/F/destination");

    // Both "/filter/7/Q" and "/filter/7/q" are entries of their own, so the map tells them apart
    // by case.
    for (char const* address : {"/source/128/constraint/circular", "/speaker/1/coordinates/visible",
                                "/bus/F/destination", "/beam/8/visible", "/marker/8/color", "/filter/7/Q",
                                "/filter/7/q", "/routing/output/128/master"})
        EXPECT_EQ(v.isBoolean.count(address), 1u) << address;
    // Index 129, index 0, a leading zero, beam or marker 9 and bus G are all outside the
    // vocabulary.
    for (char const* address : {"/source/129", "/speaker/129/xyz", "/beam/9/visible", "/marker/9/freq", "/bus/G",
                                "/source/0", "/01"})
        EXPECT_EQ(v.isBoolean.count(address), 0u) << address;

    EXPECT_TRUE(v.isBoolean.at("/source/5/mute"));
    EXPECT_FALSE(v.isBoolean.at("/bus/A/mute"));
    EXPECT_FALSE(v.isBoolean.at("/source/5/gain"));
}
