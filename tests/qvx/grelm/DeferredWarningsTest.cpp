#include "grelm/DeferredWarnings.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qvx_internal;

std::vector<std::string> takeAll()
{
    std::vector<std::string> taken;
    char text[320];
    while (takeWarning(text, sizeof text))
        taken.emplace_back(text);
    return taken;
}

class DeferredWarningsTest : public testing::Test {
protected:
    void SetUp() override { takeAll(); }
    void TearDown() override
    {
        deferWarnings(false);
        takeAll();
    }
};

TEST_F(DeferredWarningsTest, CallersReportThemselvesUntilAHostAsks)
{
    EXPECT_FALSE(deferWarning("\n*** WARNING: %s\n", "weak overlap"));
    EXPECT_FALSE(warningWaiting());
}

// Kept without taking from the heap (the real-time side), and given out
// oldest first without their line breaks, each once.
TEST_F(DeferredWarningsTest, KeptWarningsAreTakenOnceInOrder)
{
    deferWarnings(true);
    {
        testing_support::AllocationCounter allocations;
        EXPECT_TRUE(deferWarning("\n*** WARNING: %s\n", "weak overlap"));
        EXPECT_TRUE(deferWarning("%s %d\n", "ampcompensation overflow", 3));
        EXPECT_EQ(allocations.count(), 0);
    }
    EXPECT_TRUE(warningWaiting());
    EXPECT_EQ(takeAll(), (std::vector<std::string> {"*** WARNING: weak overlap", "ampcompensation overflow 3"}));
    EXPECT_FALSE(warningWaiting());
}

// A burst beyond the slots keeps the first ones and drops the rest, rather
// than waiting or growing.
TEST_F(DeferredWarningsTest, ABurstBeyondTheSlotsIsDropped)
{
    deferWarnings(true);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(deferWarning("warning %d", i));
    std::vector<std::string> const taken = takeAll();
    ASSERT_FALSE(taken.empty());
    EXPECT_LT(taken.size(), 20u);
    EXPECT_EQ(taken.front(), "warning 0");
}

} // namespace
