/*
 * Tests filter, mixer and amplitude-module options. Cases cover per-track filter lists, combine
 * flags, mixer parameter files, and what is left to the argument walk as the output name when a
 * value is missing.
 */
#include <gtest/gtest.h>

#include "LeccmdRun.h"
#include "grelm/CodeNames.h"

namespace {

using namespace qvx_test;

TEST(OptionsMixers, FiltersMixersAndAmplitudeModules)
{
    runAccepted({
        {{"-Ffshift", "-100", "-Fbande", "b.txt", "out"},
         [](Globals& g) {
             // Filters add up on track 1's list in command-line order. Each keeps its parameter
             // text, and a file-based filter gets gamma 1.
             ASSERT_EQ(g.filters[0].size(), 2u);
             EXPECT_STREQ(g.filters[0][0].parameter, "-100");
             EXPECT_STREQ(g.filters[0][1].name, "bande");
             EXPECT_EQ(g.filters[0][1].gamma, 1);
         }},
        {{"-fCombineMax", "-FCombineMul"},
         [](Globals& g) {
             // Lower-case -f sets track 2's combine flag, while -FCombineMul leaves track 1's flag
             // at 0.
             EXPECT_EQ(g.combineMaxTrack2, 1);
             EXPECT_EQ(g.combineMaxTrack1, 0);
         }},
        {{"-Gadd", "p.txt", "out"},
         [](Globals& g) {
             EXPECT_EQ(g.parametres.mixerType, MIX_ADD);
             EXPECT_STREQ(g.parametres.mixParamFile[0], "p.txt");
             EXPECT_EQ(g.mixerParamGiven, 1);
         }},
        {{"-Gadd", "p.txt"},
         [](Globals& g) {
             // The mixer takes its file only when another argument follows, so here "p.txt"
             // becomes the output name and no parameter file is set.
             EXPECT_EQ(g.parametres.mixParamFile[0], nullptr);
             EXPECT_STREQ(g.parametres.outputFileName, "p.txt");
         }},
        {{"-X0.5", "-ymix.txt"},
         [](Globals& g) {
             // -X sets mixer parameter 0, and -y names parameter file 3.
             EXPECT_EQ(g.parametres.mixParam[0], 0.5f);
             EXPECT_STREQ(g.parametres.mixParamFile[3], "mix.txt");
         }},
        {{"-gtremolo", "scie", "t.txt"},
         [](Globals& g) {
             // "scie" selects waveform 2, and the next argument becomes the module's parameter
             // file.
             EXPECT_EQ(g.parametres.tremoloWaveform, 2);
             EXPECT_STREQ(g.parametres.ampModuleParam, "t.txt");
         }},
        {{"-ggain", "0.25"}, [](Globals& g) { EXPECT_EQ(g.parametres.gainValue, 0.25f); }},
        {{"-genvelop", "out"}, [](Globals& g) { EXPECT_STREQ(g.parametres.outputFileName, "out"); }},
    });
}

TEST(OptionsMixers, Refusals)
{
    // A file-based filter followed by "-100", or by nothing, ends the run with exit -42. "bande"
    // is not a mixer, -Gmul refuses a parameter file, and "-gtremolo sinus" with no file after it
    // is refused as missing a parameter.
    runRefused({
        {{"-Fbande", "-100"}, "exit -42", keyText("leccmd:needfilterfile1")},
        {{"-fbande"}, "exit -42", keyText("leccmd:needfilterfile2")},
        {{"-Fcross", "x"}, "parameter", keyText("leccmd:unknownflag")},
        {{"-Gbande"}, "parameter", keyText("leccmd:unknow_mixer")},
        {{"-Gmul", "p.txt", "out"}, "parameter", keyText("leccmd:mixaddfromfile")},
        {{"-g"}, "parameter", keyText("leccmd:parametermissing")},
        {{"-gtremolo", "sinus"}, "parameter", keyText("leccmd:parametermissing")},
    });
}

} // namespace
