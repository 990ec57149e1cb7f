/*
 * Tests two float phase routines, using 2π as 6.2831855f. unwrap adds whole turns so that each
 * output stays within π of the previous one. wrapPhase folds values into one turn around zero,
 * either in place or from a vector expression into an output vector.
 */
#include "grelm/Phase.h"

#include <gtest/gtest.h>

#include <vector>

#include "grelm/GrelmVector.h"
#include "GrelmTestVectors.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/VectorRange.h"

namespace {

using namespace grelm_test;
using namespace grelm::Container;
namespace sp = grelm::sig_proc;

TEST(PhaseTest, Unwrap)
{
    GrelmVectorDC<float> out;
    sp::unwrap(vec({3, -3}), out);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], -3.0f + 6.2831855f);
    // Traced: 0 to 3 is a step under π, so 3 is kept. 3 to 6.5 is a step of 3.5, so one turn comes
    // off. 0.1 stays close to 6.5 - 2π, and 12.7 needs two turns removed.
    sp::unwrap(vec({0, 3, 6.5f, 0.1f, 12.7f}), out);
    EXPECT_EQ(out[2], 6.5f - 6.2831855f);
    EXPECT_EQ(out[3], 0.1f);
    EXPECT_EQ(out[4], 12.7f - 2 * 6.2831855f);
    GrelmVector<float> empty;
    sp::unwrap(GrelmVector<float>(), empty);
    EXPECT_EQ(empty.size(), 0);
}

TEST(PhaseTest, Wrap)
{
    float const pi = 3.14159265f;
    auto v = vec({4, pi, -pi, 0.5f, 100});
    sp::wrapPhase(v);
    EXPECT_EQ(v[0], 4.0f - 6.2831855f);
    EXPECT_EQ(v[1], pi - 6.2831855f);
    EXPECT_EQ(v[2], -pi + 6.2831855f);
    EXPECT_EQ(v[3], 0.5f);
    // 100 needs many turns removed, so only the resulting range is checked.
    EXPECT_LE(std::fabs(v[4]), pi);

    std::vector<float> a = {1, 7};
    std::vector<float> b = {8, 0.5f};
    VectorRange<float> ra(a.data(), 2);
    VectorRange<float> rb(b.data(), 2);
    GrelmVector<float> out;
    // The difference is formed element by element before wrapping: 1 - 8 = -7 gains a turn and 7 -
    // 0.5 = 6.5 loses one.
    sp::wrapPhase(ra - rb, out);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0], -7.0f + 6.2831855f);
    EXPECT_EQ(out[1], 6.5f - 6.2831855f);
}

} // namespace
