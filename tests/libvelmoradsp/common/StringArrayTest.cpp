/*
 * Exercises kvx::StringArray: splitting text or a stream at a byte, at a text or at unquoted
 * spaces, editing and querying items, copying and moving, filtering by substrings, and the
 * alphabetical sort with its index form. Each test turns results into std::string vectors through
 * items, so gtest can compare whole arrays and print them on failure. The sort tests check a small
 * hand-traced case and a large random input, and compare the result with std::sort of the same
 * items.
 */
#include "common/StringArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

using kvx::Case;
using kvx::String;
using kvx::StringArray;

namespace {

// Copies each item out as a std::string in array order; an empty array gives an empty vector.
std::vector<std::string> items(StringArray const& array)
{
    std::vector<std::string> result;
    for (String const& item : array)
        result.push_back(item.ToStdString());
    return result;
}

using Items = std::vector<std::string>;

} // namespace

TEST(StringArray, SplitAtAByte)
{
    // With keepEmpty false, empty pieces between or before separators are dropped, but a piece
    // after a final separator survives, so "a,b," keeps a trailing empty item and "," gives one
    // empty item; empty input gives no items either way.
    struct {
        char const* text;
        bool keepEmpty;
        Items expected;
    } const cases[] = {
        {"a,b,,c", true, {"a", "b", "", "c"}},
        {"a,b,,c", false, {"a", "b", "c"}},
        {"a,b,", false, {"a", "b", ""}},
        {",", false, {""}},
        {",", true, {"", ""}},
        {",a", false, {"a"}},
        {"a,,,b", false, {"a", "b"}},
        {"abc", false, {"abc"}},
        {"", true, {}},
        {"", false, {}},
    };
    for (auto const& c : cases)
        EXPECT_EQ(items(StringArray::SplitString(String(c.text), ',', c.keepEmpty)), c.expected)
            << c.text << " keepEmpty " << c.keepEmpty;
}

TEST(StringArray, SplitAtAText)
{
    EXPECT_EQ(items(StringArray::SplitString(String("a::::b"), String("::"), true)), (Items{"a", "", "b"}));
    EXPECT_EQ(items(StringArray::SplitString(String("a::::b"), String("::"), false)), (Items{"a", "b"}));
    // Matching runs left to right without overlap: in "a:::b" the first "::" ends "a" and the
    // third colon starts ":b".
    EXPECT_EQ(items(StringArray::SplitString(String("a:::b"), String("::"), true)), (Items{"a", ":b"}));
    EXPECT_EQ(items(StringArray::SplitString(String("a::"), String("::"), false)), (Items{"a", ""}));
    EXPECT_TRUE(StringArray::SplitString(String(""), String("::"), true).IsEmpty());
}

TEST(StringArray, SplitAStream)
{
    std::ostringstream empty;
    // An empty stream still yields one empty item, unlike an empty String, which yields none.
    EXPECT_EQ(items(StringArray::SplitString(empty, String(";"), false)), (Items{""}));
    std::ostringstream stream;
    // The stream text is read only up to the embedded NUL, so ";z" after it never reaches the
    // split.
    stream << "x;y" << '\0' << ";z";
    EXPECT_EQ(items(StringArray::SplitString(stream, String(";"), false)), (Items{"x", "y"}));
}

TEST(StringArray, SplitPreservingQuotedText)
{
    EXPECT_EQ(items(StringArray::SplitListPreservingQuotedText(String("a \"b c\" d"), '"')),
              (Items{"a", "\"b c\"", "d"}));
    // Text glued to the front of an opening quote is dropped: the "x" in x"y z" does not appear.
    EXPECT_EQ(items(StringArray::SplitListPreservingQuotedText(String("x\"y z\" w"), '"')), (Items{"\"y z\"", "w"}));
    EXPECT_EQ(items(StringArray::SplitListPreservingQuotedText(String("  a   b  "), '"')), (Items{"a", "b"}));
    // Only spaces separate, so the tab stays inside the first item, and an unmatched quote is kept
    // as an ordinary word.
    EXPECT_EQ(items(StringArray::SplitListPreservingQuotedText(String("a\tb \"c"), '"')), (Items{"a\tb", "\"c"}));
    EXPECT_EQ(items(StringArray::SplitListPreservingQuotedText(String("'p q'r s"), '\'')), (Items{"'p q'", "r", "s"}));
    // Quotes far along the line, and a lone one after the last pair.
    EXPECT_EQ(items(StringArray::SplitListPreservingQuotedText(String("a b c \"d e\" f x\"g h\" \"i"), '"')),
              (Items{"a", "b", "c", "\"d e\"", "f", "\"g h\"", "\"i"}));
    EXPECT_TRUE(StringArray::SplitListPreservingQuotedText(String(""), '"').IsEmpty());
    // A quote byte that is also the separator must still make progress.
    EXPECT_EQ(items(StringArray::SplitListPreservingQuotedText(String("a b c"), ' ')), (Items{" b ", "c"}));
}

TEST(StringArray, EditsAndQueries)
{
    StringArray array = StringArray::FromCArray({"one", " ", "", "Two", "three"});
    EXPECT_EQ(array.IndexOf(String("two"), Case::insensitive), 3);
    EXPECT_EQ(array.IndexOf(String("two"), Case::sensitive), -1);
    EXPECT_TRUE(array.Contains(String("ONE"), Case::insensitive));
    EXPECT_FALSE(array.Remove(array.Size()));
    EXPECT_EQ(array.Size(), 5u);

    StringArray withoutEmpty(array);
    // The flag decides whether whitespace-only items count as empty: false removes only "", true
    // also removes " ".
    withoutEmpty.RemoveEmptyStrings(false);
    EXPECT_EQ(items(withoutEmpty), (Items{"one", " ", "Two", "three"}));
    withoutEmpty.RemoveEmptyStrings(true);
    EXPECT_EQ(items(withoutEmpty), (Items{"one", "Two", "three"}));
    EXPECT_EQ(withoutEmpty.Flattened(String(", ")).ToStdString(), "one, Two, three");
    EXPECT_EQ(StringArray().Flattened(String(",")).ToStdString(), "");

    EXPECT_TRUE(array.Remove(1));
    EXPECT_EQ(items(array), (Items{"one", "", "Two", "three"}));
    // Resize pads with empty items when growing and drops items from the end when shrinking.
    array.Resize(6);
    EXPECT_EQ(items(array), (Items{"one", "", "Two", "three", "", ""}));
    array.Resize(2);
    EXPECT_EQ(items(array), (Items{"one", ""}));
    EXPECT_TRUE(array.ContainsNonWhitespaceCharactersItem());
    array.Clear();
    EXPECT_FALSE(array.ContainsNonWhitespaceCharactersItem());

    StringArray padded = StringArray::FromCArray({" a ", "\tb"});
    padded.RemoveLeadingAndTrailingSpacesForEachItem();
    EXPECT_EQ(items(padded), (Items{"a", "b"}));
}

TEST(StringArray, CopiesAreDeepAndCompareByBytes)
{
    StringArray original = StringArray::FromCArray({"a", "b"});
    StringArray copy(original);
    // Writing through the copy's index must leave the original intact, so copies do not share
    // storage.
    copy[0] = String("changed");
    EXPECT_EQ(original[0].ToStdString(), "a");
    EXPECT_NE(original, copy);
    copy = original;
    EXPECT_EQ(original, copy);
    StringArray moved(std::move(copy));
    EXPECT_EQ(moved, original);
    StringArray target = StringArray::FromCArray({"x"});
    target = std::move(moved);
    EXPECT_EQ(target, original);
    EXPECT_EQ(StringArray(3).Size(), 3u);
}

TEST(StringArray, RetainItemsContainingEach)
{
    StringArray const array = StringArray::FromCArray({"red apple", "green apple", "red cherry"});
    EXPECT_EQ(items(array.RetainItemsContainingEach(StringArray::FromCArray({"RED", "apple"}), Case::insensitive)),
              (Items{"red apple"}));
    // An empty list of required substrings keeps every item, while a list holding only an empty
    // text keeps none, since no item is taken to contain an empty text.
    EXPECT_EQ(items(array.RetainItemsContainingEach(StringArray(), Case::sensitive)), items(array));
    EXPECT_TRUE(array.RetainItemsContainingEach(StringArray::FromCArray({""}), Case::sensitive).IsEmpty());
}

TEST(StringArray, SortIgnoresLeadingPunctuationAndFollowsThePivotRule)
{
    StringArray array = StringArray::FromCArray({"b", "/a", "B", "c", "A"});
    // Leading punctuation is skipped in comparison, so "/a" compares equal to "A" when case is
    // ignored, and equal items keep the places the partitioning gives them.
    array.SortAlphabetically(Case::insensitive);
    // Pivot "b"; "A" and "/a" go left, "B" and "c" right, then each side is sorted alike.
    EXPECT_EQ(items(array), (Items{"A", "/a", "b", "B", "c"}));

    // With case kept, all upper-case items sort before lower-case ones, as in byte order.
    StringArray sensitive = StringArray::FromCArray({"b", "a", "B", "A"});
    sensitive.SortAlphabetically(Case::sensitive);
    EXPECT_EQ(items(sensitive), (Items{"A", "B", "a", "b"}));
}

TEST(StringArray, SortIsAPermutationInOrder)
{
    std::mt19937 random(11);
    StringArray array;
    // A fixed seed gives the same 2000 values in 0..299 on every run; the second loop then adds
    // each value i/10 ten times in a row, 100000 items with long runs of equal keys.
    for (int i = 0; i < 2000; ++i)
        array.PushBack(String(static_cast<int>(random() % 300)));
    // Already sorted input must not recurse once per item.
    for (int i = 0; i < 100000; ++i)
        array.PushBack(String("z") + String(i / 10));
    StringArray const before(array);

    // Taking the indices must not reorder the array itself; order[k] is the position in the
    // original of the item the sort puts at k.
    auto const order = array.GetIndicesToSortIntoAlphabeticalOrder(Case::sensitive);
    EXPECT_EQ(array, before);
    array.SortAlphabetically(Case::sensitive);

    ASSERT_EQ(order.Size(), array.Size());
    for (unsigned long k = 0; k < array.Size(); ++k) {
        EXPECT_EQ(before[order[k]], array[k]) << k;
        if (k > 0) {
            ASSERT_LE(array[k - 1].CompareLexicographically(array[k], Case::sensitive), 0) << k;
        }
    }
    // Sorting both copies with std::sort checks that the sort lost and duplicated nothing.
    Items sortedBefore = items(before);
    Items sortedAfter = items(array);
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(sortedAfter.begin(), sortedAfter.end());
    EXPECT_EQ(sortedBefore, sortedAfter);
}

TEST(StringArray, IndicesOfEmptyAndSingleArrays)
{
    EXPECT_TRUE(StringArray().GetIndicesToSortIntoAlphabeticalOrder(Case::sensitive).IsEmpty());
    auto const one = StringArray::FromCArray({"x"}).GetIndicesToSortIntoAlphabeticalOrder(Case::sensitive);
    ASSERT_EQ(one.Size(), 1u);
    EXPECT_EQ(one[0], 0u);
}
