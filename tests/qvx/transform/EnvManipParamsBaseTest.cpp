/*
 * Exercises EnvManipParamsBase for FBpf_Distortion warping and FBpf_DynScale scaling. fct_init
 * opens a parameter file or takes an "@n@" slot, and each fct_interpol call fills mCurrent with
 * the entry for the header's time. A file holds K, then entries of a time followed by K pairs
 * (source, target) or K triples (frequency, above-mean scale, below-mean scale). Values between
 * entries are interpolated linearly, and the first and last entries hold beyond the ends. The
 * tests cover layout, rewinding, malformed files, refusals and slot vectors read from the header's
 * extended data.
 */
#include "transform/EnvManipParamsBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "QvxTestSupport.h"
#include "fft/FBpf_DynScale.h"
#include "framework/FrameHeader.h"
#include "framework/Globals.h"
#include "grelm/QVXError.h"
#include "transform/FBpf_Distortion.h"

namespace {

using qvx_internal::EnvManipParamsBase;
using qvx_internal::FBpf_Distortion;
using qvx_internal::FBpf_DynScale;
using qvx_test::thrownText;
using Warp = EnvManipParamsBase<FBpf_Distortion>;
using Scale = EnvManipParamsBase<FBpf_DynScale>;

// Copies a container into a std::vector so that whole vectors can be compared with EXPECT_EQ.
std::vector<float> values(grelm::Container::GrelmVectorDC<float> const& v)
{
    return std::vector<float>(v.begin(), v.end());
}

class EnvManipParamsBaseTest : public ::testing::Test {
protected:
    // The message catalogue is loaded once for the whole suite.
    static void SetUpTestSuite() { qvx_test::loadBuiltCatalogue(); }

    // Writes the text to a new file p0, p1, … in the temporary directory and returns its path, so
    // each reader gets its own file.
    std::string file(std::string const& text) { return qvx_test::writeFile(dir / ("p" + std::to_string(n++)), text); }

    // Sets the time of the single shared header and returns it. Data a test puts on the header,
    // such as slot vectors, therefore stays for every later call.
    FrameHeader& at(double t)
    {
        header.mTime = t;
        return header;
    }

    testing_support::TempDir dir;
    int n = 0;
    Globals globals{0, nullptr};
    // Built with true, unlike the header built with false in the refusal test, which fct_interpol
    // refuses for lacking the extended header.
    FrameHeader header{true, {}};
};

TEST_F(EnvManipParamsBaseTest, WarpingFileInterpolatesBetweenEntriesAndHoldsTheEnds)
{
    // K = 2, with entries at times 0 and 1 holding pairs (100, 150), (1000, 1000) and (100, 200),
    // (1000, 1000). At 0.5 the first target is 150 + 0.5 · 50 = 175.
    std::string const path = file("2\n0 100 150 1000 1000\n1 100 200 1000 1000\n");
    Warp w(&globals, 0);
    // The true argument allows the reader to rewind, which the backwards cases below rely on.
    ASSERT_TRUE(w.fct_init(path.c_str(), true));
    EXPECT_TRUE(w.inUse());
    struct Case {
        double t;
        std::vector<float> source, target;
    } const cases[] = {
        {0.5, {100, 1000}, {175, 1000}},
        {-1.0, {100, 1000}, {150, 1000}},
        {5.0, {100, 1000}, {200, 1000}},
        // Back in time: the reader rewinds and reads forward again.
        {0.25, {100, 1000}, {162.5f, 1000}},
        {0.75, {100, 1000}, {187.5f, 1000}},
    };
    for (auto const& c : cases) {
        // Each call returns 1 and records the requested time in mCurrent, even when that time lies
        // outside the file's range.
        EXPECT_EQ(w.fct_interpol(at(c.t)), 1);
        EXPECT_EQ(values(w.mCurrent.mSourceFreqs), c.source) << "t " << c.t;
        EXPECT_EQ(values(w.mCurrent.mTargetFreqs), c.target) << "t " << c.t;
        EXPECT_EQ(w.mCurrent.mTime, c.t);
    }
}

TEST_F(EnvManipParamsBaseTest, LayoutOfEntriesInTheFile)
{
    struct Case {
        char const* name;
        std::string text;
        double t;
        std::vector<float> source, target;
    } const cases[] = {
        // The first entry at 0.2 also holds before it.
        {"late first entry", "1\n0.2 10 20\n1 30 40\n", 0.1, {10}, {20}},
        // A continuation line repeats the time; comments and blank lines are skipped.
        {"split entry", "# warp\n2\n\n0 100 150\n0 1000 1100\n1 200 250 2000 2100\n", 0.5, {150, 1500}, {200, 1600}},
        // The first entry may follow K on its line.
        {"entry beside K", "1 0 10 20\n1 30 40\n", 0.5, {20}, {30}},
        // Values past an entry's 2K on its line are dropped, never stored.
        {"long line", "1\n0 10 20 99 98 97\n1 30 40\n", 0.5, {20}, {30}},
    };
    for (auto const& c : cases) {
        std::string const path = file(c.text);
        Warp w(&globals, 0);
        w.fct_init(path.c_str(), true);
        w.fct_interpol(at(c.t));
        // In the split-entry case the second pair comes from the continuation line. At 0.5,
        // sources 100 and 200 give 150, and 1000 and 2000 give 1500.
        EXPECT_EQ(values(w.mCurrent.mSourceFreqs), c.source) << c.name;
        EXPECT_EQ(values(w.mCurrent.mTargetFreqs), c.target) << c.name;
        // Rewinding to the first entry reads the same again.
        w.fct_interpol(at(3.0));
        w.fct_interpol(at(-3.0));
        w.fct_interpol(at(c.t));
        EXPECT_EQ(values(w.mCurrent.mSourceFreqs), c.source) << c.name << " after rewinding";
    }
}

TEST_F(EnvManipParamsBaseTest, ScalingTriplesAndRewindAfterTheEnd)
{
    // Triples are frequency, above-mean scale and below-mean scale. The first entry gives
    // frequencies 100 and 1000 with scales (1, 2) and (3, 4).
    std::string const path = file("2\n0 100 1 2 1000 3 4\n1 100 3 4 1000 5 6\n2 200 5 6 2000 7 8\n");
    Scale s(&globals, 1);
    s.fct_init(path.c_str(), true);
    // A time after the last entry holds that entry and sets mAtEnd; going back to 0 clears the
    // flag.
    s.fct_interpol(at(10.0));
    EXPECT_TRUE(s.mAtEnd);
    EXPECT_EQ(values(s.mCurrent.mFreqs), (std::vector<float>{200, 2000}));
    s.fct_interpol(at(0.0));
    EXPECT_FALSE(s.mAtEnd);
    EXPECT_EQ(values(s.mCurrent.mAboveMeanScale), (std::vector<float>{1, 3}));
    // At 1.5, halfway between the entries at 1 and 2, frequencies 100 and 200 give 150, and
    // above-mean scales 3 and 5 give 4.
    s.fct_interpol(at(1.5));
    EXPECT_EQ(values(s.mCurrent.mFreqs), (std::vector<float>{150, 1500}));
    EXPECT_EQ(values(s.mCurrent.mAboveMeanScale), (std::vector<float>{4, 6}));
    EXPECT_EQ(values(s.mCurrent.mBelowMeanScale), (std::vector<float>{5, 7}));
}

TEST_F(EnvManipParamsBaseTest, BadFilesAreRefused)
{
    // Expected texts come from the message catalogue; the out-of-range cases are matched on a
    // fixed phrase instead.
    std::string const incomplete = LookupMessage("envelope-warp:incomplete_entry");
    std::string const empty = LookupMessage("envelope-warp:paramfileempty");
    struct Case {
        char const* name;
        std::string text;
        std::string expected;
    } const cases[] = {
        {"empty", "", empty},
        {"only comments", "# nothing\n\n", empty},
        {"only K", "2\n", incomplete},
        {"ends inside an entry", "2\n0 100 150 1000 1000\n1 100 200\n", incomplete},
        {"negative K", "-1\n0\n", "out of range"},
        {"huge K", "65537\n0 1 2\n", "out of range"},
    };
    for (auto const& c : cases) {
        std::string const path = file(c.text);
        Warp w(&globals, 0);
        // fct_interpol is called inside the lambda too, so the expected error may come from either
        // call.
        auto const text = thrownText<qvx_2_99_94::ParameterFileError>([&] {
            w.fct_init(path.c_str(), true);
            w.fct_interpol(at(2.0));
        });
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.name << ": " << text;
    }
}

TEST_F(EnvManipParamsBaseTest, BackwardsWithoutPositionsIsRefused)
{
    std::string const path = file("1\n0 1 2\n1 3 4\n2 5 6\n");
    Warp w(&globals, 0);
    // false forbids rewinding: after reaching 1.5, a request for 0.5 throws instead of rereading
    // the file.
    w.fct_init(path.c_str(), false);
    w.fct_interpol(at(1.5));
    EXPECT_NE(thrownText<qvx_2_99_94::InternalError>([&] { w.fct_interpol(at(0.5)); }).find("cannot seek backwards"),
              std::string::npos);

    // A header built with false has no extended header, and fct_interpol refuses it.
    FrameHeader plain(false, {});
    plain.mTime = 0.5;
    EXPECT_NE(thrownText<qvx_2_99_94::QVXError>([&] { w.fct_interpol(plain); }).find("extended header"),
              std::string::npos);
    Warp unused(&globals, 0);
    // With no path, fct_init returns false and the object stays unused.
    EXPECT_FALSE(unused.fct_init(nullptr, true));
    EXPECT_FALSE(unused.inUse());
}

TEST_F(EnvManipParamsBaseTest, SlotSelectsOneVectorOfTheFrame)
{
    Warp w(&globals, 0);
    // "@2@" selects slot 2, and the globals' runtime parameter list grows to 3 entries with NaN at
    // index 2.
    ASSERT_TRUE(w.fct_init("@2@", true));
    EXPECT_EQ(w.mSlot, 2);
    ASSERT_EQ(globals.rtParams.size(), 3);
    EXPECT_TRUE(std::isnan(globals.rtParams[2]));
    EXPECT_NE(thrownText<qvx_2_99_94::InternalError>([&] { Warp(&globals, 0).fct_init("@", true); })
                  .find("parameter position missing"),
              std::string::npos);

    // Creates three extended-data vectors of 3, 5 and 4 values; only vector 2 gets values, 10, 20,
    // 30 and 40.
    auto& arrays = header.mExtData;
    arrays.init(0, 3);
    arrays.init(1, 5);
    arrays.init(2, 4);
    for (int i = 0; i < 4; ++i)
        arrays(2)[i] = 10.0f * (i + 1);
    header.mRtParams.resize(3);

    // Slot value 2.4 selects vector 2, whose four values are read as sources 10 and 20 followed by
    // targets 30 and 40.
    header.mRtParams[2] = 2.4;
    w.fct_interpol(at(0.3));
    EXPECT_EQ(values(w.mCurrent.mSourceFreqs), (std::vector<float>{10, 20}));
    EXPECT_EQ(values(w.mCurrent.mTargetFreqs), (std::vector<float>{30, 40}));
    EXPECT_EQ(w.mCurrent.mTime, 0.3);

    // Values that name no vector give an empty entry.
    for (double bad : {std::nan(""), -1.0, 3.0, 1e30}) {
        header.mRtParams[2] = bad;
        w.fct_interpol(at(0.4));
        EXPECT_EQ(w.mCurrent.mSourceFreqs.size(), 0) << bad;
    }
    // Vector 0 holds 3 values, an odd count, which a warp cannot split into pairs.
    header.mRtParams[2] = 0.0;
    EXPECT_NE(thrownText<qvx_2_99_94::InternalError>([&] { w.fct_interpol(at(0.5)); }).find("has to be even"),
              std::string::npos);

    Scale s(&globals, 0);
    s.fct_init("@2@", true);
    // For scaling the count must be a multiple of 3. Vector 1 holds 5 values and is refused, while
    // vector 0's 3 values form one triple.
    header.mRtParams[2] = 1.0;
    EXPECT_NE(thrownText<qvx_2_99_94::InternalError>([&] { s.fct_interpol(at(0.5)); }).find("multiple of 3"),
              std::string::npos);
    header.mRtParams[2] = 0.0;
    s.fct_interpol(at(0.6));
    EXPECT_EQ(s.mCurrent.mFreqs.size(), 1);
}

} // namespace
