/*
 * Checks Vector's basic editing and its error handling. Fragile's copy constructor throws on
 * demand, and appending to or inserting into a full vector must convert that into a kvx::Exception
 * with a set message, leaving the vector unchanged. The file also checks the 6 GB allocation
 * guard, including products that would wrap, pointer deletion in ResizeAndDelete, HeapBlock's
 * refusal and release, and VectorBoolean's resizing.
 */
#include "containers/HeapBlock.h"
#include "containers/Vector.h"
#include "containers/VectorBoolean.h"
#include "common/Exceptions.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using kvx::Vector;

namespace {

// An element whose copy fails on demand, the way an allocation inside it would.
struct Fragile {
    enum class Fail { nothing, allocation, standard, foreign };
    // The failure mode is shared by every copy, so each test resets it to nothing once done.
    static inline Fail next = Fail::nothing;

    int value = 0;
    Fragile() = default;
    explicit Fragile(int v) : value(v) {}
    // Moves never throw, so only copies of the appended or inserted element can fail.
    Fragile(Fragile&&) noexcept = default;
    Fragile& operator=(Fragile&&) noexcept = default;
    Fragile& operator=(Fragile const&) = default;
    Fragile(Fragile const& other) : value(other.value)
    {
        switch (next) {
        case Fail::allocation: throw std::bad_alloc();
        case Fail::standard: throw std::runtime_error("copy failed");
        case Fail::foreign: throw 7;
        case Fail::nothing: break;
        }
    }
};

// Fills a vector up to its capacity so the next append must grow it.
Vector<Fragile> fullVector()
{
    Vector<Fragile> v;
    // Building from temporaries moves them, so filling the vector does not depend on next.
    v.EmplaceBack(Fragile(1));
    v.EmplaceBack(Fragile(2));
    while (v.Size() < 4)
        v.EmplaceBack(Fragile(static_cast<int>(v.Size()) + 1));
    return v;
}

} // namespace

TEST(Vector, AppendInsertResize)
{
    Vector<int> v;
    EXPECT_TRUE(v.IsEmpty());
    v.PushBack(1);
    v.PushBack(3);
    // Inserting at 1 gives 1, 2, 3. Inserting at 3, the end, then gives 1, 2, 3, 4.
    v.Insert(1, 2);
    v.Insert(3, 4);
    ASSERT_EQ(v.Size(), 4u);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v.GetLast(), 4);
    v.Resize(6);
    EXPECT_EQ(v[5], 0);
    // Shrinking to 2 leaves 1 and 2. Removing index 0 leaves only 2, which is why IndexOf(2) is 0.
    v.Resize(2);
    EXPECT_EQ(v.Size(), 2u);
    EXPECT_TRUE(v.Remove(0));
    EXPECT_FALSE(v.Remove(5));
    EXPECT_EQ(v.IndexOf(2), 0);
    EXPECT_EQ(v.IndexOf(9), -1);

    Vector<int> copy(v);
    EXPECT_EQ(copy, v);

    Vector<char const*> pointers;
    pointers.Resize(3);
    // Growing a pointer vector fills the new slots with null.
    EXPECT_EQ(pointers[2], nullptr);
}

TEST(Vector, AppendFailuresBecomeLibraryExceptions)
{
    struct {
        Fragile::Fail fail;
        char const* message;
    } const cases[] = {
        {Fragile::Fail::allocation, "out of memory"},
        {Fragile::Fail::standard, "exception copy failed occurred"},
        {Fragile::Fail::foreign, "Unknown exception"},
    };
    for (auto const& c : cases) {
        LogCapture log;
        Vector<Fragile> v = fullVector();
        unsigned long const before = v.Size();
        Fragile const extra(99);
        // The failure is armed only after the vector and extra exist, so only the copy made inside
        // PushBack throws.
        Fragile::next = c.fail;
        try {
            v.PushBack(extra);
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (kvx::Exception const& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.GetLocation().GetFileName().ToStdString(), "KvxVectorImplementation.cpp");
        }
        // Reset before the ASSERT, so that a failed assertion cannot leave copies failing for
        // later cases.
        Fragile::next = Fragile::Fail::nothing;
        ASSERT_EQ(v.Size(), before);
        EXPECT_EQ(v[0].value, 1);
        // The same message is also written to the captured log.
        EXPECT_NE(log.text().find(c.message), std::string::npos);
    }
}

TEST(Vector, InsertFailuresKeepTheStandardText)
{
    LogCapture log;
    Vector<Fragile> v = fullVector();
    Fragile const extra(99);
    Fragile::next = Fragile::Fail::standard;
    EXPECT_THROW(
        {
            try {
                v.Insert(1, extra);
            } catch (kvx::Exception const& e) {
                // Unlike an append, an insert keeps the standard exception's own text unchanged.
                EXPECT_STREQ(e.what(), "copy failed");
                // Rethrowing lets EXPECT_THROW see the exception type as well.
                throw;
            }
        },
        kvx::Exception);
    Fragile::next = Fragile::Fail::foreign;
    // An exception that is not a standard exception becomes exceptions::Unknown.
    EXPECT_THROW(v.Insert(0, extra), kvx::exceptions::Unknown);
    Fragile::next = Fragile::Fail::nothing;
    // Neither failed insert changed the vector.
    EXPECT_EQ(v.Size(), 4u);
}

TEST(Vector, SixGigabyteGuard)
{
    LogCapture log;
    Vector<float> v;
    // Exactly 6.0 GB passes the check (which allocates nothing itself).
    EXPECT_NO_THROW(v.ensureReasonableAllocation(1500000000ul));
    try {
        v.Resize(1500000001ul);
        ADD_FAILURE() << "the guard let 6.000000004 GB through";
    } catch (kvx::Exception const& e) {
        EXPECT_STREQ(e.what(),
                     "Overly large array allocation (1500000001 elements). This would require more than 6 GB.");
    }
    // The refused Resize left the vector empty.
    EXPECT_TRUE(v.IsEmpty());
}

TEST(Vector, SizeGuardDoesNotWrapAround)
{
    LogCapture log;
    // 2^61 elements of 8 bytes is 2^64 bytes, which a 64-bit product wraps to 0.
    Vector<double> v;
    EXPECT_THROW(v.ensureReasonableAllocation(1ul << 61), kvx::Exception);
    EXPECT_THROW(v.Resize(~0ul), kvx::Exception);
    // The GB figure is 2^64 bytes divided by 1e9 without wrapping, about 1.84467e19 / 1e9 =
    // 1.84467e10.
    EXPECT_NE(log.text().find("1.84467e+10 GB."), std::string::npos);
}

TEST(Vector, ResizeAndDeleteDeletesTheDroppedPointees)
{
    struct Counted {
        explicit Counted(int* c) : count(c) {}
        ~Counted() { ++*count; }
        int* count;
    };
    int deleted = 0;
    Vector<Counted*> v;
    v.PushBack(new Counted(&deleted));
    v.PushBack(nullptr);
    v.PushBack(new Counted(&deleted));
    Counted* kept = new Counted(&deleted);
    // After the insert the order is kept, first, null, second.
    v.Insert(0, kept);
    // Shrinking to 2 deletes second and drops the null slot, so one pointee has been deleted.
    v.ResizeAndDelete(2);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(v.Size(), 2u);
    // Growing again adds null slots.
    v.ResizeAndDelete(4);
    EXPECT_EQ(v[3], nullptr);
    v.ResizeAndDelete(0);
    // Shrinking to 0 deletes kept and first, which brings the total to 3.
    EXPECT_EQ(deleted, 3);
}

TEST(HeapBlock, AllocatesAndRefusesOverlyLargeBlocks)
{
    LogCapture log;
    kvx::HeapBlock<int> block(4);
    ASSERT_FALSE(block.IsNull());
    block[3] = 7;
    EXPECT_EQ(block.Get()[3], 7);
    // 2000000000 ints of 4 bytes is 8e9 bytes. After the throw the block is null.
    EXPECT_THROW(block.Allocate(2000000000ul), kvx::Exception);
    EXPECT_TRUE(block.IsNull());
    // Allocating zero elements also leaves the block null.
    block.Allocate(0);
    EXPECT_TRUE(block.IsNull());
}

TEST(VectorBoolean, GrowsWithFalseFlags)
{
    kvx::VectorBoolean flags;
    flags.Resize(3);
    flags.Set(1, true);
    // The new flags start false, and flag 1 keeps its true value.
    flags.Resize(5);
    EXPECT_FALSE(flags[0]);
    EXPECT_TRUE(flags[1]);
    EXPECT_FALSE(flags[4]);
    // GetVector exposes the stored flags, with 1 for true.
    EXPECT_EQ(flags.GetVector()[1], 1);
    flags.Resize(1);
    EXPECT_EQ(flags.Size(), 1u);
}
