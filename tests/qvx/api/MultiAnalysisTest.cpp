/*
 * Checks how multi-analysis runs are put together and what they give. It covers the argument
 * vectors that multiAnalysisArgs and sourceFilterArgs build for each result, with slot
 * placeholders numbered apart, and the refusals of initMultiAnalyses and the plain entries. It
 * also covers handles that read a synthetic tone, burst or sawtooth and give F0, voiced/unvoiced
 * and transient records. common() holds the shared parameters, prefix() the leading texts each
 * vector is expected to start with, and analyse() feeds samples and finishes the run before
 * records are read.
 */
#include "api/MultiAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "QvxTestSupport.h"
#include "api/HandleFunctions.h"
#include "api/RunInterface.h"
#include "framework/P_handle.h"
#include "grelm/QVXError.h"

namespace {

using namespace qvx_2_99_94;
using Texts = std::vector<std::string>;

// Shared settings are a 1024-sample window and FFT at 44100 Hz on one channel; tests that need
// other sizes or rates copy and adjust them.
AnaSyntCommonParams common()
{
    AnaSyntCommonParams c;
    c.windowSize = 1024;
    c.fftSize = 1024;
    c.inputRate = 44100;
    c.icps.channels = 1;
    return c;
}

Texts prefix(char const* input)
{
    // The eleven leading texts for common() with oversampling 4 and the hanning window, ending
    // with the given input option at index 10.
    return {"qvx", "-nmt", "-numC", "1", "-M1024", "-N1024", "-R44100", "-oversamp", "4.000000", "-Whanning", input};
}

TEST(MultiAnalysisTest, TransientsAloneAreOneRunOfTheirOwn)
{
    TransDetectParams transients;
    MultiAnalysisArgs const m = multiAnalysisArgs(common(), 4.0, nullptr, &transients, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(m.results, 1);
    Texts const texts = m.vectors[MultiAnalysisArgs::kTransients]->texts();
    // The eleven prefix texts plus the three transient options make up the 14 compared.
    Texts const start(texts.begin(), texts.begin() + 14);
    Texts expected = prefix("-Imem");
    expected.insert(expected.end(), {"-A", "-OT", "-td_nosync"});
    EXPECT_EQ(start, expected);
    EXPECT_EQ(texts.back(), "--");
}

TEST(MultiAnalysisTest, SeveralResultsReadFramesFromMemoryAndNumberTheirSlotsApart)
{
    VufParams vuf;
    MA_EnvelopeParams envelope;
    envelope.envscal = true;
    SpectrumParams spectrum;
    spectrum.envelope = &envelope;
    MultiAnalysisArgs const m = multiAnalysisArgs(common(), 4.0, &spectrum, nullptr, nullptr, &vuf, &envelope, 0);
    EXPECT_EQ(m.results, 3);
    // Index 10 is the prefix's input option, so the voiced/unvoiced run reads full FFT frames from
    // memory instead of -Imem.
    EXPECT_EQ(m.vectors[MultiAnalysisArgs::kVuf]->texts()[10], "-memfullfft");
    // Each result's placeholders get their own range. Spectral ones start at 0 with envelope warp
    // at 3, the voiced/unvoiced noise error is at 4, and the envelope run starts at 5, nine in
    // all.
    EXPECT_EQ(m.spectralSlots.f0Max, 0);
    EXPECT_EQ(m.spectralSlots.envWarp, 3);
    EXPECT_EQ(m.vufNoiseErrorSlot, 4);
    EXPECT_EQ(m.envelopeSlots.f0Max, 5);
    EXPECT_EQ(m.slotsUsed, 9);
    Texts const spectral = m.vectors[MultiAnalysisArgs::kSpectral]->texts();
    EXPECT_EQ(spectral[11], "-Afft");
    EXPECT_EQ(spectral[12], "1t,2.000000");
    EXPECT_EQ(spectral.back(), "--data_frame");
    EXPECT_EQ(m.vectors[MultiAnalysisArgs::kEnvelope]->texts()[11], "-Atenv");
}

TEST(MultiAnalysisTest, RefusalsAndTheResamplingStage)
{
    MA_EnvelopeParams envelope;
    envelope.type = 1;
    SpectrumParams spectrum;
    spectrum.envelope = &envelope;
    // initMultiAnalyses returns null and stores the refusal as text, whereas multiAnalysisArgs
    // below throws.
    EXPECT_EQ(initMultiAnalyses(common(), 4.0, &spectrum, nullptr, nullptr, nullptr, nullptr, 0), nullptr);
    char text[200];
    getErrorMessage(text, sizeof text);
    EXPECT_STREQ(text, "envelope type is not suitable for SpectrumParams");
    TransDetectParams transients;
    // With 1 as the last argument the vector is refused with the pool allocator message; every
    // other call here passes 0.
    EXPECT_EQ(qvx_test::thrownText<QVXError>(
                  [&] { multiAnalysisArgs(common(), 4.0, nullptr, &transients, nullptr, nullptr, nullptr, 1); }),
              "initMultiAnalyses::fixed pool_allocator not available");
    AnaSyntCommonParams c = common();
    c.outputRate = 22050;
    MultiAnalysisArgs const m = multiAnalysisArgs(c, 4.0, nullptr, &transients, nullptr, nullptr, nullptr, 0);
    // At an output rate of 22050 Hz the 1024 window at 44100 Hz becomes 512, and with oversampling
    // 4 the hop is a quarter of it, 128. At oversampling 64 the test expects a hop of 10.
    EXPECT_EQ(m.preStageHop, 128);
    EXPECT_EQ(m.window, 512);
    EXPECT_EQ(multiAnalysisArgs(c, 64.0, nullptr, &transients, nullptr, nullptr, nullptr, 0).preStageHop, 10);
}

TEST(MultiAnalysisTest, SourceFilterRescalingSlots)
{
    EnvelopeParams filter;
    Texts const without =
        sourceFilterArgs(1, 1024, 1024, 2048, 44100, 4.0, FILTER_COMPLEX, nullptr, filter).argv->texts();
    // Gives the text that follows the option, or (absent), so that a missing option and an option
    // without a value can be told apart.
    auto after = [](Texts const& t, char const* option) {
        for (std::size_t i = 0; i + 1 < t.size(); ++i)
            if (t[i] == option)
                return t[i + 1];
        return std::string("(absent)");
    };
    // Without source rescaling the part before :: is empty, and the filter's placeholders are 0
    // for the F0 maximum and 1 and 2 for rescaling.
    EXPECT_EQ(after(without, "-envscal"), "::@1@,@2@");
    EXPECT_EQ(after(without, "-envf0max"), "::@0@");
    EXPECT_EQ(after(without, "-envscal-pw"), "(absent)");
    SourceRescalingParams source;
    Texts const with = sourceFilterArgs(1, 1024, 1024, 2048, 44100, 4.0, FILTER_AMPLITUDE, &source, filter).argv->texts();
    // With source rescaling, the source's placeholders come first in each pair: F0 maximum 0 for
    // the source and 1 for the filter, rescaling 4,5 for the source and 2,3 for the filter.
    EXPECT_EQ(after(with, "-envscal"), "@4@,@5@::@2@,@3@");
    EXPECT_EQ(after(with, "-envf0max"), "@0@::@1@");
    EXPECT_EQ(after(with, "-Afft"), "1t,0.000000");
    EXPECT_EQ(after(with, "-lpcorder"), "(absent)");
    // -Gamul is followed straight by the next option, so here it takes no value.
    EXPECT_EQ(after(with, "-Gamul"), "-envscal");
}

} // namespace

#include "api/PlainEntries.h"

namespace {

// Whatever the source-filter run's stages make of it, the plain entry gives a handle or null, never an exception.
TEST(MultiAnalysisTest, ThePlainSourceFilterEntryLetsNothingOut)
{
    qvx_2_99_94::EnvelopeParams filter;
    QVX_handleS* h = nullptr;
    // Assigning inside EXPECT_NO_THROW keeps whatever handle came back so that it can be released;
    // h may be null.
    EXPECT_NO_THROW(h = qvx_init_source_filter(1, 1024, 1024, 1024, 44100, 4.0, 2, nullptr, filter, nullptr, 64, 2));
    qvx_deinit(h);
}

// The FFT size handed in is the size both inputs analyse with, not an oversampling exponent.
TEST(MultiAnalysisTest, TheFftSizeHandedInIsTheSizeOfBothAnalyses)
{
    qvx_2_99_94::EnvelopeParams filter;
    QVX_handleS* h = qvx_init_source_filter(1, 1024, 1024, 4096, 44100, 4.0, 2, nullptr, filter, nullptr, 64, 0);
    ASSERT_NE(h, nullptr);
    // Inputs 0 and 1 both report the 4096 passed in, not a size derived from the 1024 window.
    EXPECT_EQ(qvx_getFFTSize(h, 0), 4096);
    EXPECT_EQ(qvx_getFFTSize(h, 1), 4096);
    qvx_deinit(h);
}

} // namespace


namespace {

constexpr double kRate = 44100.0;

// Feeds x in blocks of 256 frames and drains the handle.
void analyse(QVXConfigInfo& h, std::vector<float> const& x)
{
    // Only whole 256-sample blocks are fed. An ASSERT here ends only this helper, not the calling
    // test.
    for (std::size_t i = 0; i + 256 <= x.size(); i += 256)
        ASSERT_GE(process(h.handle(), x.data() + i, 256), 0);
    finish(h.handle(), 0);
}

// Two results: a main run analyses the input once and hands its frames to a
// voiced/unvoiced and a fundamental-frequency run, whose records come out
// each in its own count.
TEST(MultiAnalysisTest, AHandleOfTwoResultsGivesTheRecordsOfEach)
{
    static bool const once = (qvx_test::loadBuiltCatalogue(), true);
    (void)once;
    AnaSyntCommonParams c = common();
    c.windowSize = c.fftSize = 2048;
    VufParams vuf;
    F0Params f0;
    // The F0 range of 150 to 400 Hz brackets the 220 Hz tone.
    f0.fm = 150;
    f0.fM = 400;
    f0.sn = -1;
    f0.mode = 1;
    std::unique_ptr<QVXConfigInfo> h(initMultiAnalyses(c, 4.0, nullptr, nullptr, &f0, &vuf, nullptr, 0));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kind, QVXConfigInfo::kPostProcessed);
    EXPECT_EQ(h->postProcessors.size(), 2u);
    std::vector<float> x(static_cast<std::size_t>(2 * kRate));
    // Five harmonics of 220 Hz with amplitude 0.2/k put the highest partial at 1100 Hz.
    for (std::size_t i = 0; i < x.size(); ++i)
        for (int k = 1; k <= 5; ++k)
            x[i] += static_cast<float>(0.2 / k * std::sin(2 * M_PI * 220 * k * static_cast<double>(i) / kRate));
    analyse(*h, x);
    BufferSizes sizes;
    getOBufSizes(h->handle(), sizes);
    EXPECT_GT(sizes.f0Items, 100);
    // Both results count the same number of records, and no other kind of output is held.
    EXPECT_EQ(sizes.vufItems, sizes.f0Items);
    EXPECT_EQ(sizes.transientItems + sizes.spectralFrames + sizes.envelopeFrames + sizes.soundFrames, 0);
    std::vector<F0Info> f0s(static_cast<std::size_t>(sizes.f0Items));
    ASSERT_EQ(getOutput(h->handle(), f0s.data(), sizes.f0Items), sizes.f0Items);
    std::vector<VufInfo> vufs(static_cast<std::size_t>(sizes.vufItems));
    ASSERT_EQ(getOutput(h->handle(), vufs.data(), sizes.vufItems), sizes.vufItems);
    // Away from the ends: the tone's pitch, and a cut-off above its last partial.
    for (int i = 10; i + 10 < sizes.f0Items; ++i) {
        // Ten records at each end are skipped. Elsewhere the cut-off must be at least 1100 Hz, the
        // fifth partial, and each voiced/unvoiced record shares the time of its F0 record.
        EXPECT_NEAR(f0s[i].values[0], 220.0, 2.2) << "record " << i;
        EXPECT_GE(vufs[i].vuFrequency, 1100.0f) << "record " << i;
        EXPECT_DOUBLE_EQ(vufs[i].time, f0s[i].time);
    }
    // Reading both record sets empties the buffers, so a second query gives zero.
    getOBufSizes(h->handle(), sizes);
    EXPECT_EQ(sizes.f0Items + sizes.vufItems, 0);
}

// A handle of transients alone: silence with a 5 ms noise burst at 0.5 s
// gives one record, starting within a window of the burst.
TEST(MultiAnalysisTest, ATransientHandleGivesTheRecordOfABurst)
{
    static bool const once = (qvx_test::loadBuiltCatalogue(), true);
    (void)once;
    TransDetectParams transients;
    std::unique_ptr<QVXConfigInfo> h(initMultiAnalyses(common(), 4.0, nullptr, &transients, nullptr, nullptr, nullptr, 0));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kind, QVXConfigInfo::kTransients);
    std::vector<float> x(static_cast<std::size_t>(kRate));
    // A linear congruential step; its top 24 of 32 bits, scaled by 2^24, give noise in [-0.5,
    // 0.5).
    unsigned state = 1;
    // The 220 samples starting at 22050 span 5 ms from 0.5 s.
    for (std::size_t i = 22050; i < 22050 + 220; ++i) {
        state = state * 1664525u + 1013904223u;
        x[i] = static_cast<float>((state >> 8) / double(1 << 24) - 0.5);
    }
    analyse(*h, x);
    BufferSizes sizes;
    getOBufSizes(h->handle(), sizes);
    ASSERT_EQ(sizes.transientItems, 1);
    TransientInfo record;
    ASSERT_EQ(getOutput(h->handle(), &record, 1), 1);
    // The start may be off by up to one 1024-sample window.
    EXPECT_NEAR(record.start, 0.5, 1024 / kRate);
    EXPECT_GT(record.end, record.start);
}

// The filter's rescaling slots are read only by the filter's envelope
// processor: the run holds them all the same, so that its frames carry them
// (a handler reads its slot there) and the setter reaches them.
TEST(MultiAnalysisTest, TheSourceFilterRunHoldsEverySlotItsVectorNames)
{
    static bool const once = (qvx_test::loadBuiltCatalogue(), true);
    (void)once;
    EnvelopeParams filter;
    std::unique_ptr<QVXConfigInfo> h(
        init_source_filter(1, 1024, 1024, 1024, 44100, 4.0, FILTER_COMPLEX, nullptr, filter, nullptr, 64, false));
    ASSERT_NE(h, nullptr);
    // Three slots match the ::@0@ and ::@1@,@2@ placeholders of the vector without source
    // rescaling, and slot 2 starts at 1.0.
    ASSERT_EQ(getRtParamsSize(h->run), 3);
    EXPECT_EQ(h->run->rtParams[2], 1.0);
    set_filter_env_rescale(h->handle(), 0.5, 2.0);
    EXPECT_EQ(h->run->rtParams[1], 0.5);
    EXPECT_EQ(h->run->rtParams[2], 2.0);
}

} // namespace

namespace {

// F0 records of a 220 Hz sawtooth between half-second silences.
std::vector<F0Info> sawtoothF0(F0Params const& f0)
{
    static bool const once = (qvx_test::loadBuiltCatalogue(), true);
    (void)once;
    std::unique_ptr<QVXConfigInfo> h(initMultiAnalyses(common(), 4.0, nullptr, nullptr, &f0, nullptr, nullptr, 0));
    // The helper uses EXPECT rather than ASSERT because it returns a value; a null handle gives no
    // records.
    EXPECT_NE(h, nullptr);
    if (!h)
        return {};
    std::vector<float> x(static_cast<std::size_t>(2 * kRate));
    // Samples 22050 to 66150 carry a sawtooth of 220 Hz and amplitude 0.5, taken from the
    // fractional part of the phase; the rest stays silent.
    for (std::size_t i = static_cast<std::size_t>(0.5 * kRate); i < static_cast<std::size_t>(1.5 * kRate); ++i) {
        double const phase = 220.0 * static_cast<double>(i) / kRate;
        x[i] = static_cast<float>(0.5 * (2 * (phase - std::floor(phase)) - 1));
    }
    analyse(*h, x);
    BufferSizes sizes;
    getOBufSizes(h->handle(), sizes);
    std::vector<F0Info> records(static_cast<std::size_t>(sizes.f0Items));
    EXPECT_EQ(getOutput(h->handle(), records.data(), sizes.f0Items), sizes.f0Items);
    return records;
}

// A record with only its range set analyses as the option with only its
// range does; so does the scoring estimator of mode 0 at its own defaults.
TEST(MultiAnalysisTest, AnF0RecordWithOnlyItsRangeSetFindsThePitch)
{
    F0Params range;
    range.fm = 50;
    range.fM = 1000;
    // The copy differs only in mode, so both estimators get the same range.
    F0Params scoring = range;
    scoring.mode = 0;
    for (F0Params const& f0 : {range, scoring}) {
        SCOPED_TRACE(testing::Message() << "mode " << f0.mode);
        std::vector<F0Info> const records = sawtoothF0(f0);
        ASSERT_GT(records.size(), 100u);
        int voiced = 0;
        for (F0Info const& r : records) {
            // One window's span on each side of the tone's edges goes unchecked. Within the tone
            // the F0 must be 220 to within 1 Hz, and in the silences it must be exactly 0.
            if (r.time > 0.5 + 1024 / kRate && r.time < 1.5 - 1024 / kRate) {
                voiced += 1;
                EXPECT_NEAR(r.values[0], 220.0, 1.0) << "at " << r.time << " s";
            } else if (r.time < 0.5 - 1024 / kRate || r.time > 1.5 + 1024 / kRate) {
                EXPECT_EQ(r.values[0], 0.0f) << "at " << r.time << " s";
            }
        }
        EXPECT_GT(voiced, 100);
    }
}

TEST(MultiAnalysisTest, AnF0RecordWithoutTheSpectralMatchIsRefused)
{
    F0Params f0;
    f0.mode = 0;
    // Mode 0 with a spectral match weight M of 0 is refused, and the message prints M with six
    // decimals.
    f0.M = 0;
    static bool const once = (qvx_test::loadBuiltCatalogue(), true);
    (void)once;
    std::unique_ptr<QVXConfigInfo> h(initMultiAnalyses(common(), 4.0, nullptr, nullptr, &f0, nullptr, nullptr, 0));
    EXPECT_EQ(h, nullptr);
    char text[512] = {};
    getErrorMessage(text, sizeof text);
    EXPECT_NE(std::string(text).find("the spectral match weight of <M0.000000> is not above 0"), std::string::npos)
        << text;
}

} // namespace
