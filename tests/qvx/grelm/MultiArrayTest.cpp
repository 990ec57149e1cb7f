/*
 * Tests MultiArray, which keeps several float arrays in one pool and records each array's place as
 * an inclusive Range of pool indices. init(k, n) gives array k n values: it grows the table to k +
 * 1 entries, keeps a shrunk array in place, and places a new or grown array after the others.
 * compact repacks the arrays to the front. The tests trace these positions and check that values
 * survive each move and each copy.
 */
#include "grelm/MultiArray.h"

#include <gtest/gtest.h>

namespace {

using grelm::Container::MultiArray;
using grelm::grelm_indices::Range;

TEST(MultiArrayTest, InitPlacesGrowsShrinksAndCompacts)
{
    MultiArray m;
    EXPECT_EQ(m.count(), 0);
    // Entries 0 and 1 are created empty. Four values occupy indices 0..3, so the Range holds the
    // first and last index, not one past the end.
    m.init(2, 4);
    ASSERT_EQ(m.count(), 3);
    EXPECT_EQ(m.index()[0], Range<int>());
    EXPECT_EQ(m.index()[1], Range<int>());
    EXPECT_EQ(m.index()[2], Range<int>(0, 3));
    for (int i = 0; i < 4; ++i)
        m(2)[i] = static_cast<float>(i + 1);

    m.init(0, 3);
    EXPECT_EQ(m.index()[0], Range<int>(4, 6));
    for (int i = 0; i < 3; ++i)
        m(0)[i] = static_cast<float>(10 + i);

    // Shrinking keeps the array's place and its leading values.
    m.init(2, 2);
    EXPECT_EQ(m.index()[2], Range<int>(0, 1));
    EXPECT_EQ(m(2)[1], 2.0f);

    m.init(2, 0);
    // Once array 2 is emptied, only array 0's three values remain, and compact moves them to 0..2
    // with their contents kept.
    EXPECT_EQ(m.compact(), 3);
    EXPECT_EQ(m.index()[0], Range<int>(0, 2));
    EXPECT_EQ(m(0)[0], 10.0f);
    EXPECT_EQ(m(0)[2], 12.0f);
}

TEST(MultiArrayTest, GrowingMovesArrayBehindThePackedOnes)
{
    MultiArray m;
    m.init(0, 2);
    m.init(1, 2);
    m(1)[0] = 7;
    m.init(0, 3);
    // Array 1 is packed to the front; array 0 follows it.
    EXPECT_EQ(m.index()[1], Range<int>(0, 1));
    EXPECT_EQ(m.index()[0], Range<int>(2, 4));
    EXPECT_EQ(m(1)[0], 7.0f);
}

TEST(MultiArrayTest, AssignmentCopiesPoolAndTable)
{
    MultiArray a;
    a.init(1, 3);
    a(1)[2] = 4;
    MultiArray b;
    b.init(0, 9);
    // b's one-entry table and nine-value pool are replaced by a's. The write through b afterwards
    // proves the pool was copied rather than shared.
    b = a;
    ASSERT_EQ(b.count(), 2);
    EXPECT_EQ(b.length(1), 3);
    EXPECT_EQ(b(1)[2], 4.0f);
    b(1)[2] = 5;
    EXPECT_EQ(a(1)[2], 4.0f);
}

} // namespace
