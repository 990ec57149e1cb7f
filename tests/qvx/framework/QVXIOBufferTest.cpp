/*
 * Tests QVXIOBuffer, a multi-channel sample store made of fixed-size blocks with a write position
 * per channel and one shared read position, and the flat C-style wrappers around it. Writes go to
 * one channel, or to all from interleaved frames, passing each sample through a value functor.
 * Reads return interleaved frames converted to the requested type, and only as many as every
 * channel holds. Blocks read past go to a free list that later writes reuse, which the
 * allocation-counting tests rely on.
 */
#include "framework/QVXIOBuffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "AllocationCounter.h"
#include "ThrownMessage.h"
#include "framework/IOBufferFunctions.h"
#include "grelm/QVXError.h"

namespace {

using namespace qvx_2_99_94;
using testing_support::thrownMessage;

// Consecutive values from start, so each output sample shows where it came from.
std::vector<float> ramp(int n, float start = 0)
{
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
}

TEST(QVXIOBufferTest, EmptyAndUnevenChannels)
{
    QVXIOBuffer b;
    // -1 marks a buffer with no channels and 0 an initialised empty one; initBuffers returns 1 on
    // success.
    EXPECT_EQ(b.availableFrames(), -1) << "no channel";
    ASSERT_EQ(b.initBuffers(64, 2), 1);
    EXPECT_EQ(b.availableFrames(), 0);
    float out[4] = {9, 9, 9, 9};
    // A read with nothing available returns 0 and leaves out untouched.
    EXPECT_EQ(b.getData(out, 2), 0);
    EXPECT_EQ(out[0], 9);

    auto const left = ramp(100);
    auto const right = ramp(60, 1000);
    QVXIOBuffer::identic<float> f;
    b.storeData(left.data(), 100, 0, f);
    EXPECT_EQ(b.availableFrames(), 0);
    b.storeData(right.data(), 60, 1, f);
    // Available frames are the minimum over channels: 100 and 60 give 60.
    EXPECT_EQ(b.availableFrames(), 60);
    std::vector<float> got(120);
    // Asking for 1000 returns the 60 available frames, interleaved left then right.
    EXPECT_EQ(b.getData(got.data(), 1000), 60);
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(got[2 * i], i);
        ASSERT_EQ(got[2 * i + 1], 1000 + i);
    }
}

TEST(QVXIOBufferTest, FullBlockMovesOnAndReadBlocksAreReused)
{
    QVXIOBuffer b;
    b.initBuffers(8, 1);
    auto const in = ramp(8);
    QVXIOBuffer::identic<float> f;
    b.storeData(in.data(), 8, 0, f);
    // Eight samples fill the eight-frame block exactly, so a second block is opened at once.
    EXPECT_EQ(b.blocks().count, 2u) << "a channel never rests on a full block";

    std::vector<float> out(12);
    EXPECT_EQ(b.getData(out.data(), 8), 8);
    EXPECT_EQ(b.blocks().count, 2u) << "a block read to its end stays until the next read";
    auto const more = ramp(12, 8);
    b.storeData(more.data(), 12, 0, f);
    EXPECT_EQ(b.getData(out.data(), 12), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(out[i], 8 + i);
    EXPECT_EQ(b.blocks().freeCount, 2u) << "both blocks read past are spare";
    long allocations = 0;
    {
        testing_support::AllocationCounter counter;
        b.storeData(more.data(), 8, 0, f);
        allocations = counter.count();
    }
    // The write takes one spare block instead of allocating.
    EXPECT_EQ(b.blocks().freeCount, 1u);
    EXPECT_EQ(allocations, 0);
}

TEST(QVXIOBufferTest, Conversions)
{
    struct Case {
        float x;
        int asInt;
        short asShort;
    } const cases[] = {
        {1.0f, 2147483647, 32767},
        {1.5f, 2147483647, 32767},
        {-1.0f, -2147483647 - 1, -32767},
        {0.5f, 1073741824, 16384},
        {-0.25f, -536870912, -8192},
        {std::numeric_limits<float>::quiet_NaN(), -2147483647 - 1, -32767},
        {0.0f, 0, 0},
    };
    // Floats become int by scaling with 2^31 and clamping: 0.5 gives 1073741824, 1.5 clamps to
    // 2147483647, -1.0 reaches -2^31; shorts scale by 32768 but stop at -32767, NaN gives the
    // lowest value in these cases, and double and float keep the value.
    for (Case const& c : cases) {
        QVXIOBuffer b;
        b.initBuffers(4, 1);
        QVXIOBuffer::identic<float> f;
        float const in[4] = {c.x, c.x, c.x, c.x};
        b.storeData(in, 4, 0, f);
        int i = 0;
        short s = 0;
        double d = 0;
        float x = 0;
        // Four stored copies allow four one-frame reads, one per output type.
        ASSERT_EQ(b.getData(&i, 1), 1);
        ASSERT_EQ(b.getData(&s, 1), 1);
        ASSERT_EQ(b.getData(&d, 1), 1);
        ASSERT_EQ(b.getData(&x, 1), 1);
        EXPECT_EQ(i, c.asInt) << c.x;
        EXPECT_EQ(s, c.asShort) << c.x;
        if (std::isnan(c.x)) {
            EXPECT_TRUE(std::isnan(d) && std::isnan(x));
        } else {
            EXPECT_EQ(d, c.x);
            EXPECT_EQ(x, c.x);
        }
    }
}

TEST(QVXIOBufferTest, ValueFunctors)
{
    QVXIOBuffer b;
    b.initBuffers(16, 1);
    float const in[] = {0.5f, -1.5f, std::numeric_limits<float>::quiet_NaN(), 0.25f};
    QVXIOBuffer::identicGetMax<float> peak(0);
    // identicGetMax stores unchanged and returns the largest magnitude, 1.5; NaN does not win.
    EXPECT_EQ(b.storeData(in, 4, 0, peak), 1.5f);
    QVXIOBuffer::scaleAndLimit<float> limit(0, 2.0f);
    // scaleAndLimit doubles and clamps to ±1: 0.5 to 1.0, -1.5 to -1.0, 0.25 to 0.5, NaN stays
    // NaN; it still reports 1.5.
    EXPECT_EQ(b.storeData(in, 4, 0, limit), 1.5f);
    double const twice[] = {0.125, 3.0};
    QVXIOBuffer::identic<double> same(0);
    // identic<double> returns 0 and stores 0.125 and 3.0 without clamping.
    EXPECT_EQ(b.storeData(twice, 2, 0, same), 0.0);
    std::vector<float> out(10);
    ASSERT_EQ(b.getData(out.data(), 10), 10);
    EXPECT_EQ(out[1], -1.5f);
    EXPECT_TRUE(std::isnan(out[2]));
    EXPECT_EQ(out[4], 1.0f);
    EXPECT_EQ(out[5], -1.0f);
    EXPECT_TRUE(std::isnan(out[6]));
    EXPECT_EQ(out[7], 0.5f);
    EXPECT_EQ(out[9], 3.0f);
}

TEST(QVXIOBufferTest, InterleavedWritesNeedEqualPositions)
{
    QVXIOBuffer b;
    b.initBuffers(5, 3);
    auto const frames = ramp(3 * 7);
    QVXIOBuffer::identic<float> f;
    // An interleaved store of 7 three-channel frames across five-frame blocks moves every channel
    // to 7.
    b.storeData(frames.data(), 7, f);
    EXPECT_EQ(b.writePosition(2), 7);
    std::vector<float> out(21);
    ASSERT_EQ(b.getData(out.data(), 7), 7);
    EXPECT_EQ(out, frames);

    // Channel 1 is now 2 ahead, so the next interleaved store throws.
    b.storeData(frames.data(), 2, 1, f);
    try {
        b.storeData(frames.data(), 1, f);
        FAIL();
    } catch (QVXError const& e) {
        EXPECT_STREQ(e.what(),
                     "QVXIOBuffer::storeData cannot write store multi channel input if write positions are not synchone)");
        EXPECT_EQ(e.getType(), EXC_GENERAL);
    }
}

TEST(QVXIOBufferTest, SizingResetAndSpareBlocks)
{
    QVXIOBuffer b;
    b.initBuffers(4, 1);
    b.fillData(3, 0);
    // With 3 frames unread a new geometry is refused with 0 and the old block size stays.
    EXPECT_EQ(b.initBuffers(8, 2), 0);
    EXPECT_EQ(b.bufferFrames(), 4);
    b.reset();
    EXPECT_EQ(b.availableFrames(), 0);
    // reset empties the buffer and keeps its block as a spare; the next init with other sizes
    // drops it.
    EXPECT_EQ(b.blocks().freeCount, 1u);
    EXPECT_EQ(b.initBuffers(8, 2), 1);
    EXPECT_EQ(b.blocks().freeCount, 0u) << "spare blocks of another geometry are dropped";

    QVXIOBuffer* iob = createIOBuffer(4096, 2, nullptr);
    // Room for 10000 frames takes ceil(10000 / 4096) = 3 spare blocks.
    resetIOBuffer(iob, 10000);
    EXPECT_EQ(iob->blocks().freeCount, 3u);
    EXPECT_EQ(getBufferFrames(iob), 4096);
    EXPECT_EQ(getNumChannels(iob), 2);
    deleteIOBuffer(iob);
    // A null pointer is accepted here, unlike the other flat calls.
    deleteIOBuffer(nullptr);
}

TEST(QVXIOBufferTest, FlatFunctionsRefuseANullBuffer)
{
    float f[2] = {};
    double d[2] = {};
    int i[2] = {};
    short s[2] = {};
    std::string const tail = "called with uninitialized iob pointer";
    struct Case {
        std::function<void()> call;
        std::string signature;
    } const cases[] = {
        {[] { resetIOBuffer(nullptr, 1); }, "resetIOBuffer(QVXIOBuffer* iob)"},
        {[] { getNumAvailableFrames(nullptr); }, "getNumAvailableFrames(QVXIOBuffer* iob)"},
        {[] { getBufferFrames(nullptr); }, "getBufferFrames(QVXIOBuffer* iob)"},
        {[] { writePos(nullptr, 0); }, "writePos(QVXIOBuffer* iob, int chan)"},
        {[] { readPos(nullptr); }, "readPos(QVXIOBuffer* iob)"},
        {[] { getNumChannels(nullptr); }, "getNumChannels(QVXIOBuffer* iob)"},
        {[&] { getData(nullptr, f, 1); }, "getData(QVXIOBuffer* iob,OTYPE *out, int numFrames)"},
        {[&] { getData(nullptr, d, 1); }, "getData(QVXIOBuffer* iob,OTYPE *out, int numFrames)"},
        {[&] { getData(nullptr, i, 1); }, "getData(QVXIOBuffer* iob,OTYPE *out, int numFrames)"},
        {[&] { getData(nullptr, s, 1); }, "getData(QVXIOBuffer* iob,OTYPE *out, int numFrames)"},
        {[] { skipData(nullptr, 1); }, "skipData(QVXIOBuffer* iob, int numFrames)"},
        {[&] { storeData(nullptr, f, 1); }, "storeData(QVXIOBuffer* iob,const REAL *out, int numSamples, VALUE_MOD&)"},
        {[&] { storeData(nullptr, d, 1); }, "storeData(QVXIOBuffer* iob,const REAL *out, int numSamples, VALUE_MOD&)"},
        {[&] { storeData(nullptr, f, 1, 0); },
         "storeData(QVXIOBuffer* iob,const REAL *out, int numSamples, int channel, VALUE_MOD&)"},
        {[&] { storeData(nullptr, d, 1, 0); },
         "storeData(QVXIOBuffer* iob,const REAL *out, int numSamples, int channel, VALUE_MOD&)"},
    };
    // Each null call throws its function's signature text followed by the shared tail.
    for (Case const& c : cases)
        EXPECT_EQ(thrownMessage(c.call), c.signature + tail);
}

TEST(QVXIOBufferTest, FlatReadsAndSkips)
{
    QVXIOBuffer* iob = createIOBuffer(3, 2, nullptr);
    auto const frames = ramp(2 * 10);
    storeData(iob, frames.data(), 10);
    EXPECT_EQ(getNumAvailableFrames(iob), 10);
    // Skipping 4 of 10 frames moves the read position to 4; the write positions stay at 10.
    EXPECT_EQ(skipData(iob, 4), 4);
    EXPECT_EQ(readPos(iob), 4);
    EXPECT_EQ(writePos(iob, 1), 10);
    std::vector<float> out(12);
    EXPECT_EQ(getData(iob, out.data(), 100), 6);
    // Frame 4's left sample is 8 in the interleaved ramp, and the last, frame 9 right, is 19.
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(out[11], 19);
    deleteIOBuffer(iob);
}

TEST(QVXIOBufferTest, PositionsAre64Bit)
{
    // A 32-bit count would wrap after 2^31 frames; the positions never narrow inside.
    QVXIOBuffer b;
    static_assert(std::is_same_v<decltype(b.writePosition(0)), std::int64_t>);
    static_assert(std::is_same_v<decltype(b.readPosition()), std::int64_t>);
    static_assert(std::is_same_v<decltype(b.availableFrames()), std::int64_t>);
}

TEST(QVXIOBufferTest, SteadyStoreAndReadDoNotAllocate)
{
    QVXIOBuffer b;
    b.initBuffers(512, 2);
    auto const frames = ramp(2 * 512);
    std::vector<float> out(2 * 512);
    QVXIOBuffer::identic<float> f;
    // Warm-up rounds fill the free list, so the counted rounds reuse its blocks.
    for (int i = 0; i < 4; ++i) {
        b.storeData(frames.data(), 300, f);
        b.getData(out.data(), 300);
    }
    testing_support::AllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        b.storeData(frames.data(), 300, f);
        b.getData(out.data(), 300);
    }
    EXPECT_EQ(counter.count(), 0);
}

} // namespace
