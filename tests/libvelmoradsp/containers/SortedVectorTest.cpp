/*
 * Checks that SortedVector::Insert keeps its values in strictly increasing order. Insert returns
 * the new value's index, or -1 for a value already present. A fixed sequence and a seeded random
 * one are compared against std::set.
 */
#include "containers/SortedVector.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

std::vector<int> contents(kvx::SortedVector<int> const& v)
{
    return std::vector<int>(v.begin(), v.end());
}

} // namespace

TEST(SortedVector, InsertReturnsThePositionOrMinusOne)
{
    kvx::SortedVector<int> v;
    EXPECT_EQ(v.Insert(3), 0);
    // 1 goes in front of 3, so its index is 0 and 3 moves to index 1.
    EXPECT_EQ(v.Insert(1), 0);
    EXPECT_EQ(v.Insert(7), 2);
    EXPECT_EQ(v.Insert(5), 2);
    EXPECT_EQ(contents(v), (std::vector<int>{1, 3, 5, 7}));
    // A duplicate returns -1 and leaves the contents unchanged.
    EXPECT_EQ(v.Insert(3), -1);
    EXPECT_EQ(v.Insert(9), 4);
    EXPECT_EQ(contents(v), (std::vector<int>{1, 3, 5, 7, 9}));
}

TEST(SortedVector, StaysStrictlyIncreasing)
{
    // A fixed seed makes the 500 values the same on every run.
    std::mt19937 random(5);
    kvx::SortedVector<int> v;
    std::set<int> reference;
    for (int i = 0; i < 500; ++i) {
        int const value = static_cast<int>(random() % 200);
        bool const isNew = reference.insert(value).second;
        int64_t const index = v.Insert(value);
        if (!isNew) {
            EXPECT_EQ(index, -1);
            continue;
        }
        // A new value's index must equal its rank in the reference set.
        EXPECT_EQ(index, std::distance(reference.begin(), reference.find(value)));
    }
    EXPECT_EQ(contents(v), std::vector<int>(reference.begin(), reference.end()));
}
