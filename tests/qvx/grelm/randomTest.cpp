/*
 * Tests rand48 against the C library lrand48: a default engine matches the sequence after
 * srand48(1), and a seeded engine matches srand48 with the same seed. rand fills a view through
 * uniform_01, takes its orientation from the requested shape, and goes on with the engine's
 * sequence from call to call.
 */
#include "grelm/random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "grelm/GrelmVector.h"
#include "grelm/VectorRange.h"

namespace {

using grelm::random::rand48;
using grelm::random::uniform_01;

TEST(Rand48Test, MatchesTheC48BitGenerator)
{
    rand48 engine;
    EXPECT_EQ(engine.state, 0x1330Eu);
    srand48(1);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(static_cast<long>(engine()), lrand48()) << i;
    rand48 seeded(12345);
    srand48(12345);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(static_cast<long>(seeded()), lrand48());
}

TEST(Rand48Test, UniformFillOfAView)
{
    rand48 engine;
    uniform_01<rand48, double> u(engine);
    std::vector<float> store(3);
    grelm::Container::VectorRange<float> out(store.data(), 3);
    grelm::random::rand(1, 3, out, u);
    EXPECT_FLOAT_EQ(store[0], 0.04163034f);
    EXPECT_FLOAT_EQ(store[1], 0.4544924f);
    EXPECT_FLOAT_EQ(store[2], 0.8348172f);
    EXPECT_FALSE(out.isColumn());
    grelm::random::rand(3, 1, out, u);
    EXPECT_TRUE(out.isColumn());
    // The sequence goes on where it stopped.
    srand48(1);
    for (int i = 0; i < 3; ++i)
        lrand48();
    // The second fill used the fourth to sixth engine outputs, so store[0] now comes from the
    // fourth lrand48 value after srand48(1).
    EXPECT_FLOAT_EQ(store[0], static_cast<float>(lrand48() * 4.656612873077393e-10));

    try {
        // A 2 by 2 shape needs four elements, and the three-element view cannot be resized to hold
        // them.
        grelm::random::rand(2, 2, out, u);
        FAIL();
    } catch (grelm::error const& e) {
        EXPECT_STREQ(e.what(), "grelm error: in file meta_checkcplx 1104\ninvalid size for vector resize!\n");
    }
}

} // namespace
