/*
 * Checks OwnedVector's ownership. It deletes its non-null elements in index order when destroyed,
 * keeps null slots, and DeleteAndRemove ignores an index that is out of range.
 */
#include "containers/OwnedVector.h"

#include <gtest/gtest.h>

namespace {

// Appends its id to the shared log when destroyed, so the tests can read the deletion order.
struct Tracked {
    explicit Tracked(std::vector<int>* log, int id) : log(log), id(id) {}
    ~Tracked() { log->push_back(id); }
    std::vector<int>* log;
    int id;
};

} // namespace

TEST(OwnedVector, DeletesNonNullElementsInIndexOrder)
{
    std::vector<int> deleted;
    {
        kvx::OwnedVector<Tracked> owned;
        owned.PushBack(new Tracked(&deleted, 1));
        // The null slot counts toward Size and is skipped when elements are deleted.
        owned.PushBack(nullptr);
        owned.PushBack(new Tracked(&deleted, 2));
        owned.PushBack(new Tracked(&deleted, 3));
        EXPECT_EQ(owned.Size(), 4u);
        EXPECT_EQ(owned[1], nullptr);
    }
    EXPECT_EQ(deleted, (std::vector<int>{1, 2, 3}));
}

TEST(OwnedVector, DeleteAndRemove)
{
    std::vector<int> deleted;
    kvx::OwnedVector<Tracked> owned;
    owned.PushBack(new Tracked(&deleted, 1));
    owned.PushBack(new Tracked(&deleted, 2));
    // Indexes 2 and 99 are both past the end of two elements, so neither call deletes or removes
    // anything.
    owned.DeleteAndRemove(2);
    owned.DeleteAndRemove(99);
    EXPECT_EQ(owned.Size(), 2u);
    EXPECT_TRUE(deleted.empty());
    owned.DeleteAndRemove(0);
    EXPECT_EQ(deleted, (std::vector<int>{1}));
    ASSERT_EQ(owned.Size(), 1u);
    EXPECT_EQ(owned[0]->id, 2);
}
