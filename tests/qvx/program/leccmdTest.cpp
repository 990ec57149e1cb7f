/*
 * Checks what the command-line walk leccmd writes into Globals: the full settings of a default
 * transformation and of a cross synthesis, the stops for usage and information, the refusals with
 * their kinds and texts, and the derived frame codes, transient switches and window sizes. Each
 * test builds a LeccmdRun from its arguments, either only parses or parses and checks, and then
 * reads the resulting Globals through the run's arrow and star operators. Break-point parameters
 * that hold a single value are read through constantOf.
 */
#include "program/leccmd.h"

#include <gtest/gtest.h>

#include "LeccmdRun.h"
#include "grelm/CodeNames.h"

namespace {

using qvx_test::expectFailure;
using qvx_test::keyText;
using qvx_test::LeccmdRun;

// Requires the break-point function to hold exactly one point, then returns that point's value.
double constantOf(Globals& g, BPTypeE type)
{
    BPF const& f = g.breakPointDesc[type];
    EXPECT_EQ(f.size(), 1u);
    return f.front().value;
}

// The vector the transformation builder writes for its default settings.
TEST(leccmd, DefaultTransformationVector)
{
    LeccmdRun run({"-quiet", "-M1024", "-N1024", "-A", "-D1", "-Z", "-Imem", "-nmt", "-numC", "1", "-oversamp",
                   "4.000000/4.000000,,5.333333", "-synsub", "4", "-P0", "-D1", "-R44100", "-resS", "50.000000",
                   "-resM", "1200.000000", "-trans", "0", "-transmo", "0", "--"});
    // leccmd_initverb reads the quiet and verbose flags before the walk, and -quiet makes l_quiet
    // 1.
    leccmd_initverb(static_cast<int>(run.argv.size()), run.argv.data());
    EXPECT_EQ(qvx_internal::l_quiet.load(), 1);
    // parse returns false when the walk goes on toward a run. checkpar is then called directly on
    // the Globals rather than through checkOutcome.
    EXPECT_FALSE(run.parse());
    checkpar(run.g.get());
    Globals& g = *run;
    EXPECT_EQ(g.parametres.threadLimit, 1);
    EXPECT_EQ(g.channels, 1);
    EXPECT_STREQ(g.parametres.outputFileName, "-");
    ParametresCanal const& in = g.canal[0];
    EXPECT_EQ(in.type, "mem");
    EXPECT_STREQ(in.fileName, "-");
    EXPECT_EQ(in.windowSamples, 1024);
    // The shift is 1024 / 4 = 256, a quarter of the window, and it is marked as the default
    // because no shift was typed.
    EXPECT_EQ(in.shiftSamples, 256);
    EXPECT_TRUE(in.defaultShift);
    EXPECT_EQ(in.rParam, 44100);
    EXPECT_EQ(in.channelType, "num-mem");
    // Without a second input the second channel stays num-num, with shift 0 and framing off.
    EXPECT_EQ(g.canal[1].channelType, "num-num");
    EXPECT_EQ(g.canal[1].shiftSamples, 0);
    EXPECT_FALSE(g.canal[1].framingFlag);
    ParametresAnalyseur const& track = g.analyseur[0];
    EXPECT_TRUE(track.enabled);
    EXPECT_EQ(track.kind, "fft");
    EXPECT_EQ(track.fftSize, 1024);
    EXPECT_FALSE(track.keepPhase);
    EXPECT_EQ(track.frameCode, 0x800);
    EXPECT_EQ(track.transpositionMode, 0);
    EXPECT_EQ(g.analyseur[0].fftSizeFactor, -1);
    EXPECT_EQ(g.analyseur[1].fftSizeFactor, -1);
    EXPECT_FALSE(g.anaKindGiven);
    EXPECT_EQ(g.synthesis, 1);
    EXPECT_TRUE(g.resample);
    EXPECT_TRUE(g.parametres.timeModification);
    EXPECT_TRUE(g.parametres.transpositionGiven);
    // From "4.000000/4.000000,,5.333333" all four oversampling values become 4 and synSkip takes
    // 5.333333.
    EXPECT_EQ(g.osControl.anaOversampling, 4);
    EXPECT_EQ(g.osControl.anaOversamplingStart, 4);
    EXPECT_EQ(g.osControl.synOversampling, 4);
    EXPECT_EQ(g.osControl.synOversamplingStart, 4);
    EXPECT_DOUBLE_EQ(g.osControl.synSkip, 5.333333);
    EXPECT_EQ(g.parametres.synthesisSubdivision, 4);
    EXPECT_EQ(g.parametres.resampleSourceRate, 50);
    EXPECT_EQ(g.parametres.resampleTargetRate, 1200);
    // -trans 0, -transmo 0 and -D1 each leave a one-point function, and the analysis window holds
    // a single 0.
    EXPECT_EQ(constantOf(g, BP_TRANSPOSITION), 0);
    EXPECT_EQ(constantOf(g, BP_TRANSPOSITION_KE), 0);
    EXPECT_EQ(constantOf(g, BP_DILATION), 1);
    EXPECT_EQ(constantOf(g, BP_ANALYSIS_WINDOW), 0);
}

TEST(leccmd, CrossSynthesisVector)
{
    // Two memory inputs are mixed by -Gcross with the -X, -x, -Y, -y and -q weights, and the
    // exponent is kept as its text "@5@".
    LeccmdRun run({"-quiet", "-A", "-a", "-Z", "-nmt", "-Imem", "-imem", "-Gcross", "@0,1,2,3,4@", "-numC", "2",
                   "-oversamp", "4.000000", "-M1024", "-m1024", "-N1024", "-R44100", "-X1.000000", "-x0.000000",
                   "-Y1.000000", "-y0.000000", "-q0.000000", "-cross_exp", "@5@", "--"});
    EXPECT_EQ(run.checkOutcome(), "ok");
    Globals& g = *run;
    EXPECT_EQ(g.secondInput, 1);
    EXPECT_EQ(g.canal[1].type, "mem");
    EXPECT_STREQ(g.canal[1].fileName, "-");
    EXPECT_EQ(g.parametres.mixerType, MIX_CROSS);
    EXPECT_STREQ(g.parametres.mixerCrossFile, "@0,1,2,3,4@");
    float const mix[5] = {1, 0, 1, 0, 0};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(g.parametres.mixParam[k], mix[k]) << k;
    EXPECT_EQ(g.parametres.crossExponent, "@5@");
    // The two tracks get different frame codes under cross synthesis, and the second track reads
    // 1024 as its FFT size from -m1024.
    EXPECT_EQ(g.analyseur[0].frameCode, 0x400);
    EXPECT_EQ(g.analyseur[1].frameCode, 0x800);
    EXPECT_EQ(g.analyseur[1].fftSize, 1024);
    EXPECT_EQ(g.canal[1].rParam, 44100);
    EXPECT_EQ(g.canal[0].shiftSamples, 256);
    EXPECT_EQ(g.canal[1].shiftSamples, 256);
    // "-oversamp 4.000000" on its own yields synSkip 6, unlike the 5.333333 given in the default
    // vector.
    EXPECT_EQ(g.osControl.synSkip, 6);
}

TEST(leccmd, ResamplingPreStage)
{
    // -H48000 sets the resampling rate. With neither -A nor -Z there is no synthesis and no
    // analysis, and the 256 window gives a 256 shift with framing off.
    LeccmdRun run({"-M256", "-nmt", "-H48000", "-resS", "50", "-Imem", "-numC", "2", "-quiet", "-R44100", "--"});
    EXPECT_EQ(run.checkOutcome(), "ok");
    Globals& g = *run;
    EXPECT_TRUE(g.resample);
    EXPECT_EQ(g.parametres.resampleRate, 48000);
    EXPECT_EQ(g.synthesis, 0);
    EXPECT_FALSE(g.analyseur[0].enabled);
    EXPECT_EQ(g.canal[0].shiftSamples, 256);
    EXPECT_FALSE(g.canal[0].framingFlag);
}

TEST(leccmd, StopsForUsageAndInformation)
{
    // parse returns true where the walk stops: with no arguments, at -h even before an unknown
    // option, and at -psn.
    EXPECT_TRUE(LeccmdRun({}).parse());
    EXPECT_TRUE(LeccmdRun({"-h", "-numCx"}).parse());
    EXPECT_TRUE(LeccmdRun({"-Z", "-psn"}).parse());
    // -v stops only when parse is called with true, and then verbose stays 0. A plain parse goes
    // on with verbose set to 1.
    LeccmdRun info({"-v"});
    EXPECT_TRUE(info.parse(true));
    EXPECT_EQ(info->verbose, 0);
    LeccmdRun verbose({"-v"});
    EXPECT_FALSE(verbose.parse());
    EXPECT_EQ(verbose->verbose, 1);
}

TEST(leccmd, WalkRefusals)
{
    struct Case {
        std::vector<char const*> args;
        char const* kind;
        std::string text;
    } const cases[] = {
        {{"-numCx", "1"}, "parameter", keyText("leccmd:unknownflag")},
        {{"-mt4"}, "parameter", keyText("leccmd:unknownflag")},
        {{"-shapex", "4"}, "parameter", keyText("leccmd:unknownflag")},
        {{"-"}, "parameter", keyText("leccmd:unknownflag")},
        {{"-K"}, "parameter", keyText("leccmd:unknownflag")},
        {{"--", "out"}, "parameter", keyText("leccmd:unknownflag")},
        {{"word", "out"}, "parameter", keyText("leccmd:outputfilepos")},
        {{"-numC"}, "parameter", keyText("leccmd:parametermissing") },
        {{"-output_vuf"}, "exit -42", keyText("leccmd:nooutfromchannel2")},
        {{"-resWindow"}, "exit -42", keyText("leccmd:reswindow")},
        // Longer than a whole-text option: the single-letter "-m" reads the rest as a window-size file.
        {{"-memfftX"}, "exit -42", keyText("util:bpopenerror")},
    };
    // Each case names a failure kind: a parameter refusal or a fatal exit with -42. "-mt4" and
    // "-numCx" are refused because whole-text options must match exactly.
    for (Case const& c : cases) {
        LeccmdRun run(c.args);
        expectFailure(run.parseOutcome(), c.kind, c.text);
    }
}

TEST(leccmd, OutputFileAndConstantTexts)
{
    // A bare word after the options becomes the output file. A typed "--data_frame" only yields
    // the file name "-data_frame". Data-frame output is chosen only by passing the constant
    // Parametres::mcDataFrameMemOutput, which leaves the file name at "-".
    LeccmdRun plain({"-Z", "out.wav"});
    ASSERT_EQ(plain.parseOutcome(), "ok");
    EXPECT_STREQ(plain->parametres.outputFileName, "out.wav");

    LeccmdRun typed({"--data_frame"});
    ASSERT_EQ(typed.parseOutcome(), "ok");
    EXPECT_STREQ(typed->parametres.outputFileName, "-data_frame");
    EXPECT_FALSE(typed->dataFrameOutput);

    LeccmdRun frames({nullptr}, Parametres::mcDataFrameMemOutput);
    ASSERT_EQ(frames.parseOutcome(), "ok");
    EXPECT_STREQ(frames->parametres.outputFileName, "-");
    EXPECT_TRUE(frames->dataFrameOutput);

    LeccmdRun vuf({nullptr}, ParametresAnalyseur::mcOutputVuf);
    ASSERT_EQ(vuf.parseOutcome(), "ok");
    EXPECT_TRUE(vuf->analyseur[0].outputVuf);
}

TEST(leccmd, DataFrameOutputDropsResamplerAndSynthesis)
{
    // With data-frame output, resampling and synthesis are dropped even though -Z and -trans 100
    // ask for them, and dataFrameResample is set instead.
    LeccmdRun run({"-A", "-Z", "-trans", "100", nullptr}, Parametres::mcDataFrameMemOutput);
    ASSERT_EQ(run.parseOutcome(), "ok");
    EXPECT_TRUE(run->dataFrameResample);
    EXPECT_FALSE(run->resample);
    EXPECT_EQ(run->synthesis, 0);
    EXPECT_EQ(run->analyseur[0].frameCode, 0x800);
}

TEST(leccmd, FrameCodesAfterTheWalk)
{
    // -Ipos sets positionInput and gives the first track frame code 0x400.
    LeccmdRun position({"-Ipos", "pos.txt", "-Z", "-Pn"});
    ASSERT_EQ(position.parseOutcome(), "ok");
    EXPECT_TRUE(position->canal[0].positionInput);
    EXPECT_EQ(position->analyseur[0].frameCode, 0x400);

    // Cross synthesis without time modification: track 1 without phases, track 2
    // with them, and track 2 keeps phases as track 1 does.
    LeccmdRun cross({"-A", "-a", "-imem", "-P1"});
    ASSERT_EQ(cross.parseOutcome(), "ok");
    EXPECT_EQ(cross->analyseur[0].frameCode, 0x800);
    EXPECT_EQ(cross->analyseur[1].frameCode, 0x800);
    EXPECT_TRUE(cross->analyseur[1].keepPhase);

    // Analysis alone gives both tracks frame code 0x100.
    LeccmdRun plain({"-A"});
    ASSERT_EQ(plain.parseOutcome(), "ok");
    EXPECT_EQ(plain->analyseur[0].frameCode, 0x100);
    EXPECT_EQ(plain->analyseur[1].frameCode, 0x100);
}

// The analysis reads its transient switches: "-P1" preserves (and detects)
// transients on both tracks it reaches, "-OT" detects them alone.
TEST(leccmd, TransientSwitchesFollowThePhaseChoiceAndTheOutput)
{
    struct Case {
        std::vector<char const*> args;
        int preserve;
        bool detect;
    };
    // In these cases preserve is 1 only with -P1, so a bare -P and -P0 leave it 0, and detect
    // follows -OT alone.
    for (Case const& c : std::vector<Case> {{{"-A"}, 0, false},
                                            {{"-A", "-P"}, 0, false},
                                            {{"-A", "-P1"}, 1, false},
                                            {{"-A", "-P0"}, 0, false},
                                            {{"-A", "-OT"}, 0, true},
                                            {{"-A", "-P1", "-OT"}, 1, true}}) {
        LeccmdRun run(c.args);
        ASSERT_EQ(run.parseOutcome(), "ok") << c.args.back();
        EXPECT_EQ(run->analyseur[0].transientPreserve, c.preserve) << c.args.back();
        EXPECT_EQ(run->analyseur[0].transientDetect, c.detect) << c.args.back();
    }
    // Under cross synthesis, -P1 reaches the second track as well.
    LeccmdRun cross({"-A", "-a", "-imem", "-P1"});
    ASSERT_EQ(cross.parseOutcome(), "ok");
    EXPECT_EQ(cross->analyseur[1].transientPreserve, 1);
}

TEST(leccmd, WindowSizesAfterTheWalk)
{
    // A window in time units leaves windowSamples at 0 and stores 50 ms as 0.05 seconds in the
    // break point, in the second channel's window and in the first channel's maximum.
    LeccmdRun seconds({"-M50ms", "-a", "-Imem"});
    ASSERT_EQ(seconds.parseOutcome(), "ok");
    EXPECT_EQ(seconds->canal[0].windowSamples, 0);
    EXPECT_DOUBLE_EQ(seconds->breakPointDesc[BP_ANALYSIS_WINDOW].front().value, 0.05);
    EXPECT_DOUBLE_EQ(seconds->canal[1].windowSec, 0.05);
    EXPECT_DOUBLE_EQ(seconds->canal[0].maxWindowSec, 0.05);

    // Both channels take 2048 from -M as their maximum window, -m512 notwithstanding.
    LeccmdRun samples({"-M2048", "-m512"});
    ASSERT_EQ(samples.parseOutcome(), "ok");
    EXPECT_EQ(samples->canal[0].maxWindowSamples, 2048);
    EXPECT_EQ(samples->canal[1].maxWindowSamples, 2048);
}

} // namespace
