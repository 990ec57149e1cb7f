/*
 * Tests the transient-detection options. Accepted cases check fields on the first analyser entry,
 * and on the second for -td_beatpos, while refused cases expect range, parameter-missing or
 * unknown-flag texts. Both -td_G and -td_conf write tdGaussThreshold, -td_conf through the inverse
 * of the normal law, so the order of the two decides the result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LeccmdRun.h"

namespace {

using namespace qvx_test;

TEST(OptionsTransients, ValuesAndPresets)
{
    runAccepted({
        {{"-td_G", "9.99"}, [](Globals& g) { EXPECT_FLOAT_EQ(g.analyseur[0].tdGaussThreshold, 9.99f); }},
        // The normal law's 97.5 % and 99.5 % points.
        {{"-td_conf", "0.95"}, [](Globals& g) { EXPECT_NEAR(g.analyseur[0].tdGaussThreshold, 1.95996, 1e-4); }},
        {{"-td_conf", "0.99"}, [](Globals& g) { EXPECT_NEAR(g.analyseur[0].tdGaussThreshold, 2.57583, 1e-4); }},
        // The later of "-td_G" and "-td_conf" wins.
        {{"-td_G", "3", "-td_conf", "0.5"},
         [](Globals& g) { EXPECT_NEAR(g.analyseur[0].tdGaussThreshold, 0.67449, 1e-4); }},
        {{"-td_conf", "0.5", "-td_G", "3"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].tdGaussThreshold, 3.0f); }},
        {{"-td_band", "100"},
         [](Globals& g) {
             // A single value sets only the low edge and leaves the high edge at -1; the "200,0"
             // case shows that a high edge of 0 is kept.
             EXPECT_EQ(g.analyseur[0].tdBandLow, 100.0f);
             EXPECT_EQ(g.analyseur[0].tdBandHigh, -1.0f);
         }},
        {{"-td_band", "200,0"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].tdBandHigh, 0.0f); }},
        {{"-td_evstre", "5"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].tdEvalStrength, 5); }},
        {{"-td_evstre", "16"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].tdEvalStrength, 16); }},
        {{"-td_harmbd", "10"},
         [](Globals& g) {
             // A lone partial count leaves the other five fields at 1.5, -1, 1, 0.9 and 0.
             ParametresAnalyseur const& t = g.analyseur[0];
             EXPECT_EQ(t.harmPartials, 10);
             EXPECT_EQ(t.harmBandwidthFactor, 1.5f);
             EXPECT_EQ(t.harmThreshFactor, -1.0f);
             EXPECT_EQ(t.harmCoverCriterion, 1);
             EXPECT_EQ(t.harmCoverLimit, 0.9f);
             EXPECT_EQ(t.harmIntegration, 0.0f);
         }},
        {{"-td_harmbd", "4,2,3,0,0.5,0.1"},
         [](Globals& g) {
             // Of the six values, the third, fourth and sixth land in the threshold, criterion and
             // integration fields.
             EXPECT_EQ(g.analyseur[0].harmThreshFactor, 3.0f);
             EXPECT_EQ(g.analyseur[0].harmCoverCriterion, 0);
             EXPECT_EQ(g.analyseur[0].harmIntegration, 0.1f);
         }},
        {{"-td_beatpos", "beats.txt,0.2,0.01,3::other.txt,0.3"},
         [](Globals& g) {
             // "::" separates the entries for successive analysers; the second entry gives only a
             // file and one number, and its other fields read 0.015 and 1, not the first entry's
             // 0.01 and 3.
             ParametresAnalyseur const* t = g.analyseur;
             EXPECT_EQ(t[0].beatPosFile, "beats.txt");
             EXPECT_EQ(t[0].beatPosA, 0.2f);
             EXPECT_EQ(t[0].beatPosB, 0.01f);
             EXPECT_EQ(t[0].beatPosN, 3.0f);
             EXPECT_EQ(t[1].beatPosFile, "other.txt");
             EXPECT_EQ(t[1].beatPosA, 0.3f);
             EXPECT_EQ(t[1].beatPosB, 0.015f);
             EXPECT_EQ(t[1].beatPosN, 1.0f);
         }},
        {{"-td_relaxto", "@3@", "-td_relax", "r", "-td_mina", "0.000000", "-td_minren", "m"},
         [](Globals& g) {
             // These four options keep their argument as text, so "@3@" and "0.000000" are stored
             // exactly as written.
             EXPECT_EQ(g.analyseur[0].tdRelaxTo, "@3@");
             EXPECT_EQ(g.analyseur[0].tdRelax, "r");
             EXPECT_EQ(g.analyseur[0].tdMinAmpLevel, "0.000000");
             EXPECT_EQ(g.analyseur[0].tdMinRelLevel, "m");
         }},
        {{"-td_psa", "-td_int", "2"},
         [](Globals& g) {
             EXPECT_EQ(g.analyseur[0].tdAlgorithm, 2);
             EXPECT_EQ(g.analyseur[0].tdHoff, 0.0f);
             EXPECT_EQ(g.analyseur[0].pdMinMax, 1.5f);
         }},
        {{"-td_nosync", "-td_hoff", "0.4", "-td_thresh", "1.4", "-td_nument", "10", "-td_his", "-1", "-td_durfac",
          "1", "-td_ksc", "1", "-td_forcerelax"},
         [](Globals& g) {
             ParametresAnalyseur const& t = g.analyseur[0];
             // -td_his accepts -1, and -td_ksc 1 is stored as true.
             EXPECT_TRUE(t.tdNoSync);
             EXPECT_EQ(t.tdHoff, 0.4f);
             EXPECT_EQ(t.tdThreshFactor, 1.4f);
             EXPECT_EQ(t.tdHistTime, -1.0f);
             EXPECT_TRUE(t.tdKsc);
             EXPECT_TRUE(t.tdForceRelax);
         }},
    });
}

TEST(OptionsTransients, Refusals)
{
    // The two range texts are looked up once and shared by the cases below.
    std::string const rangef = keyText("leccmd:parameterrangef");
    std::string const ranged = keyText("leccmd:parameterranged");
    // For -td_conf, 0, 1 and -0.5 give a range refusal, while -0.8 gives an exit outcome with the
    // erfinv text; -td_evstre refuses 3, 24, 51 and -1 although 5 and 16 are accepted above.
    runRefused({
        {{"-td_G", "10"}, "parameter", rangef},
        {{"-td_G", "0"}, "parameter", rangef},
        {{"-td_conf", "1"}, "parameter", rangef},
        {{"-td_conf", "0"}, "parameter", rangef},
        {{"-td_conf", "-0.5"}, "parameter", rangef},
        {{"-td_conf", "-0.8"}, "exit", "erfinv not defined for negative confidence"},
        {{"-td_band", "5000,1000"}, "parameter", keyText("leccmd:parameter_tdband")},
        {{"-td_band", "100001"}, "parameter", keyText("leccmd:parameter_tdband")},
        {{"-td_evstre", "3"}, "parameter", ranged},
        {{"-td_evstre", "24"}, "parameter", ranged},
        {{"-td_evstre", "51"}, "parameter", ranged},
        {{"-td_evstre", "-1"}, "parameter", ranged},
        {{"-td_harmbd", "10,2,0.5"}, "parameter", " -td_harmbd:3 thresh "},
        {{"-td_harmbd", "101"}, "parameter", " -td_harmbd::1 "},
        {{"-td_harmbd", "4,1.5,-1,1,1"}, "parameter", " -td_harmbd:5 coverage "},
        {{"-td_relaxt", "1"}, "parameter", keyText("leccmd:unknownflag")},
        {{"-td_act", "21"}, "parameter", rangef},
        {{"-td_minoff"}, "parameter", keyText("leccmd:parametermissing")},
    });
}

} // namespace
