#include "envelope/F0Config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "F0TestSpectra.h"
#include "MessageCapture.h"

namespace {

using VelmoraF0::F0Config;
using VelmoraF0::ResultRow;
using VelmoraF0::struct_fft;
using namespace f0_test;

// A configuration at 44.1 kHz, N 2048, F0 from fmin to 400 Hz, sized.
struct Config : F0Config {
    explicit Config(float fmin = 150.0f)
    {
        freq_ech = kRate;
        fftsize = kFft;
        nb_pts_fft = kBins;
        f0_minimum = fmin;
        f0_maximum = 400.0f;
        freq_maximum = 3500.0f;
        subdivision = 4.0f;
        complete_initialisations();
        f0_alloc();
    }
};

std::vector<struct_fft> bins(std::vector<float> const& amps, int size)
{
    std::vector<struct_fft> X(static_cast<std::size_t>(size), struct_fft{1.0f, 0.0f});
    for (std::size_t i = 0; i < amps.size(); ++i)
        X[i].ampl = amps[i];
    return X;
}

TEST(F0Config, CubicFitOfFourSamples)
{
    struct Case {
        float y[4];
        float x, value, tolerance;
    } const cases[] = {
        {{1, 4, 4, 1}, 1.5f, 4.375f, 1e-5f},      // symmetric: the parabola's vertex
        {{0, 3, 4, 3}, 2.0f, 4.0f, 0.05f},        // a cubic's maximum near the third sample
        {{0, 1, 1.5f, 3}, 2.0f, 1.5f, 0.0f},      // rising throughout: the larger middle sample, the run goes on
        {{2, 2, 2, 2}, 1.0f, 2.0f, 0.0f},         // flat: no vertex
    };
    Config c;
    qvx_test::MessageCapture capture;
    for (auto const& k : cases) {
        c.lagrange(k.y[0], k.y[1], k.y[2], k.y[3]);
        EXPECT_NEAR(c.extremum[0], k.x, k.tolerance) << k.y[0] << k.y[1] << k.y[2] << k.y[3];
        EXPECT_NEAR(c.extremum[2], k.value, k.tolerance) << k.y[0] << k.y[1] << k.y[2] << k.y[3];
    }
}

TEST(F0Config, PeakPickingAtTheEdgesOfTheAnalysedRange)
{
    // With a 50 Hz minimum the analysed range starts at bin 0: a peak at bin 1
    // is fitted on the right window (there is no bin -1).
    Config c(50.0f);
    ASSERT_EQ(c.k_min, 0);
    auto X = bins({50, 100, 40, 20, 10}, kBins);
    ASSERT_EQ(c.trouver_les_pics(X.data()), 1);
    EXPECT_GT(c.pics[1].freq, 0.5f * c.pas_freq);
    EXPECT_LT(c.pics[1].freq, 1.5f * c.pas_freq);
    EXPECT_EQ(c.pics[0].ampl_lin, 1.0f);  // the sentinel

    // A flat top spans two bins; a plain peak is fitted where it lies.
    auto Y = bins({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 9, 9, 5, 1, 1, 1, 1, 30, 60, 30, 1}, kBins);
    ASSERT_EQ(c.trouver_les_pics(Y.data()), 2);
    EXPECT_NEAR(c.pics[1].freq / c.pas_freq, 14.5f, 0.05f);
    EXPECT_NEAR(c.pics[2].freq / c.pas_freq, 22.0f, 0.25f);

    // The parabolic picker's first bin, two below the top of a small
    // spectrum: a plateau there would need the bin past the end; no peak.
    Config d(50.0f);
    d.nb_pts_fft = 8;
    d.k_min = 4;
    d.k_max = 100;
    auto Z = bins({1, 1, 1, 1, 1, 1, 5, 5}, 8);
    EXPECT_EQ(d.findPics2(Z.data()), 0);
    auto W = bins({1, 1, 1, 1, 1, 1, 5, 1}, 8);
    ASSERT_EQ(d.findPics2(W.data()), 1);
    EXPECT_EQ(d.pics[1].freq / d.pas_freq, 6.0f);
}

TEST(F0Config, ASinglePeakHasItsSalience)
{
    Config c(50.0f);
    auto X = bins({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 9, 3, 1}, kBins);
    ASSERT_EQ(c.findPics2(X.data()), 1);
    c.pics[1].salience = -7.0f;
    c.get_peak_salience(X.data(), 1);
    EXPECT_FLOAT_EQ(c.pics[1].salience, 15.0f);  // the peak bin and both flanks down to the floor
}

TEST(F0Config, ResultsAreRankedByScore)
{
    struct Case {
        std::vector<float> scores;  // inserted in this order
        std::vector<float> expected;  // f0 of slots 0..4 (f0 = the insertion number)
    } const cases[] = {
        {{0.5f, 0.7f, 0.6f}, {2, 3, 1, 0, 0}},
        {{0.5f, 0.5f}, {2, 1, 0, 0, 0}},  // an equal score goes before
        {{0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f}, {1, 2, 3, 4, 5}},  // nothing qualifies: unchanged
        {{0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.6f}, {6, 1, 2, 3, 4}},  // the fifth is lost
    };
    for (auto const& c : cases) {
        ResultRow row{};
        for (std::size_t i = 0; i < c.scores.size(); ++i)
            F0Config::classe_resultat(row, {static_cast<float>(i + 1), c.scores[i], 0, 0});
        for (int s = 0; s < 5; ++s)
            EXPECT_EQ(row[s].f0, c.expected[static_cast<std::size_t>(s)]) << c.scores.size() << " slot " << s;
    }
}

TEST(F0Config, HistogramMaximaAndTheNearestToAMultiple)
{
    Config c;
    struct Case {
        std::vector<float> sums;
        std::vector<int> rows;
    } const cases[] = {
        {{1, 3, 2, 2, 5, 4}, {1, 4}},
        {{3, 1, 2, 2, 1, 4}, {0, 2, 3, 5}},  // first and last rows; a plateau counts at both ends
        {{1, 2}, {}},                      // fewer than three rows
    };
    for (auto const& k : cases) {
        c.nb_max_histo = static_cast<int>(k.sums.size());
        c.somme_histo = k.sums;
        ASSERT_EQ(c.trouver_les_pics_histo(), static_cast<int>(k.rows.size()));
        for (std::size_t i = 0; i < k.rows.size(); ++i)
            EXPECT_EQ(c.pics_histo[i].k, k.rows[i]);
    }

    // Peaks at rows 2, 6 and 10 with sums 5, 5, 3.
    c.nb_max_histo = 12;
    c.somme_histo.assign(12, 0.0f);
    c.somme_histo[2] = c.somme_histo[6] = 5.0f;
    c.somme_histo[10] = 3.0f;
    c.nb_pics_histo = 3;
    c.pics_histo[0] = {2, 0};
    c.pics_histo[1] = {6, 0};
    c.pics_histo[2] = {10, 0};
    EXPECT_EQ(c.chercher_pic(5), 1);
    EXPECT_EQ(c.chercher_pic(4), 1);  // equally near 2 and 6: the earlier is not weaker, so the later
    EXPECT_EQ(c.chercher_pic(8), 2);  // equally near 6 and 10: the earlier is stronger, so still the later
    EXPECT_EQ(c.chercher_pic(11), 2);  // past the last peak: the last one
}

TEST(F0Config, IrregularityAndHarmonicShare)
{
    Config c;
    // Harmonics of 100 Hz at 10, 2 and 10 dB.
    c.pics[1] = {100, 10, 3.16f, 0};
    c.pics[2] = {200, 2, 1.26f, 0};
    c.pics[3] = {300, 10, 3.16f, 0};
    int const H[] = {0, 1, 2, 3};
    // Below the line from 0 Hz to the third: 4.67 dB; then below the line of the two outer ones: 3.33 dB.
    EXPECT_NEAR(c.irregularite(100.0f, H, 3), 1.0f + 2.0f * 8.0f / 22.0f, 1e-4f);
    EXPECT_NEAR(c.pourcent_harmoniques(H, 3), 2.0f / 3.0f, 1e-6f);
    EXPECT_EQ(c.irregularite(100.0f, H, 1), 1.0f);
    int const missing[] = {0, 1, 0, 3};
    EXPECT_NEAR(c.pourcent_harmoniques(missing, 3), 2.0f / 3.0f, 1e-6f);
}

TEST(F0Config, AConsumedHistogramPeakIsNotReportedAgain)
{
    // One sinusoid at 220 Hz: a single histogram maximum fills row 0 only.
    Config c;
    auto X = harmonicSpectrum(220.0, 1);
    ResultRow res[3], res2[3];
    c.f0_sur_un_spectre(0.0, X.data(), res, res2);
    EXPECT_NEAR(res[0][0].f0, 220.0f, 0.02f * 220.0f);
    EXPECT_EQ(res[1][0].f0, 0.0f);
    EXPECT_EQ(res[2][0].f0, 0.0f);
    // The histogram is clear for the next call.
    for (int v : c.histo)
        ASSERT_EQ(v, 0);
}

TEST(F0Config, CandidateRouteCases)
{
    // Score mode: three candidates in increasing score order (the score field decreasing).
    {
        auto f0 = estimator(Route::score, 150.0f, 400.0f, 3);
        auto X = harmonicSpectrum(220.0, 20);
        ResultRow res[3], res2[3];
        f0->f0_sur_un_spectre(0.0, X.data(), res, res2);
        EXPECT_GE(res[0][0].score, res[1][0].score);
        EXPECT_GE(res[1][0].score, res[2][0].score);
        EXPECT_GT(res[2][0].f0, 0.0f);
    }
    // No peak at or above half the candidate: the sum of the weights.
    {
        Config c;
        c.spec_match_weight = 0.26f;
        c.env_dif_weight = 0.14f;
        F0Config::LocPics peaks[] = {{100, 1}, {120, 1}};
        F0Config::LocPics* start = peaks;
        EXPECT_FLOAT_EQ(VelmoraF0::eval_f0_cand(c, 300.0f, &start, peaks + 2, 2, 0.5f, 0.7f, 1, 1), 1.0f);
        EXPECT_EQ(start, peaks + 2);
    }
    // Difference statistics with one peak 40 dB above the rest: no search, that peak refined.
    {
        auto f0 = estimator(Route::dip, 150.0f, 400.0f, 1);
        f0->setDIPParams(0, 1, 1, 1, 0.5, 229, 1);
        f0->setUsePeakSalience(false);
        auto X = harmonicSpectrum(250.0, 1);
        for (std::size_t k = 40; k < 60; ++k)  // a weak second partial near 1 kHz
            X[k].ampl += k == 46 ? 0.002f : 0.0f;
        ResultRow res[3], res2[3];
        f0->f0_sur_un_spectre(0.0, X.data(), res, res2);
        EXPECT_NEAR(res[0][0].f0, 250.0f, 0.01f * 250.0f);
        EXPECT_EQ(res[0][0].score, 1.0f);
    }
}

TEST(F0Config, ViterbiMatchHoldsEveryNodeOfADenseList)
{
    // Layers 2.5 harmonics wide over a peak every 10 Hz: each peak lies in five layers.
    Config c;
    c.use_viterbi = 1;
    c.max_abs_freq_dif = 2.5f;
    std::vector<F0Config::LocPics> peaks;
    for (int i = 1; i <= 200; ++i)
        peaks.push_back({10.0f * static_cast<float>(i), 1.0f});
    F0Config::LocPics* start = peaks.data();
    float const s = VelmoraF0::eval_f0_viterbi_match(c, 50.0f, &start, peaks.data() + peaks.size(), 1.0f / 200);
    EXPECT_LE(s, 1.0f);
    EXPECT_GT(c.nodes.size(), 2.5 * 200);
    for (auto const& n : c.nodes)
        ASSERT_LT(n.prev, static_cast<int>(c.nodes.size()));
}

} // namespace
