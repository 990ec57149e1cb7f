/*
 * Checks InlineVector with room for 2 elements inside the object. Element counts of 0 to 40 cover
 * staying inside and moving to the heap, through copies, moves, swaps, assignments and removal.
 * The file also checks in-place construction by Resize and Emplace, and the 6 GB allocation guard.
 * The helpers build vectors of numbered long texts and compare them as std::vector, so a wrong
 * element shows up as a wrong text.
 */
#include "containers/InlineVector.h"
#include "common/Exceptions.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kvx::InlineVector;

namespace {

// Texts too long to be kept inside a string, so that an element moved or
// copied wrongly shows as a wrong text or a fault the sanitisers see.
using Texts = InlineVector<std::string, 2>;

// The number makes each text unique, so a misplaced element can be seen.
std::string textOf(int i)
{
    return "a text long enough to need its own block, number " + std::to_string(i);
}

Texts filled(int count)
{
    Texts texts;
    for (int i = 0; i < count; ++i)
        texts.PushBack(textOf(i));
    return texts;
}

std::vector<std::string> contents(Texts const& texts)
{
    return std::vector<std::string>(texts.begin(), texts.end());
}

// Builds the texts numbered first to first+count-1. For example, expected(7, 1) holds only
// textOf(7).
std::vector<std::string> expected(int first, int count)
{
    std::vector<std::string> texts;
    for (int i = first; i < first + count; ++i)
        texts.push_back(textOf(i));
    return texts;
}

} // namespace

// Both sides of the inside room: empty, inside, just past it, well past it.
TEST(InlineVector, KeepsItsElementsThroughGrowthCopiesMovesAndSwaps)
{
    for (int const count : {0, 1, 2, 3, 40}) {
        SCOPED_TRACE(count);
        Texts const original = filled(count);
        EXPECT_EQ(contents(original), expected(0, count));
        // Even an empty vector reports at least its 2 inside slots as capacity.
        EXPECT_GE(original.Capacity(), 2u);

        Texts copy(original);
        EXPECT_EQ(copy, original);
        Texts moved(std::move(copy));
        EXPECT_EQ(moved, original);
        // A moved-from vector is empty and can be filled again, as the next PushBack shows.
        EXPECT_TRUE(copy.IsEmpty());
        copy.PushBack(textOf(7));
        EXPECT_EQ(contents(copy), expected(7, 1));

        // Pairs each count with 0, 1 and 5 elements, so swaps mix inside storage and heap storage
        // on both sides.
        for (int const other : {0, 1, 5}) {
            Texts a = filled(count);
            Texts b = filled(other);
            a.SwapWith(b);
            EXPECT_EQ(contents(a), expected(0, other));
            EXPECT_EQ(contents(b), expected(0, count));
            a = b;
            EXPECT_EQ(a, b);
            b = std::move(a);
            EXPECT_EQ(contents(b), expected(0, count));
        }

        Texts shrinking = filled(count);
        if (count > 0) {
            EXPECT_TRUE(shrinking.Remove(0));
            EXPECT_EQ(contents(shrinking), expected(1, count - 1));
        }
        // Size() is one past the end, so Remove refuses it and returns false.
        EXPECT_FALSE(shrinking.Remove(shrinking.Size()));
        // For count 0 this grows the vector to one element, and for the other counts it shrinks
        // it.
        shrinking.Resize(1);
        EXPECT_EQ(shrinking.Size(), 1u);
        shrinking.Clear();
        EXPECT_TRUE(shrinking.IsEmpty());
    }
}

TEST(InlineVector, ResizeAndEmplaceMakeTheirElementsInPlace)
{
    InlineVector<int, 2> numbers;
    numbers.Resize(3);
    EXPECT_EQ((std::vector<int>(numbers.begin(), numbers.end())), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(numbers.Emplace(9), 9);
    EXPECT_EQ(numbers.GetLast(), 9);
    EXPECT_EQ(numbers.Size(), 4u);
}

// 1500000001 floats of 4 bytes each is 6000000004 bytes, which is just over 6e9.
TEST(InlineVector, SixGigabyteGuard)
{
    LogCapture log;
    InlineVector<float, 4> v;
    v.PushBack(1.0f);
    try {
        v.Reserve(1500000001ul);
        ADD_FAILURE() << "the guard let 6.000000004 GB through";
    } catch (kvx::Exception const& e) {
        EXPECT_STREQ(e.what(),
                     "Overly large array allocation (1500000001 elements). This would require more than 6 GB.");
    }
    // The refused Reserve left the existing element in place.
    EXPECT_EQ(v.Size(), 1u);
    EXPECT_EQ(v[0], 1.0f);
}
