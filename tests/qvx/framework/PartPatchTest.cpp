/*
 * Checks PartPatch::run_single, which runs the module at the given position inside a patch and
 * then, by the status it returns, moves the position and pushes or pops return points on
 * PatchState. The fixture builds a three-module chain whose middle module a follows a script and
 * logs the argument of each call. Each case runs one step from a and reads the stack, the new
 * position and a's log.
 */
#include "framework/PartPatch.h"

#include <gtest/gtest.h>

#include "TestModules.h"
#include "framework/Patches.h"
#include "grelm/QVXError.h"

namespace {

using namespace qvx_test;
using It = PartPatch::iterator;

// A patch of three scripted modules: src -> a -> b.
struct Fixture {
    Fixture(int trackOfA = 0)
    {
        patch.reset(new_patch(new NumberSource(100)));
        a = new PassThrough(trackOfA);
        b = new PassThrough();
        push_module(patch.get(), a);
        push_module(patch.get(), b);
    }
    // Index 0 is the source, 1 is a, 2 is b.
    It at(int i) { return patch->mModules.begin() + i; }
    It end() { return patch->mModules.end(); }

    std::unique_ptr<Module_Patch> patch;
    PassThrough* a;
    PassThrough* b;
};

TEST(PartPatchTest, RunSingleMovesByStatus)
{
    struct Case {
        int status;
        int trackOfA;
        bool topIsA; // a is on the stack's top before the step
        int stackAfter;
        bool aOnTop;
        bool toRestart;
    } const cases[] = {
        {0, 0, false, 0, false, false},  {-1, 0, false, 0, false, false}, {7, 0, false, 0, false, false},
        {1, 0, false, 0, false, true},   {2, 0, false, 1, true, false},   {2, 1, false, 0, false, false},
        {4, 0, false, 1, true, true},    {4, 1, false, 1, true, true},    {2, 0, true, 1, true, false},
        {0, 0, true, 0, false, false},   {-1, 0, true, 0, false, false},  {4, 0, true, 1, true, true},
        {1, 0, true, 0, false, true},
    };
    // The table's rules: 0, -1 and 7 move on to b and pop a if it is on top; 1 restarts (position
    // at end) with a off the stack; 2 pushes a once and moves on, unless a's track is 1; 4 pushes
    // a whatever its track and restarts.
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " track " << c.trackOfA << " top " << c.topIsA);
        Fixture f(c.trackOfA);
        f.a->script = [&](int) { return c.status; };
        PatchState state;
        if (c.topIsA)
            state.returnPoints.push_back(f.at(1));
        It pos = f.at(1);
        bool newInput = false;
        bool spare = false;
        PartPatch::run_single(state, pos, f.end(), false, false, newInput, spare, false);
        EXPECT_EQ(state.lastStatus, c.status);
        // newInput comes back true in every case.
        EXPECT_TRUE(newInput);
        ASSERT_EQ(static_cast<int>(state.returnPoints.size()), c.stackAfter);
        if (c.aOnTop) {
            EXPECT_TRUE(state.returnPoints.back() == f.at(1));
        }
        EXPECT_TRUE(pos == (c.toRestart ? f.end() : f.at(2)));
        ASSERT_EQ(f.a->calls.size(), 1u);
        EXPECT_FALSE(f.a->calls[0]);
    }
}

TEST(PartPatchTest, PendingOutputIsPushedOnceAndDroppedWhenDelivered)
{
    Fixture f;
    int const statuses[] = {2, 2, 0};
    f.a->script = [&](int call) { return statuses[call]; };
    PatchState state;
    bool newInput = true;
    bool spare = false;
    for (int i = 0; i < 3; ++i) {
        It pos = f.at(1);
        PartPatch::run_single(state, pos, f.end(), false, false, newInput, spare, false);
        // a stays pushed through two statuses of 2 with no second entry, and leaves when 0 reports
        // its output delivered.
        EXPECT_EQ(state.returnPoints.size(), i < 2 ? 1u : 0u);
    }
}

TEST(PartPatchTest, RunArgumentOfConnectorsAndModules)
{
    struct Case {
        bool isConnector, isLast, newInput, argument;
    } const cases[] = {
        {true, true, false, true},   {true, false, true, false}, {true, false, false, false},
        {false, true, false, false}, {false, false, true, true}, {false, true, true, true},
    };
    // For a module the argument follows newInput; for a connector it follows isLast.
    for (Case const& c : cases) {
        Fixture f;
        f.a->script = [](int) { return 0; };
        PatchState state;
        It pos = f.at(1);
        bool newInput = c.newInput;
        bool spare = false;
        PartPatch::run_single(state, pos, f.end(), c.isConnector, c.isLast, newInput, spare, false);
        ASSERT_EQ(f.a->calls.size(), 1u);
        EXPECT_EQ(f.a->calls[0], c.argument) << c.isConnector << c.isLast << c.newInput;
    }
}

TEST(PartPatchTest, CopiesCarryNoThreadAndCloneTheError)
{
    PartPatch part;
    part.index = 3;
    part.stopEnabled = true;
    part.states.resize(2);
    part.error = new qvx_2_99_94::QVXError("failed", nullptr, qvx_2_99_94::EXC_GENERAL, -1);
    PartPatch copy(part);
    EXPECT_EQ(copy.index, 3);
    EXPECT_TRUE(copy.stopEnabled);
    EXPECT_EQ(copy.states.size(), 2u);
    ASSERT_NE(copy.error, nullptr);
    // The copy owns a separate error with the same text, and no running thread comes with it.
    EXPECT_NE(copy.error, part.error);
    EXPECT_STREQ(copy.error->what(), "failed");
    EXPECT_FALSE(copy.thread.joinable());
}

} // namespace
