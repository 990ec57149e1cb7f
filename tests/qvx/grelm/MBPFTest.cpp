/*
 * Checks MBPF break-point functions: piecewise-linear curves held in slots of mTimes and mValues,
 * which are evaluated with getVal and searched with max_nz. The tests cover zero-aware evaluation,
 * the map from channel numbers to slots, and building a curve from a constant or a file. The curve
 * helper builds test curves by starting from the constant "0" and replacing slot 0 with the given
 * points.
 */
#include "grelm/MBPF.h"

#include <gtest/gtest.h>

#include <cmath>

#include "QvxTestSupport.h"
#include "TestEnvironment.h"
#include "grelm/QVXError.h"

namespace {

using qvx_test::thrownText;

// push_back needs times that do not decrease, so points must be listed in order.
MBPF curve(std::initializer_list<std::pair<double, double>> points, bool zeroAware = false)
{
    MBPF m;
    // Loading the constant "0" sets up slot 0; it is then emptied so that only the given points
    // remain.
    m.initFromFileOrConst("0");
    m.mTimes[0].resize(0);
    m.mValues[0].resize(0);
    for (auto [t, v] : points)
        m.push_back(0, t, v);
    m.mZeroAware = zeroAware;
    return m;
}

TEST(MBPF, EvaluationAndZeroGaps)
{
    MBPF const m = curve({{0, 0}, {1, 10}, {2, 20}, {4, 0}});
    struct Case {
        double t, value;
    } const plain[] = {{-1, 0}, {0.5, 5}, {1.5, 15}, {3, 10}, {9, 0}, {2, 20}};
    for (Case const& c : plain)
        EXPECT_DOUBLE_EQ(m.getVal(0, c.t), c.value) << c.t;

    MBPF const z = curve({{0, 100}, {1, 0}, {2, 0}, {3, 50}}, true);
    // In zero-aware mode, segments with a zero end are not interpolated. On the segment from (0,
    // 100) to (1, 0), 0.1 gives 100 but 0.3 gives 0. 2.9 gives the full 50 rather than the 45 a
    // straight line would give.
    Case const gaps[] = {{0.1, 100}, {0.3, 0}, {1.5, 0}, {2.5, 0}, {2.9, 50}};
    for (Case const& c : gaps)
        EXPECT_DOUBLE_EQ(z.getVal(0, c.t), c.value) << c.t;
}

TEST(MBPF, MaximumBridgesZeroStretches)
{
    MBPF const m = curve({{0, 100}, {1, 0}, {2, 0}, {3, 0}, {4, 200}}, true);
    // the line from (0, 100) to (4, 200), at t1 since the later end is larger
    EXPECT_DOUBLE_EQ(m.max_nz(0, 1.5, 2.5), 100 + 100 * 2.5 / 4);
    EXPECT_DOUBLE_EQ(m.max_nz(0, 0, 0.1), 100);
    MBPF const falling = curve({{0, 300}, {1, 0}, {2, 0}, {3, 100}}, true);
    // The earlier end is larger here, so the line from (0, 300) to (3, 100) is taken at t0 = 1.2,
    // which gives 220.
    EXPECT_DOUBLE_EQ(falling.max_nz(0, 1.2, 1.8), 300 - 200 * 1.2 / 3);
    MBPF const after = curve({{0, 0}, {1, 0}, {2, 70}}, true);
    // When only a later point is nonzero, its value 70 is the maximum.
    EXPECT_DOUBLE_EQ(after.max_nz(0, 0.2, 0.4), 70);
    MBPF const none = curve({{0, 0}, {1, 0}}, true);
    // A curve that is zero throughout gives 0.
    EXPECT_DOUBLE_EQ(none.max_nz(0, 0.2, 0.4), 0);
}

TEST(MBPF, ChannelsReadTheirOwnSlotOrTheShared)
{
    MBPF m = curve({{0, 1}});
    m.mChannelList.resize(2);
    m.mChannelList[1] = 3;
    m.mTimes.resize(2);
    m.mValues.resize(2);
    m.addChannelToMap(3);
    m.addChannelToMap(1);
    EXPECT_EQ(m.mChannelMap.size(), 4);
    // Channel 3 is listed at index 1, so it maps to slot 1. Channel 1 is not listed, so it maps to
    // the shared slot 0. The map is sized to 4, enough to hold channel 3.
    EXPECT_EQ(m.mChannelMap[3], 1);
    EXPECT_EQ(m.mChannelMap[1], 0);
    m.push_back(3, 0, 7);
    m.push_back(3, 1, 8);
    // push_back takes a channel, and channel 3 writes to slot 1. getVal takes the slot index 1 and
    // interpolates 7 and 8 at 0.5, which gives 7.5.
    EXPECT_EQ(m.getVal(1, 0.5), 7.5);
    EXPECT_EQ(m.getVal(0, 0.5), 1);
    // A point at 0.5 after the end at 1 is refused with an InternalError.
    EXPECT_EQ(thrownText<qvx_2_99_94::InternalError>([&] { m.push_back(3, 0.5, 1); }),
              "Quavix::InternalError::MBPF:push_back:: try to add a breakpoint at x=0.500000 before the end x=1.000000\n");
}

TEST(MBPF, ConstantOrFile)
{
    qvx_test::loadBuiltCatalogue();
    MBPF c;
    // A text that parses as a number gives a one-point constant.
    c.initFromFileOrConst("0.5");
    ASSERT_EQ(c.mTimes[0].size(), 1);
    EXPECT_EQ(c.mValues[0][0], 0.5);

    testing_support::TempDir dir;
    testing_support::ScopedEnv folder("QVXPARAMS", dir.path().string());
    qvx_test::writeFile(dir / "0.5x", "0 1\n1 2\n");
    MBPF f;
    // "0.5x" is not a number, so it is read as a file from the QVXPARAMS folder. Its points (0, 1)
    // and (1, 2) give 1.25 at 0.25.
    f.initFromFileOrConst("0.5x");
    EXPECT_EQ(f.mTimes[0].size(), 2);
    EXPECT_EQ(f.getVal(0, 0.25), 1.25);

    qvx_test::writeFile(dir / "empty", "#\n");
    MBPF e;
    // A file whose only line is "#" gives no points, and loading it ends with a KernelExit.
    EXPECT_EQ(thrownText<qvx_2_99_94::KernelExit>([&] { e.initFromFileOrConst("empty"); }),
              "\n*** ERROR: the break-point file holds no point\n");
}

} // namespace
