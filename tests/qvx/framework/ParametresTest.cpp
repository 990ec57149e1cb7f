/*
 * Checks the defaults of the global parameter block, of one analysis record and of one sound
 * output record, and how builder option strings are identified. Each test constructs one object
 * and compares its fields with fixed values, so any change to a default shows up here.
 */
#include "framework/Parametres.h"
#include "framework/ParametresAnalyseur.h"
#include "framework/ParametresOcanalSon.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ParametresTest, GlobalBlockDefaults)
{
    Parametres p;
    // Mix weights and their file names, five of each.
    float const mix[5] = {1, 0, 1, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.mixParam[i], mix[i]);
        EXPECT_EQ(p.mixParamFile[i], nullptr);
    }
    EXPECT_STREQ(p.outputFileName, "stdout");
    EXPECT_STREQ(p.mixerName, "cross");
    EXPECT_STREQ(p.ampModuleName, "gainfollow");
    EXPECT_EQ(p.mixerType, 0x300);
    EXPECT_FLOAT_EQ(p.crossPhaseSync, 0.3f);
    EXPECT_EQ(p.shapeOverlapMode, 2);
    EXPECT_EQ(p.resampleSourceRate, 70.0);
    EXPECT_EQ(p.threadLimit, 1);
    EXPECT_TRUE(p.rndVufKe);
    EXPECT_EQ(p.icpsChannels, nullptr);
    EXPECT_EQ(p.icpsChannelList.size(), 0);
    // Pitch and envelope modulation start from the same values: zero ranges and a 0.2 redraw
    // period.
    for (ModulationParams const* m : {&p.pitchModulation, &p.envelopeModulation}) {
        EXPECT_EQ(m->minFreq, 0.0);
        EXPECT_EQ(m->maxFreq, 0.0);
        EXPECT_EQ(m->minDepth, 0.0);
        EXPECT_EQ(m->maxDepth, 0.0);
        EXPECT_EQ(m->redrawPeriod, 0.2);
    }
}

TEST(ParametresTest, AnalysisRecordDefaults)
{
    ParametresAnalyseur a;
    EXPECT_EQ(a.kind, "fft");
    EXPECT_EQ(a.windowName, "hanning");
    EXPECT_EQ(a.frameCode, 0x100);
    EXPECT_EQ(a.envMode, 513);
    EXPECT_EQ(a.envKind, 0x104);
    EXPECT_EQ(a.tdAlgorithm, 5);
    EXPECT_FLOAT_EQ(a.tdThreshFactor, 1.4f);
    EXPECT_EQ(a.tdGaussThreshold, -1.0f);
    EXPECT_EQ(a.tdMaxKeepTime, -1.0);
    EXPECT_EQ(a.vuPeakSlopes, 200);
    EXPECT_EQ(a.vuRthFreqHigh, 12000.0f);
    EXPECT_EQ(a.envScaleDlParam, 700.0);
    EXPECT_EQ(a.vuRepSet.size(), 0);
}

TEST(ParametresTest, OutputRecordDefaults)
{
    ParametresOcanalSon o;
    EXPECT_STREQ(o.fileName, "stdout");
    EXPECT_EQ(o.outputFormatKind, 0);
    EXPECT_EQ(o.outputSampleSize, 2);
    EXPECT_EQ(o.outputSampleCode, 1);
    EXPECT_EQ(o.channelIndexKeep, -1);
    EXPECT_TRUE(o.info);
    EXPECT_FALSE(o.meta);
}

TEST(ParametresTest, BuilderOptionsAreKnownByAddressNotByText)
{
    char typed[] = "--data_frame";
    EXPECT_EQ(std::strcmp(typed, Parametres::mcDataFrameMemOutput), 0);
    // The copy matches by text but is a different pointer, so anything keyed on the address of
    // mcDataFrameMemOutput does not take the copy for the option.
    EXPECT_NE(static_cast<char const*>(typed), Parametres::mcDataFrameMemOutput);
    EXPECT_STREQ(ParametresAnalyseur::mcOutputEnv, "-output_env");
    EXPECT_STREQ(ParametresAnalyseur::mcOutputVuf, "-output_vuf");
}

} // namespace
