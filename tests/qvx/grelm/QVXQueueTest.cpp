/*
 * Tests a queue that keeps popped nodes on a free list and reuses them on later pushes, checking
 * counts, node addresses, the lock that take_free sets, and when pointer items are deleted. Item
 * counts its live instances; SetUp resets the count and TearDown expects zero, so every heap Item
 * must be deleted exactly once by the end of each test. The helper values reads the public items
 * member in order, so expectations compare plain ints for both int and pointer queues.
 */
#include "grelm/QVXQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using qvx_2_99_94::QVXQueue;

// An item that counts its live instances.
struct Item {
    // Raised by the constructor and lowered by the virtual destructor, so a leak or a double
    // delete leaves a nonzero count at TearDown.
    static int alive;
    int value;
    explicit Item(int v) : value(v) { ++alive; }
    virtual ~Item() { --alive; }
};
int Item::alive = 0;

// Serves both QVXQueue<int> and QVXQueue<Item*>: if constexpr reads item->value only when the
// element type is a pointer, and the int itself otherwise.
template <class Q>
std::vector<int> values(Q const& q)
{
    std::vector<int> out;
    for (auto const& item : q.items) {
        if constexpr (std::is_pointer_v<std::decay_t<decltype(item)>>)
            out.push_back(item->value);
        else
            out.push_back(item);
    }
    return out;
}

class QVXQueueTest : public ::testing::Test {
protected:
    void SetUp() override { Item::alive = 0; }
    void TearDown() override { EXPECT_EQ(Item::alive, 0); }
};

TEST_F(QVXQueueTest, PoppedNodesAreReused)
{
    QVXQueue<int> q;
    q.push_back(1);
    q.push_back(2);
    EXPECT_EQ(q.count, 2u);
    // Address of the first node, kept to show that the push after pop_front lands in this same
    // node rather than in a new one.
    int const* firstNode = &q.items.front();
    q.pop_front();
    EXPECT_EQ(q.count, 1u);
    EXPECT_EQ(q.freeCount, 1u);
    // The item stays in the recycled node until a push reuses it.
    EXPECT_EQ(q.freeList.front(), 1);
    q.push_back(3);
    EXPECT_EQ(q.freeCount, 0u);
    EXPECT_EQ(&q.items.back(), firstNode);
    EXPECT_EQ(values(q), (std::vector<int>{2, 3}));
}

TEST_F(QVXQueueTest, RecycledPointerItemsAreDeletedOnlyWhenReplaced)
{
    QVXQueue<Item*> q;
    q.push_back(new Item(1));
    // The popped Item stays in the recycled node, so it is still alive here.
    q.pop_front();
    EXPECT_EQ(Item::alive, 1);
    // Reusing the node deletes the Item it held before storing the new pointer, so the live count
    // stays at one.
    q.push_back(new Item(2));
    EXPECT_EQ(Item::alive, 1);

    q.pop_front();
    // take_free hands back the item a recycled node holds and locks the queue; pushing that same
    // item afterwards unlocks it again.
    Item* again = q.take_free();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(q.locked);
    again->value = 5;
    q.push_back(again);
    EXPECT_FALSE(q.locked);
    EXPECT_EQ(Item::alive, 1);
    EXPECT_EQ(values(q), (std::vector<int>{5}));
}

TEST_F(QVXQueueTest, TakeFreeOnEmptyFreeListLeavesQueueUnlocked)
{
    QVXQueue<Item*> q;
    // With an empty free list take_free returns null and does not lock, so an ordinary push still
    // works afterwards.
    EXPECT_EQ(q.take_free(), nullptr);
    EXPECT_FALSE(q.locked);
    q.push_back(new Item(1));
    EXPECT_EQ(q.count, 1u);

    QVXQueue<int> values;
    EXPECT_EQ(values.take_free(), nullptr);
    EXPECT_FALSE(values.locked);
}

TEST_F(QVXQueueTest, LockedQueueRefusesForeignItems)
{
    QVXQueue<Item*> pointers;
    pointers.push_back(new Item(1));
    pointers.pop_front();
    Item* taken = pointers.take_free();
    std::unique_ptr<Item> foreign(new Item(9));
    try {
        // While locked, pushing or inserting any item other than the one take_free returned throws
        // std::logic_error and leaves count and freeCount unchanged.
        pointers.push_back(foreign.get());
        FAIL();
    } catch (std::logic_error const& e) {
        EXPECT_STREQ(e.what(), "QVXQueue<T*>::push_back: QVXQueue is locked\n");
    }
    try {
        pointers.insert(pointers.begin(), foreign.get());
        FAIL();
    } catch (std::logic_error const& e) {
        EXPECT_STREQ(e.what(), "QVXQueue<T*>::insert: QVXQueue is locked\n");
    }
    EXPECT_TRUE(pointers.locked);
    EXPECT_EQ(pointers.count, 0u);
    EXPECT_EQ(pointers.freeCount, 1u);
    pointers.push_back(taken);
    EXPECT_FALSE(pointers.locked);

    QVXQueue<int> ints;
    ints.push_back(1);
    ints.pop_front();
    // For a value queue take_free returns a pointer into the recycled node; writing through it and
    // pushing *slot completes the handoff.
    int* slot = ints.take_free();
    int const other = 4;
    try {
        ints.push_back(other);
        FAIL();
    } catch (std::logic_error const& e) {
        EXPECT_STREQ(e.what(), "QVXQueue<>::push_back: Queue is locked\n");
    }
    try {
        ints.insert(ints.end(), other);
        FAIL();
    } catch (std::logic_error const& e) {
        EXPECT_STREQ(e.what(), "QVXQueue<>::insert: QVXQueue is locked\n");
    }
    *slot = 8;
    ints.push_back(*slot);
    EXPECT_EQ(values(ints), (std::vector<int>{8}));
}

TEST_F(QVXQueueTest, InsertPlacesItemsAndReturnsTheirPosition)
{
    QVXQueue<int> q;
    q.push_back(2);
    auto front = q.insert(q.begin(), 1);
    EXPECT_EQ(*front, 1);
    auto back = q.insert(q.end(), 3);
    EXPECT_EQ(*back, 3);
    // pop_front leaves a free node, and the next insert reuses it while still placing 9 before the
    // given position: 2, 3 becomes 2, 9, 3.
    q.pop_front();
    auto recycled = q.insert(std::next(q.begin()), 9);
    EXPECT_EQ(*recycled, 9);
    EXPECT_EQ(values(q), (std::vector<int>{2, 9, 3}));
}

TEST_F(QVXQueueTest, DestructionDeletesEveryItemOnce)
{
    {
        QVXQueue<Item*> q;
        for (int i = 0; i < 4; ++i)
            q.push_back(new Item(i));
        q.pop_front();
        q.pop_front();
        // add_free puts a new Item straight on the free list: two pops plus this call make
        // freeCount 3, and five Items are alive, two queued and three free, all deleted by the
        // destructor.
        q.add_free(new Item(7));
        EXPECT_EQ(q.freeCount, 3u);
        EXPECT_EQ(Item::alive, 5);
    }
    EXPECT_EQ(Item::alive, 0);

    QVXQueue<Item*> q;
    q.push_back(new Item(1));
    q.pop_front();
    // reinit empties both the queue and the free list and deletes the Item the recycled node held.
    q.reinit();
    EXPECT_EQ(q.count + q.freeCount, 0u);
    EXPECT_EQ(Item::alive, 0);
}

// Pushing, without take_free, the very item a recycled node still holds keeps it alive.
TEST_F(QVXQueueTest, PushingTheItemARecycledNodeHoldsKeepsIt)
{
    QVXQueue<Item*> q;
    Item* item = new Item(3);
    q.push_back(item);
    q.pop_front();
    q.push_back(item);
    EXPECT_EQ(Item::alive, 1);
    EXPECT_EQ(values(q), (std::vector<int>{3}));
}

} // namespace
