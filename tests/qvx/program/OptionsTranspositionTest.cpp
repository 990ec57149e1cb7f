/*
 * Tests the transposition options, reading breakpoint functions at time 0 through at0 and flags on
 * Globals after each parse. Repeated options combine: transposition values add and dilation values
 * multiply. The voice presets -age and -female write the KE function. Refused cases cover those
 * presets, the modulation specs, -pd_minmax, and an option that is missing its value or unknown.
 */
#include <gtest/gtest.h>

#include "LeccmdRun.h"

namespace {

using namespace qvx_test;

// Evaluates the breakpoint function of the given type at time 0, always passing true as the second
// argument.
double at0(Globals& g, BPTypeE type) { return g.breakPointDesc[type](0.0, true); }

TEST(OptionsTransposition, ModesFlagsAndFunctions)
{
    runAccepted({
        {{"-transmo", "2", "-trans", "100"},
         [](Globals& g) {
             // Mode 2 with -trans alone leaves resample and time modification off, while -transnc,
             // or -H with -D, turns resample on below.
             EXPECT_FALSE(g.resample);
             EXPECT_FALSE(g.parametres.timeModification);
             EXPECT_EQ(g.analyseur[0].transpositionMode, 2);
         }},
        {{"-transmo", "2", "-transnc", "100"},
         [](Globals& g) {
             EXPECT_TRUE(g.resample);
             EXPECT_EQ(at0(g, BP_TRANSPOSITION_NC), 100);
         }},
        {{"-transmo", "2", "-H44100", "-trans", "100", "-D2"},
         [](Globals& g) {
             EXPECT_TRUE(g.resample);
             EXPECT_TRUE(g.parametres.timeModification);
         }},
        {{"-transmo", "7"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].transpositionMode, 1); }},
        {{"-trans", "0"},
         [](Globals& g) {
             EXPECT_TRUE(g.resample);
             EXPECT_TRUE(g.parametres.transpositionGiven);
         }},
        {{"-trans", "100", "-trans", "100"},
         [](Globals& g) {
             // Two -trans 100 add up to 200, and the KE function stays at 0.
             EXPECT_EQ(at0(g, BP_TRANSPOSITION), 200);
             EXPECT_EQ(at0(g, BP_TRANSPOSITION_KE), 0);
         }},
        {{"-transke", "100"},
         [](Globals& g) {
             // -transke moves both the transposition and the KE function by 100, whereas -transenv
             // leaves the transposition at 0 and moves KE by -100.
             EXPECT_EQ(at0(g, BP_TRANSPOSITION), 100);
             EXPECT_EQ(at0(g, BP_TRANSPOSITION_KE), 100);
             EXPECT_TRUE(g.envTranspositionGiven);
         }},
        {{"-transenv", "100"},
         [](Globals& g) {
             EXPECT_EQ(at0(g, BP_TRANSPOSITION), 0);
             EXPECT_EQ(at0(g, BP_TRANSPOSITION_KE), -100);
         }},
        {{"-D2", "-D1.5"}, [](Globals& g) { EXPECT_EQ(at0(g, BP_DILATION), 3); }},
        {{"-female", "0", "-age", "0"},
         [](Globals& g) {
             // Zero values for -female and -age count as no transposition: resample and
             // transpositionGiven both stay false.
             EXPECT_FALSE(g.resample);
             EXPECT_FALSE(g.parametres.transpositionGiven);
         }},
        {{"-age", "-2"},
         [](Globals& g) {
             // -age -2 gives -24 on the KE function, 12 per unit, and -female 1 below gives -12.
             EXPECT_EQ(at0(g, BP_TRANSPOSITION), 0);
             EXPECT_EQ(at0(g, BP_TRANSPOSITION_KE), -24);
             EXPECT_TRUE(g.resample);
         }},
        {{"-female", "1"}, [](Globals& g) { EXPECT_EQ(at0(g, BP_TRANSPOSITION_KE), -12); }},
        {{"-trmdlp", "5,50"},
         [](Globals& g) {
             ModulationParams const& m = g.parametres.pitchModulation;
             // "5,50" sets both frequency bounds to 5 and the depth to 50, and the redraw period
             // is 0.2 when no third field is given.
             EXPECT_EQ(m.minFreq, 5);
             EXPECT_EQ(m.maxFreq, 5);
             EXPECT_EQ(m.maxDepth, 50);
             EXPECT_EQ(m.redrawPeriod, 0.2);
             EXPECT_TRUE(g.parametres.transpositionGiven);
         }},
        {{"-trmdle", "4-6,50,0.5"},
         [](Globals& g) {
             ModulationParams const& m = g.parametres.envelopeModulation;
             // "4-6" gives a frequency range and a third field of 0.5 sets the redraw period; a
             // depth range such as "20-30" keeps its upper bound, 30.
             EXPECT_EQ(m.maxFreq, 6);
             EXPECT_EQ(m.redrawPeriod, 0.5);
         }},
        {{"-trmdlp", "5,20-30"}, [](Globals& g) { EXPECT_EQ(g.parametres.pitchModulation.maxDepth, 30); }},
        {{"-tr_vure", "0.5,3", "-tr_filt", "2"},
         [](Globals& g) {
             // "0.5,3" fills both fields; with a single value the second is 0.
             EXPECT_EQ(g.analyseur[0].trVure, 0.5f);
             EXPECT_EQ(g.analyseur[0].trVure2, 3.0f);
             EXPECT_EQ(g.analyseur[0].transpositionFilter, 2.0f);
         }},
        {{"-tr_vure", "0.5"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].trVure2, 0.0f); }},
        {{"-pd_minmax", "2"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].pdMinMax, 2.0f); }},
    });
}

TEST(OptionsTransposition, Refusals)
{
    // mdl-invalid covers a frequency of 0, the reversed range 6-4 and a redraw period of 0, while
    // a spec with no depth gives mdl-noamp.
    runRefused({
        {{"-male", "-1"}, "parameter", keyText("leccmd:badtransenv")},
        {{"-female", "abc"}, "parameter", "checkpar::\n" + keyText("leccmd:parametermissing")},
        {{"-trmdlp", "5"}, "parameter", keyText("leccmd:mdl-noamp")},
        {{"-trmdlp", "0,50"}, "parameter", keyText("leccmd:mdl-invalid")},
        {{"-trmdlp", "6-4,50"}, "parameter", keyText("leccmd:mdl-invalid")},
        {{"-trmdlp", "4-6,50,0"}, "parameter", keyText("leccmd:mdl-invalid")},
        {{"-pd_minmax", "0.5"}, "parameter", keyText("leccmd:parameterrangef")},
        {{"-pd_minmax", "abc"}, "parameter", keyText("leccmd:parametermissing")},
        {{"-trans"}, "parameter", keyText("leccmd:parametermissing")},
        {{"-transx", "1"}, "parameter", keyText("leccmd:unknownflag")},
    });
}

} // namespace
