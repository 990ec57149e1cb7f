/*
 * Tests the per-track envelope options. A value of the form "first::second" gives each track its
 * own setting, and what a single value does depends on the option. Preservation takes only its own
 * value forms. Scaling modes and sources have their defaults, the glottis checks run in a set
 * order, and one full player command line is checked field by field.
 */
#include <gtest/gtest.h>

#include "LeccmdRun.h"

namespace {

using namespace qvx_test;

TEST(OptionsEnvelope, PerTrackValues)
{
    runAccepted({
        {{"-envmo", "3::5"},
         [](Globals& g) {
             // The text before "::" goes to track 1 and the text after it to track 2.
             EXPECT_EQ(g.analyseur[0].envMode, 3);
             EXPECT_EQ(g.analyseur[1].envMode, 5);
         }},
        {{"-envmo", "::5"},
         [](Globals& g) {
             // With nothing before "::", track 1 keeps 513, the same mode the player case gets
             // without -envmo.
             EXPECT_EQ(g.analyseur[0].envMode, 513);
             EXPECT_EQ(g.analyseur[1].envMode, 5);
         }},
        {{"-envmo", "3"},
         [](Globals& g) {
             // A single value is copied to both tracks.
             EXPECT_EQ(g.analyseur[0].envMode, 3);
             EXPECT_EQ(g.analyseur[1].envMode, 3);
         }},
        {{"-lpcorder", "20"},
         [](Globals& g) {
             // Unlike -envmo, a single -lpcorder value applies only to track 1.
             EXPECT_EQ(g.analyseur[0].lpcOrder, "20");
             EXPECT_EQ(g.analyseur[1].lpcOrder, "");
         }},
        {{"-lpcorder", "20::30"}, [](Globals& g) { EXPECT_EQ(g.analyseur[1].lpcOrder, "30"); }},
        {{"-envf0max", "@0@"},
         [](Globals& g) {
             // The text is kept verbatim, and the flag records that the order is given as a
             // maximum f0.
             EXPECT_EQ(g.analyseur[0].trueEnvOrder, "@0@");
             EXPECT_TRUE(g.analyseur[0].trueEnvOrderIsMaxF0);
         }},
        // The first track takes the text before "::" even when it is empty.
        {{"-envwarp", "::w.txt"},
         [](Globals& g) {
             EXPECT_EQ(g.analyseur[0].envWarp, "");
             EXPECT_EQ(g.analyseur[1].envWarp, "w.txt");
         }},
        {{"-envrd", "0.3,1::0.5"},
         [](Globals& g) {
             // In "0.3,1", the first field is the range and the trailing ",1" sets the glottis
             // flag. Track 2's "0.5" has no flag, so its flag stays off.
             EXPECT_EQ(g.analyseur[0].glottisRange1, "0.3");
             EXPECT_TRUE(g.analyseur[0].glottisFlag);
             EXPECT_EQ(g.analyseur[1].glottisRange1, "0.5");
             EXPECT_FALSE(g.analyseur[1].glottisFlag);
         }},
        {{"-envgl", "a,b,c,1", "-envglnew", "x,y,z::u", "-envrdnew", "r1::r2"},
         [](Globals& g) {
             // For -envgl, the third comma field lands in envGl3 and the fourth sets the glottis
             // flag. -envglnew and -envrdnew split on "::" per track as well.
             EXPECT_EQ(g.analyseur[0].envGl3, "c");
             EXPECT_TRUE(g.analyseur[0].glottisFlag);
             EXPECT_EQ(g.analyseur[0].envGlNew2, "y");
             EXPECT_EQ(g.analyseur[1].envGlNew1, "u");
             EXPECT_EQ(g.analyseur[1].glottisRange2, "r2");
         }},
        {{"-envpl", "::1"},
         [](Globals& g) {
             // Only track 2 gets a value, so only its flag is set.
             EXPECT_FALSE(g.analyseur[0].envPl);
             EXPECT_TRUE(g.analyseur[1].envPl);
         }},
        {{"-envtr", "800hz"}, [](Globals& g) { EXPECT_TRUE(g.analyseur[0].envTrInHz); }},
        {{"-envtr", "1.5"}, [](Globals& g) { EXPECT_FALSE(g.analyseur[0].envTrInHz); }},
        {{"-envtr", "Hz"}, [](Globals& g) { EXPECT_FALSE(g.analyseur[0].envTrInHz); }},
        {{"-envf0sc", "2"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].envF0Scale, 2.0f); }},
        {{"-envglmrk", "1", "-F0", "f.txt", "-f0", "g.txt", "-truelpc"},
         [](Globals& g) {
             // -F0 names track 1's f0 file and -f0 names track 2's. -envglmrk and -truelpc are
             // checked on analyseur[1].
             EXPECT_TRUE(g.analyseur[1].gciDetection);
             EXPECT_EQ(g.canal[0].f0File, "f.txt");
             EXPECT_EQ(g.canal[1].f0File, "g.txt");
             EXPECT_EQ(g.analyseur[1].trueLpc, 1);
         }},
    });
}

// -envp without a value switches preservation on for both tracks and does not consume the
// following option.
TEST(OptionsEnvelope, PreservationTakesOnlyItsOwnValueForms)
{
    runAccepted({
        {{"-envp", "-trans", "2"},
         [](Globals& g) {
             EXPECT_TRUE(g.analyseur[0].envelopeOn);
             EXPECT_TRUE(g.analyseur[1].envelopeOn);
             EXPECT_TRUE(g.parametres.transpositionGiven);
         }},
        {{"-envp", "0"}, [](Globals& g) { EXPECT_FALSE(g.analyseur[0].envelopeOn); }},
        {{"-envp", "1::0", "out"},
         [](Globals& g) {
             // "1::0" switches track 1 on and track 2 off, and "out" is still read as the output
             // file.
             EXPECT_TRUE(g.analyseur[0].envelopeOn);
             EXPECT_FALSE(g.analyseur[1].envelopeOn);
         }},
        // "2" is no preservation value: it is left to the walk as the output file.
        {{"-envp", "2"},
         [](Globals& g) {
             // Because "2" is not consumed, preservation stays on as with a bare -envp.
             EXPECT_TRUE(g.analyseur[1].envelopeOn);
             EXPECT_STREQ(g.parametres.outputFileName, "2");
         }},
    });
}

TEST(OptionsEnvelope, ScalingModesAndSources)
{
    runAccepted({
        {{"-envscal-ml", "s.txt"}, [](Globals& g) { EXPECT_EQ(g.analyseur[1].envScaleMode, 2); }},
        {{"-envscal-dl,650", "s.txt"},
         [](Globals& g) {
             // ",650" overrides the dl parameter; without it the parameter is 700.
             EXPECT_EQ(g.analyseur[0].envScaleMode, 3);
             EXPECT_EQ(g.analyseur[0].envScaleDlParam, 650.0);
         }},
        {{"-envscal-dl", "s.txt"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].envScaleDlParam, 700.0); }},
        // Sources default by the last scaling option and by whether "-A" estimates an envelope.
        {{"-envscal", "@1@,@2@::x"},
         [](Globals& g) {
             // Track 1 gets scale and source from the comma pair. Track 2 names only a scale, so
             // its source falls back to "1".
             EXPECT_EQ(g.analyseur[0].envScale, "@1@");
             EXPECT_EQ(g.analyseur[0].envScaleSource, "@2@");
             EXPECT_EQ(g.analyseur[1].envScale, "x");
             EXPECT_EQ(g.analyseur[1].envScaleSource, "1");
         }},
        {{"-envscal-no", "s"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].envScaleSource, "0"); }},
    });
}

TEST(OptionsEnvelope, Refusals)
{
    // -envf0sc refuses 2.1 even though 2 is accepted. Suffixes other than the known ones are
    // unknown flags. The glottis cases show the order of checks: with -OG, a missing f0 file is
    // reported before a missing true-envelope analysis.
    runRefused({
        {{"-envscal-xx", "s"}, "parameter", keyText("leccmd:unknownflag")},
        {{"-envscal-nox", "s"}, "parameter", keyText("leccmd:unknownflag")},
        {{"-envf0sc", "2.1"}, "parameter", keyText("leccmd:parameterrangef")},
        {{"-envpl", "x"}, "parameter", keyText("leccmd:parametermissing")},
        {{"-envwarp"}, "parameter", keyText("leccmd:parametermissing")},
        // Glottis output: the f0 file is checked first, then true-envelope analysis for GCI detection.
        {{"-OG", "-envglmrk", "1"}, "parameter", "f0 file is necessary for any glottis analysis"},
        {{"-OG", "-F0", "f.txt", "-envglmrk", "1"}, "parameter", "True-env analysis is necessary for GCI detection"},
    });
}

// The vector that a player with envelope scaling, preservation, true envelope and remix writes.
TEST(OptionsEnvelope, PlayerVectorWithScalingAndRemixChecks)
{
    // "1t,2.000000" after -Afft yields a true envelope of order 1 with a factor of 2, the same
    // envKind as the "Hz" form.
    LeccmdRun run({"-Afft", "1t,2.000000", "-envf0max", "@0@", "-envp", "1", "-envscal", "@1@,@2@", "-envwarp",
                   "@3@", "-vu_errlev", "@4@", "-vu_remix", "@5@,@6@", "-P1", "out"});
    ASSERT_EQ(run.checkOutcome(), "ok");
    ParametresAnalyseur const& t = run->analyseur[0];
    EXPECT_EQ(t.envKind, 0x10b);
    EXPECT_TRUE(t.trueEnvelope);
    EXPECT_EQ(t.envOrder, 1);
    EXPECT_EQ(t.envOrderFactor, 2.0f);
    EXPECT_EQ(t.trueEnvOrder, "@0@");
    EXPECT_TRUE(t.envelopeOn);
    // No -envmo is given, so track 1 keeps mode 513.
    EXPECT_EQ(t.envMode, 513);
    EXPECT_EQ(t.envScale, "@1@");
    EXPECT_EQ(t.envScaleSource, "@2@");
    EXPECT_EQ(t.envWarp, "@3@");
    // Placeholder texts such as "@4@" are stored unchanged for later substitution.
    EXPECT_EQ(t.vuNoiseErrLevel, "@4@");
    EXPECT_EQ(t.vuRemix, "@5@,@6@");
    // A remix keeps the phases: the frame carries amplitude, frequency and phase.
    EXPECT_EQ(t.frameCode, 0x800);
}

} // namespace
