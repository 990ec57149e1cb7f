/*
 * Checks how the parser handles synthesis options such as -icps, -shape, -synsub, -keepUV and the
 * phase sync factors, reading the stored values from Globals after each accepted parse. Refused
 * cases pair arguments with an outcome kind and message text. Two further tests check that -keepUV
 * keeps the letters it set before a refusal, and that -filterFreqLimFac writes nothing to standard
 * error.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LeccmdRun.h"

namespace {

using namespace qvx_test;

// Copies the channel list into a std::vector, reading it only through data() and size(), so the
// whole list can be compared in one expectation.
std::vector<int> icpsList(Globals& g)
{
    auto& list = g.parametres.icpsChannelList;
    return std::vector<int>(list.data(), list.data() + list.size());
}

TEST(OptionsSynthesis, Accepted)
{
    runAccepted({
        {{"-icps", "1500,1,2"},
         [](Globals& g) {
             EXPECT_EQ(g.parametres.icpsMaxFreq, 1500);
             // For "1500,1,2" the first value is the maximum frequency, and channels 1 and 2 are
             // stored 0-based as 0 and 1.
             EXPECT_EQ(icpsList(g), (std::vector<int>{0, 1}));
             EXPECT_EQ(g.parametres.icpsChannelCount, 2);
         }},
        {{"-icps", "800,1,3", "-icps", "900,2"},
         [](Globals& g) {
             // Each "-icps" makes only its own entries 0-based.
             EXPECT_EQ(icpsList(g), (std::vector<int>{0, 2, 1}));
             // The pointer field must still refer to the list's own storage after a second -icps
             // has appended to it.
             EXPECT_EQ(g.parametres.icpsChannels, g.parametres.icpsChannelList.data());
         }},
        {{"-icps", "-Z"},
         [](Globals& g) {
             // An option is not taken as the value: the maximum frequency keeps 1200 and -Z is
             // parsed as an option of its own.
             EXPECT_EQ(g.parametres.icpsMaxFreq, 1200);
             EXPECT_EQ(g.synthesis, 1);
         }},
        {{"-icps", ".5"},
         [](Globals& g) {
             // ".5" is not taken as a value either; the frequency stays 1200 and the argument
             // becomes the output file name.
             EXPECT_EQ(g.parametres.icpsMaxFreq, 1200);
             EXPECT_STREQ(g.parametres.outputFileName, ".5");
         }},
        {{"-shape", "1024", "-sh_ovmod", "0", "-sh_intth", "3", "-sh_ampsumth", "1", "-sh_rand", "r"},
         [](Globals& g) {
             // 1024 is a power of two and is stored as given; the oversampling field reads 6 after
             // these options.
             EXPECT_EQ(g.parametres.shapeInvariance, 1024);
             EXPECT_EQ(g.parametres.shapeOverlapMode, 0);
             EXPECT_EQ(g.parametres.shapeIntThreshold, 3.0f);
             EXPECT_EQ(g.parametres.shapeRandom, "r");
             EXPECT_EQ(g.osControl.synOversampling, 6);
         }},
        {{"-shape", "-5"}, [](Globals& g) { EXPECT_EQ(g.parametres.shapeInvariance, -5); }},
        {{"-shape", "1073741824"}, [](Globals& g) { EXPECT_EQ(g.parametres.shapeInvariance, 1 << 30); }},
        {{"-synsub", "100", "-syntr", "-force_orig_phases"},
         [](Globals& g) {
             // -syntr sets its flag on the first analyser entry, not on parametres.
             EXPECT_EQ(g.parametres.synthesisSubdivision, 100);
             EXPECT_TRUE(g.analyseur[0].synTransposition);
             EXPECT_TRUE(g.parametres.forceOrigPhases);
         }},
        {{"-keepUV", "Td"},
         [](Globals& g) {
             // Each letter of "Td" sets a flag of its own.
             EXPECT_TRUE(g.analyseur[0].keepUvT);
             EXPECT_TRUE(g.analyseur[0].keepUvD);
         }},
        {{"-ps_fac", "0.9", "-ps_cross", "0.5", "-cross_exp", "@5@"},
         [](Globals& g) {
             EXPECT_EQ(g.analyseur[0].phaseSyncFactor, 0.9f);
             EXPECT_EQ(g.parametres.crossPhaseSync, 0.5f);
         }},
        // The C library would read these as NaN or hexadecimal; here they are no numbers.
        {{"-ps_fac", "nan", "-resS", "0x10"},
         [](Globals& g) {
             // In hexadecimal 0x10 would be 16, yet the rate stays 0, and the factor stays 0
             // rather than NaN.
             EXPECT_EQ(g.analyseur[0].phaseSyncFactor, 0.0f);
             EXPECT_EQ(g.parametres.resampleSourceRate, 0);
         }},
        {{"-filterFreqLimFac", "-1.5"}, [](Globals& g) { EXPECT_EQ(g.mMaxFreqDevFac_In_filterFreqLim, -1.5f); }},
        {{"-tirel", "t.txt", "out"}, [](Globals& g) { EXPECT_STREQ(g.outputParams[0].tirelText, "t.txt"); }},
    });
}

TEST(OptionsSynthesis, Refusals)
{
    // -shape 3 fails as not a power of two, -sh_ovmod refuses both -1 and 3, and -synsub refuses
    // -1 and 101 although 100 is accepted above.
    runRefused({
        {{"-icps", "20000"}, "parameter", keyText("leccmd:parameterrangef")},
        {{"-icps", "800,0"}, "parameter", keyText("leccmd:parameterrangei")},
        {{"-shape", "3"}, "parameter", keyText("leccmd:parametershape")},
        // Beyond 2^30 no larger power of two fits; 2^32 saturates to the int limit.
        {{"-shape", "1073741825"}, "parameter", keyText("leccmd:parametershape")},
        {{"-shape", "4294967296"}, "parameter", keyText("leccmd:parametershape")},
        {{"-sh_ovmod", "3"}, "parameter", keyText("leccmd:parameterrange")},
        {{"-sh_ovmod", "-1"}, "parameter", keyText("leccmd:parameterrange")},
        {{"-synsub", "101"}, "parameter", keyText("leccmd:parameterranged")},
        {{"-synsub", "-1"}, "parameter", keyText("leccmd:parameterranged")},
        {{"-keepUV", "tx"}, "parameter", keyText("leccmd:parametermissing")},
        {{"-keepUV", "-x"}, "parameter", keyText("leccmd:parametermissing")},
        {{"-ps_fac", "0.95"}, "parameter", keyText("leccmd:parameterrangef")},
        {{"-cross_ps", "0.6"}, "parameter", "-cross_ps"},
        {{"-sh_ampsumth", "1.5"}, "parameter", keyText("leccmd:parameterrangef")},
        {{"-filterFreqLimFac", "-3"}, "parameter", keyText("leccmd:parameterrangef")},
        {{"-tirel"}, "parameter", keyText("leccmd:parametermissing")},
    });
}

TEST(OptionsSynthesis, KeepUVSetsLettersBeforeARefusal)
{
    LeccmdRun run({"-keepUV", "tx"});
    // The parse fails on 'x', but the check below shows that the earlier letter 't' has already
    // set its flag.
    run.parseOutcome();
    EXPECT_TRUE(run->analyseur[0].keepUvT);
}

// The factor is a setting like any other: the parser stores it and says nothing.
TEST(OptionsSynthesis, FilterFreqLimFacWritesNothingOnStandardError)
{
    LeccmdRun run({"-filterFreqLimFac", "2.5"});
    // Standard error is captured only around parse, so the stored value is checked after the
    // capture ends.
    testing::internal::CaptureStderr();
    run.parse();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(run->mMaxFreqDevFac_In_filterFreqLim, 2.5f);
}

} // namespace
