#include "api/MultiAnalysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QvxTestSupport.h"
#include "api/RunInterface.h"
#include "grelm/QVXError.h"

namespace {

using namespace qvx_2_99_94;
using Texts = std::vector<std::string>;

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
    return {"qvx", "-nmt", "-numC", "1", "-M1024", "-Np1024", "-R44100", "-oversamp", "4.000000", "-Whanning", input};
}

TEST(MultiAnalysisTest, TransientsAloneAreOneRunOfTheirOwn)
{
    TransDetectParams transients;
    MultiAnalysisArgs const m = multiAnalysisArgs(common(), 4.0, nullptr, &transients, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(m.results, 1);
    Texts const texts = m.vectors[MultiAnalysisArgs::kTransients]->texts();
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
    EXPECT_EQ(m.vectors[MultiAnalysisArgs::kVuf]->texts()[10], "-memfullfft");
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
    EXPECT_EQ(initMultiAnalyses(common(), 4.0, &spectrum, nullptr, nullptr, nullptr, nullptr, 0), nullptr);
    char text[200];
    getErrorMessage(text, sizeof text);
    EXPECT_STREQ(text, "envelope type is not suitable for SpectrumParams");
    TransDetectParams transients;
    EXPECT_EQ(qvx_test::thrownText<QVXError>(
                  [&] { multiAnalysisArgs(common(), 4.0, nullptr, &transients, nullptr, nullptr, nullptr, 1); }),
              "initMultiAnalyses::fixed pool_allocator not available");
    AnaSyntCommonParams c = common();
    c.outputRate = 22050;
    MultiAnalysisArgs const m = multiAnalysisArgs(c, 4.0, nullptr, &transients, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(m.preStageHop, 128);
    EXPECT_EQ(m.window, 512);
    EXPECT_EQ(multiAnalysisArgs(c, 64.0, nullptr, &transients, nullptr, nullptr, nullptr, 0).preStageHop, 10);
}

TEST(MultiAnalysisTest, SourceFilterRescalingSlots)
{
    EnvelopeParams filter;
    Texts const without =
        sourceFilterArgs(1, 1024, 1024, 2048, 44100, 4.0, FILTER_COMPLEX, nullptr, filter).argv->texts();
    auto after = [](Texts const& t, char const* option) {
        for (std::size_t i = 0; i + 1 < t.size(); ++i)
            if (t[i] == option)
                return t[i + 1];
        return std::string("(absent)");
    };
    EXPECT_EQ(after(without, "-envscal"), "::@1@,@2@");
    EXPECT_EQ(after(without, "-envf0max"), "::@0@");
    EXPECT_EQ(after(without, "-envscal-pw"), "(absent)");
    SourceRescalingParams source;
    Texts const with = sourceFilterArgs(1, 1024, 1024, 2048, 44100, 4.0, FILTER_AMPLITUDE, &source, filter).argv->texts();
    EXPECT_EQ(after(with, "-envscal"), "@4@,@5@::@2@,@3@");
    EXPECT_EQ(after(with, "-envf0max"), "@0@::@1@");
    EXPECT_EQ(after(with, "-Afft"), "1t,0.000000");
    EXPECT_EQ(after(with, "-lpcorder"), "(absent)");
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
    EXPECT_NO_THROW(h = qvx_init_source_filter(1, 1024, 1024, 1024, 44100, 4.0, 2, nullptr, filter, nullptr, 64, 2));
    qvx_deinit(h);
}

} // namespace
