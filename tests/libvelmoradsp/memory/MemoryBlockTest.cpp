/*
 * Checks MemoryBlock sizing and copying. SetSize keeps existing bytes and zeroes new ones when
 * asked, EnsureSize only grows, and size 0 drops the data. A request above 6e9 bytes is refused
 * without losing the current bytes, and copies and assignments own separate bytes.
 */
#include "memory/MemoryBlock.h"

#include <gtest/gtest.h>

#include <cstring>

using kvx::MemoryBlock;

TEST(MemoryBlock, SetSizeKeepsAndZeroesAsAsked)
{
    MemoryBlock block;
    EXPECT_TRUE(block.SetSize(4, true));
    EXPECT_EQ(std::memcmp(block.GetData(), "\0\0\0\0", 4), 0);
    std::memcpy(block.GetData(), "abcd", 4);
    EXPECT_TRUE(block.SetSize(8, true));
    EXPECT_EQ(std::memcmp(block.GetData(), "abcd\0\0\0\0", 8), 0);
    EXPECT_TRUE(block.SetSize(2, true));
    EXPECT_EQ(block.ToString().ToStdString(), "ab");
    // A smaller EnsureSize leaves the block at its current 2 bytes.
    EXPECT_TRUE(block.EnsureSize(1, true));
    EXPECT_EQ(block.GetSize(), 2u);
    EXPECT_TRUE(block.SetSize(0, false));
    EXPECT_EQ(block.GetData(), nullptr);
}

TEST(MemoryBlock, RefusesMoreThanSixGigabytesAndKeepsItsBytes)
{
    MemoryBlock block;
    block.SetSize(3, true);
    block.GetData()[0] = 'x';
    // One byte over the 6e9 limit returns false, and size and content stay as they were.
    EXPECT_FALSE(block.SetSize(6000000001ul, false));
    EXPECT_EQ(block.GetSize(), 3u);
    EXPECT_EQ(block.GetData()[0], 'x');
}

TEST(MemoryBlock, CopiesOwnTheirBytes)
{
    MemoryBlock original;
    original.SetSize(3, false);
    std::memcpy(original.GetData(), "abc", 3);
    MemoryBlock copy(original);
    copy.GetData()[0] = 'z';
    EXPECT_EQ(original.ToString().ToStdString(), "abc");
    // Equality compares contents, so the changed copy differs from the original.
    EXPECT_NE(copy, original);
    copy = original;
    EXPECT_EQ(copy, original);
    // Copying an empty block gives an empty block.
    EXPECT_TRUE(MemoryBlock(MemoryBlock()).IsEmpty());
    MemoryBlock moved(std::move(copy));
    EXPECT_EQ(moved, original);
}
