/*
 * Tests the F0 estimator's configuration and estimation. The setters store parameters, and
 * completeInitialisations derives the sizes and limits that the assertions read. A histogram whose
 * size would pass int is refused as a ParameterError, either in adjustArrays or already in
 * completeInitialisations. Each route must recover the fundamental of a synthetic harmonic
 * spectrum, silence must give the default F0, and a repeated call must allocate nothing. The
 * estimators come from f0_test::estimator, which runs initConfig, the setters,
 * completeInitialisations and adjustArrays in that order.
 */
#include "envelope/F0.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "AllocationCounter.h"
#include "F0TestSpectra.h"
#include "QvxTestSupport.h"
#include "ThrownMessage.h"
#include "grelm/QVXError.h"

namespace {

using VelmoraF0::F0;
using VelmoraF0::ResultRow;
using namespace f0_test;

// A configuration with the defaults, as initConfig makes it.
struct Fresh : F0 {
    // Starts every test object from the defaults, so each setter call below changes only what it
    // names.
    Fresh() { initConfig(); }
};

TEST(F0, DerivedSizesAndSetters)
{
    Fresh a;
    a.setSRateParam(10240);
    a.setFFTSizeParam(0, 513);
    a.completeInitialisations();
    EXPECT_FLOAT_EQ(a.config().pas_freq, 10.0f);  // 10240 / ((513 / 2) * 4)
    EXPECT_EQ(a.config().k_min, 1);               // a quarter of the 50 Hz minimum, in 10 Hz bins
    EXPECT_EQ(a.config().nb_max_pics, 256);

    Fresh b;
    b.setFreqParams(0, 60, 300, -1);
    // A maximum of 0 reads back as 0 until completeInitialisations gives it its derived value,
    // 8000 here.
    EXPECT_EQ(b.getF0AnaMax(), 0.0);
    b.completeInitialisations();
    EXPECT_EQ(b.getF0AnaMax(), 8000.0);
    EXPECT_EQ(b.config().nb_max_histo, 267);  // 8000 * 2 / 60, rounded

    Fresh c;
    c.setScoreParams(0.3, 0.1, 40, 7, 0.5);
    // A count of 7 reads back as 3 and a count of 0 as 1, so for these inputs the best-score count
    // is held between 1 and 3.
    EXPECT_EQ(c.getBestScoreCount(), 3);
    c.setScoreParams(0.3, 0.1, 40, 0, 0.5);
    EXPECT_EQ(c.getBestScoreCount(), 1);
    c.setAmpThreshParam(50);
    // Compared within 1e-4 rather than exactly, since the threshold read back need not equal the
    // value set bit for bit.
    EXPECT_NEAR(c.getAmpThreshParam(), 50.0, 1e-4);
    EXPECT_FALSE(c.getIsDIP());
    c.setDIPParams(0, 2, 1, 1, 0.5, 229, 2);
    EXPECT_TRUE(c.getIsDIP());
    // The first two arguments give the iprimes and freq_diff_stat weights, 0 and 2 here; the next
    // call sets both to 0 and must throw.
    EXPECT_EQ(c.getIPrimesWeight(), 0.0);
    EXPECT_EQ(c.getDiffStatWeight(), 2.0);
    EXPECT_EQ(testing_support::thrownMessage([&] { c.setDIPParams(0, 0, 1, 1, 0.5, 229, 1); }),
              "F0::setDIPr at least one of the weights for iprimes and freq_diff_stat has to be > 0");
}

TEST(F0, AHistogramTooLargeForMemoryIsAParameterError)
{
    // 22050 Hz * 200 / 1 Hz rows of 512 cells is past int; no allocation is tried.
    Fresh f0;
    f0.setSRateParam(44100);
    f0.setFFTSizeParam(2048, 1025);
    f0.setFreqParams(22050, 1, 400, -1);
    f0.setSubDivParam(200);
    f0.completeInitialisations();
    // completeInitialisations succeeds, and the size check falls to adjustArrays, whose message
    // must name both the "sub" and "fm" options.
    std::string const text = qvx_test::thrownText<qvx_2_99_94::ParameterError>([&] { f0.adjustArrays(); });
    EXPECT_NE(text.find("\"sub\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"fm\""), std::string::npos) << text;

    // A row count past int is refused where it is computed.
    Fresh g;
    // A minimum of 1e-6 Hz makes the row count itself pass int, so the error comes from
    // completeInitialisations.
    g.setFreqParams(22050, 1e-6, 400, -1);
    g.setSubDivParam(200);
    EXPECT_NE(qvx_test::thrownText<qvx_2_99_94::ParameterError>([&] { g.completeInitialisations(); }).find("\"sub\""),
              std::string::npos);
}

TEST(F0, EachRouteFindsTheFundamentalOfAHarmonicSpectrum)
{
    struct Case {
        Route route;
        char const* name;
        double f0;
    } const cases[] = {
        {Route::histogram, "histogram", 220.0}, {Route::score, "score", 220.0}, {Route::dip, "dip", 220.0},
        {Route::histogram, "histogram", 163.0}, {Route::score, "score", 331.0}, {Route::dip, "dip", 287.0},
    };
    for (auto const& c : cases) {
        auto f0 = estimator(c.route);
        auto X = harmonicSpectrum(c.f0, 20);
        // Three result rows in each of the two outputs, the most any route fills here.
        ResultRow res[3], res2[3];
        f0->f0_sur_un_spectre(0.0, X.data(), res, res2);
        int row = 0;
        float score = 0.0f;
        // The histogram route's best row is chosen among all three rows, the other routes' only
        // from row 0; the estimate must lie within 0.5 % of the true F0.
        VelmoraF0::F0Config::max_result(res, c.route == Route::histogram ? 3 : 1, row, score);
        EXPECT_NEAR(res[row][0].f0, c.f0, 0.005 * c.f0) << c.name << " " << c.f0;
        EXPECT_GT(res[row][0].score, 0.0f) << c.name;
    }
}

TEST(F0, SilenceGivesTheDefaultF0InEveryRow)
{
    for (Route route : {Route::histogram, Route::score, Route::dip, Route::viterbi}) {
        auto f0 = estimator(route);
        // A default of 17 cannot come out of the analysis of silence by chance, so it shows the
        // default was used.
        f0->config().f0_defaut = 17.0f;
        std::vector<VelmoraF0::struct_fft> X(kBins, VelmoraF0::struct_fft{0.0f, 0.0f});
        ResultRow res[3], res2[3];
        f0->f0_sur_un_spectre(0.0, X.data(), res, res2);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(res[r][0].f0, 17.0f);
            EXPECT_EQ(res[r][0].score, 0.0f);
            // Only the first candidate of each row is set; the second stays at 0.
            EXPECT_EQ(res[r][1].f0, 0.0f);
        }
    }
}

TEST(F0, SteadyStateAllocatesNothing)
{
    for (Route route : {Route::histogram, Route::score, Route::dip, Route::viterbi}) {
        auto f0 = estimator(route, 150.0f, 400.0f, 3);
        auto const spectrum = harmonicSpectrum(220.0, 20);
        ResultRow res[3], res2[3];
        auto X = spectrum;
        // The first call sizes the working arrays; X is restored from the copy so the measured
        // call sees the same spectrum.
        f0->f0_sur_un_spectre(0.0, X.data(), res, res2);
        X = spectrum;
        testing_support::AllocationCounter counter;
        f0->f0_sur_un_spectre(0.0, X.data(), res, res2);
        EXPECT_EQ(counter.count(), 0) << static_cast<int>(route);
    }
}

} // namespace
