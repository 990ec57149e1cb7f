#include "memory/SpareBlock.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>

using kvx::SpareBlock;

TEST(SpareBlock, HandsTheLastBlockBackForTheSameSizeOnly)
{
    EXPECT_EQ(SpareBlock::Take(64), nullptr);
    void* const first = ::operator new(64);
    void* const second = ::operator new(64);
    ASSERT_TRUE(SpareBlock::Keep(first, 64));
    // The room holds one block: the next goes back to the heap.
    EXPECT_FALSE(SpareBlock::Keep(second, 64));
    EXPECT_EQ(SpareBlock::Take(32), nullptr);
    EXPECT_EQ(SpareBlock::Take(64), first);
    EXPECT_EQ(SpareBlock::Take(64), nullptr);
    ::operator delete(first);
    ::operator delete(second);
}

TEST(SpareBlock, EachThreadKeepsItsOwn)
{
    EXPECT_EQ(SpareBlock::Take(48), nullptr);
    void* const block = ::operator new(48);
    ASSERT_TRUE(SpareBlock::Keep(block, 48));
    void* takenElsewhere = nullptr;
    // The other thread ends with a block of its own kept: its end frees it.
    std::thread other([&] {
        // A thread that has taken nothing keeps nothing.
        void* const own = ::operator new(48);
        EXPECT_FALSE(SpareBlock::Keep(own, 48));
        takenElsewhere = SpareBlock::Take(48);
        EXPECT_TRUE(SpareBlock::Keep(own, 48));
    });
    other.join();
    EXPECT_EQ(takenElsewhere, nullptr);
    EXPECT_EQ(SpareBlock::Take(48), block);
    ::operator delete(block);
}

TEST(SpareBlock, AllocatorGoesThroughTheRoomForSingleObjects)
{
    struct Object {
        char bytes[40];
    };
    SpareBlock::Allocator<Object> allocator;
    EXPECT_EQ(SpareBlock::Take(sizeof(Object)), nullptr);
    Object* const one = allocator.allocate(1);
    allocator.deallocate(one, 1);
    EXPECT_EQ(allocator.allocate(1), one);
    Object* const many = allocator.allocate(3);
    allocator.deallocate(many, 3);
    EXPECT_EQ(SpareBlock::Take(sizeof(Object)), nullptr);
    allocator.deallocate(one, 1);
    EXPECT_EQ(SpareBlock::Take(sizeof(Object)), one);
    ::operator delete(one);
}

// Blocks from the aligned operator new cannot be freed as plain ones by the
// thread's end: over-aligned objects never pass through the room.
TEST(SpareBlock, OverAlignedObjectsBypassTheRoom)
{
    struct alignas(64) Wide {
        char bytes[64];
    };
    SpareBlock::Allocator<Wide> allocator;
    EXPECT_EQ(SpareBlock::Take(sizeof(Wide)), nullptr);
    Wide* const one = allocator.allocate(1);
    allocator.deallocate(one, 1);
    EXPECT_EQ(SpareBlock::Take(sizeof(Wide)), nullptr);
}
