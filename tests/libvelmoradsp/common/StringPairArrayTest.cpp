/*
 * Checks kvx::StringPairArray as a key-value list whose keys match without regard to case,
 * covering replacement on Set, default values for absent keys, and independent copies and moves.
 */
#include "common/StringPairArray.h"

#include <gtest/gtest.h>

using kvx::String;
using kvx::StringPairArray;

TEST(StringPairArray, SetReplacesAMatchingKeyIgnoringCase)
{
    StringPairArray pairs;
    EXPECT_TRUE(pairs.IsEmpty());
    pairs.Set(String("Title"), String("first"));
    pairs.Set(String("artist"), String("someone"));
    pairs.Set(String("TITLE"), String("second"));
    EXPECT_EQ(pairs.Size(), 2u);
    EXPECT_EQ(pairs.GetValue(String("title"), String("none")).ToStdString(), "second");
    // Replacing a value keeps the key spelling from the first Set.
    EXPECT_EQ(pairs.GetKeys()[0].ToStdString(), "Title");
    EXPECT_EQ(pairs.GetValue(String("album"), String("none")).ToStdString(), "none");
}

TEST(StringPairArray, CopiesAndMovesCarryEverything)
{
    StringPairArray pairs;
    pairs.Set(String("k"), String("v"));
    StringPairArray copy(pairs);
    copy.Set(String("k"), String("changed"));
    EXPECT_EQ(pairs.GetValue(String("K"), String()).ToStdString(), "v");

    StringPairArray target;
    target.Set(String("old"), String("gone"));
    // Move assignment drops the target's own pairs rather than merging, and carries the case rule
    // along.
    target = std::move(copy);
    EXPECT_EQ(target.Size(), 1u);
    EXPECT_EQ(target.GetValue(String("k"), String()).ToStdString(), "changed");
    EXPECT_EQ(target.GetValue(String("old"), String("absent")).ToStdString(), "absent");
    EXPECT_TRUE(target.GetCase().IsInsensitive());

    target.Clear();
    EXPECT_TRUE(target.IsEmpty());
}
