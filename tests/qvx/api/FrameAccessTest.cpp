/*
 * Exercises the frame accessors on a hand-built analysis frame and on run handles built from an
 * argument vector. It covers user data copied out of frames and into the run's globals, readers
 * that refuse frames lacking what they read, gain filtering of amplitudes, envelopes and
 * sinusoidal peaks, zeroing, mean dilation and pitch transposition. Refusals are compared by their
 * exact QVXError text, so any change to a message must be mirrored here.
 */
#include "api/FrameAccess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QvxTestSupport.h"
#include "api/HandleFunctions.h"
#include "api/RunInterface.h"
#include "api/TransformBuilder.h"
#include "framework/Globals.h"
#include "grelm/QVXError.h"

namespace {

using namespace qvx_2_99_94;

// Runs the action and gives back the text of the QVXError it throws, so tests can compare whole
// messages.
template <class Action>
std::string refusal(Action action)
{
    return qvx_test::thrownText<QVXError>(action);
}

// An analysis frame of 8 data values with a linear envelope.
std::unique_ptr<DataFrameAna> analysisFrame()
{
    auto f = std::make_unique<DataFrameAna>(8, 0x200, DataFrame::Allocator());
    f->mFrameKind = 1;
    // Sizing the envelope from the amplitude count keeps the two the same length, which the
    // filtering and envelope-reading checks rely on.
    f->mEnv.values.resize(f->mAmp.size(), 0.5f);
    for (int k = 0; k < f->mAmp.size(); ++k)
        f->mAmp[k] = 1.0f;
    return f;
}

QVXConfigInfo* runHandle()
{
    // The comma expression loads the catalogue and sets quiet mode only on the first call in the
    // process.
    static bool const once = (qvx_test::loadBuiltCatalogue(), set_quiet(), true);
    (void)once;
    auto argv = std::make_unique<ArgVector>(20);
    for (char const* a : {"qvx", "-quiet", "-M1024", "-N1024", "-A", "-Z", "-Imem", "-nmt", "-R44100", "--"})
        argv->add(a);
    // The argument vector's ownership passes to makeHandle; the returned handle belongs to the
    // caller, and each test wraps it in a unique_ptr.
    return makeHandle(std::move(argv), 64, 0, QVXConfigInfo::kSound);
}

TEST(FrameAccessTest, UserData)
{
    auto f = analysisFrame();
    f->mUserData.resize(3);
    for (int i = 0; i < 3; ++i)
        f->mUserData[i] = 2.5;
    double out[10] = {};
    EXPECT_EQ(getUserData(f.get(), out, 10), 3);
    EXPECT_EQ(out[2], 2.5);
    out[0] = 7;
    // A negative capacity copies nothing and returns 0, leaving out[0] at 7.
    EXPECT_EQ(getUserData(f.get(), out, -2), 0);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(refusal([&] { getUserData(nullptr, out, 1); }), "qvx::getUserData::called with uninitialized frame handle");
    EXPECT_EQ(getUserDataCapacity(), 5);
    std::unique_ptr<QVXConfigInfo> h(runHandle());
    ASSERT_NE(h, nullptr);
    double const six[6] = {1, 2, 3, 4, 5, 6};
    // A size above the capacity of 5 and a negative size are refused with the same message.
    EXPECT_EQ(refusal([&] { setUserData(h->handle(), six, 6); }),
              "qvx::setUserData::size exceeds internal UserData capacity");
    EXPECT_EQ(refusal([&] { setUserData(h->handle(), six, -1); }),
              "qvx::setUserData::size exceeds internal UserData capacity");
    setUserData(h->handle(), six, 5);
    // The handle's run is the Globals that setUserData writes to, so its count and last value show
    // that all five doubles landed.
    Globals const& g = *static_cast<Globals*>(h->run);
    EXPECT_EQ(g.userDataCount, 5);
    EXPECT_EQ(g.userData[4], 5.0);
    EXPECT_EQ(refusal([&] { setUserData(nullptr, six, 1); }), "qvx::setUserData::called with uninitialized qvx handle");
}

TEST(FrameAccessTest, ReadersRefuseFramesWithoutWhatTheyRead)
{
    DataFrame plain(8, 0x200, false, DataFrame::Allocator());
    EXPECT_EQ(refusal([] { getAmp<float>(nullptr); }), "getAmp:: called with uninitialized DataFrame\n");
    EXPECT_EQ(refusal([] { getEnvAmp<float>(nullptr); }), "getEnvAmp:: called with uninitialized DataFrame\n");
    EXPECT_EQ(refusal([&] { getEnvPha<float>(&plain); }), "getEnvPha:: DataFrame does not contain an Envelope\n");
    EXPECT_NE(refusal([&] { getVUFreq(&plain); }).find("cannot retrieve extended header info"), std::string::npos);
    EXPECT_EQ(getWindowSize(&plain), 0);
    auto f = analysisFrame();
    f->mVuf = 3000;
    EXPECT_EQ(getVUFreq(f.get()), 3000);
    EXPECT_EQ(getEnvAmp<float>(f.get()).values.size(), f->mAmp.size());
    double start = 0;
    // The two adjacent literals join with no separator, so the expected text is the function name
    // run straight into the message.
    EXPECT_EQ(refusal([&] { getEnvTransposition(f.get(), &start); }),
              "getEnvTransposition" "startval argument no longer supported");
}

TEST(FrameAccessTest, ZeroingAndFiltering)
{
    auto f = analysisFrame();
    int const n = f->mAmp.size();
    std::vector<float> wrong(static_cast<std::size_t>(n + 1), 2.0f);
    EXPECT_NE(refusal([&] { filterFrame(f.get(), wrong.data(), n + 1); }).find("does not match internal dataframe size"),
              std::string::npos);
    EXPECT_EQ(f->mAmp[0], 1.0f);
    std::vector<double> gains(static_cast<std::size_t>(n), 2.0);
    gains.back() = 0;
    filterFrame(f.get(), gains.data(), n);
    EXPECT_EQ(f->mAmp[1], 2.0f);
    // The envelope value 0.5 times gain 2 gives 1.0, while the zero last gain leaves a tiny
    // positive value rather than 0.
    EXPECT_EQ(f->mEnv.values[0], 1.0f);
    EXPECT_EQ(f->mEnv.values[n - 1], 1.1754944e-36f);
    // setToZero clears the amplitudes and sets mOriCplxRefPos to -1, but leaves the envelope and
    // mBD as they were.
    setToZero(f.get());
    EXPECT_TRUE(isZeroFrame(f.get()));
    EXPECT_EQ(f->mAmp[1], 0.0f);
    EXPECT_EQ(f->mEnv.values[2], 1.0f);
    EXPECT_EQ(f->mOriCplxRefPos, -1);
    f->mBD[0] = 9;
    setToZero(f.get());
    EXPECT_EQ(f->mBD[0], 9);
}

// Each sinusoidal peak takes the gain at its frequency (position f * (2n - 2)
// among the n gains); one without a frequency the first, one from half the
// rate on, and every peak after it, the last; silent peaks stay.
TEST(FrameAccessTest, FilteringScalesThePeaksByTheGainAtTheirFrequency)
{
    auto f = analysisFrame();
    int const n = f->mAmp.size();
    ASSERT_EQ(n, 4);
    double gains[4] = {1, 2, 3, 4};
    struct Peak {
        double frequency, amplitude, filtered;
    };
    // With n = 4 the position is f * 6. So 0.25 gives 1.5, halfway between gains 2 and 3, and
    // amplitude 1 becomes 2.5. Then 1/6 gives exactly 1 and gain 2, while 0.5 gives 3 and the last
    // gain 4, as does 0.2 after it. The peaks of amplitude 0 and -1 keep their values.
    std::vector<Peak> const peaks = {{-1, 0.5, 0.5},  {0.25, 1, 2.5}, {1.0 / 6, 1, 2},   {0.3, 0, 0},
                                     {0.4, -1, -1},   {0.5, 1, 4},    {0.2, 1, 4}};
    f->mPeakVal1.resize(peaks.size());
    f->mPeakVal2.resize(peaks.size());
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        f->mPeakVal1[i] = peaks[i].frequency;
        f->mPeakVal2[i] = peaks[i].amplitude;
    }
    filterFrame(f.get(), gains, n);
    for (std::size_t i = 0; i < peaks.size(); ++i)
        EXPECT_NEAR(f->mPeakVal2[i], peaks[i].filtered, 1e-12) << "peak " << i;
}

TEST(FrameAccessTest, MeanDilationAndTransposition)
{
    grelm::Container::GrelmVectorDC<double> times;
    grelm::Container::GrelmVectorDC<double> factors;
    EXPECT_EQ(getMeanDilate(times, factors, 44100), 0.0);
    times.resize(3);
    factors.resize(3, 2.0);
    times[1] = 0.1;
    times[2] = 0.2;
    // Times 0, 0.1 and 0.2 with a constant factor of 2 give 0.5, and cutting the factors down to
    // one entry leaves that result.
    EXPECT_EQ(getMeanDilate(times, factors, 44100), 0.5);
    factors.resize(1);
    EXPECT_EQ(getMeanDilate(times, factors, 44100), 0.5);

    auto f = analysisFrame();
    EXPECT_EQ(getPitchTransposition(f.get()), 0.0);
    f->mSampleRate = 44100;
    f->mMapTimes.resize(2);
    f->mMapTimes[1] = 0.01;
    f->mTranspMap.resize(2, 1.0);
    f->mStretch.resize(1, 1.0);
    std::unique_ptr<QVXConfigInfo> h(runHandle());
    ASSERT_NE(h, nullptr);
    // Zero cents leaves both map entries at the factor 1.0.
    setPitchTransposition(h->handle(), f.get(), 0, 0);
    EXPECT_EQ(f->mTranspMap[0], 1.0);
    EXPECT_EQ(f->mTranspMap[1], 1.0);
    EXPECT_EQ(getPitchTransposition(f.get()), 0.0);
    // 1200 cents is one octave, a factor of 2 to the power 1200/1200, that is 2, which the stretch
    // and mTransposition both take. The optional pointer also receives 1200.
    setPitchTransposition(h->handle(), f.get(), 1200, 1200);
    double first = 0;
    EXPECT_NEAR(getPitchTransposition(f.get(), &first), 1200.0, 1e-9);
    EXPECT_NEAR(first, 1200.0, 1e-9);
    EXPECT_NEAR(f->mStretch[0], 2.0, 1e-12);
    EXPECT_NEAR(f->mTransposition, 2.0, 1e-12);
}

} // namespace
