/*
 * Tests the voiced-unvoiced and random options against the channel, analyser and parametres
 * entries in Globals, and in a second suite the adaptation options against the filters. Several
 * options derive their stored values: -vu_fr raises the upper frequency, -vu_rep turns decibels
 * into a gain, -vu_repset expands ranges, and -vu_peakst reads three slash-separated parts.
 * Refused cases pin down the ranges, the demodulation bits and range syntax errors.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LeccmdRun.h"

namespace {

using namespace qvx_test;

// Copies vuRepSet into a float vector through size() and indexing, so the set can be compared as a
// whole.
std::vector<float> partials(ParametresAnalyseur const& t)
{
    std::vector<float> out;
    for (int k = 0; k < t.vuRepSet.size(); ++k)
        out.push_back(t.vuRepSet[k]);
    return out;
}

TEST(OptionsVoicedUnvoiced, ValuesAndDerivedFields)
{
    runAccepted({
        {{"-Vuf", "-4.000000", "-vuf", "v.txt"},
         [](Globals& g) {
             // -Vuf writes the first channel and -vuf the second, and each keeps its argument as
             // text.
             EXPECT_EQ(g.canal[0].vufText, "-4.000000");
             EXPECT_EQ(g.canal[1].vufText, "v.txt");
         }},
        {{"-vu_rth", "1", "-vu_nument", "44000", "-vu_fac", "1"},
         [](Globals& g) {
             EXPECT_EQ(g.analyseur[0].vuRatioThreshold, 1.0f);
             // -vu_nument stores 44000 in vuBandCount as a float.
             EXPECT_EQ(g.analyseur[0].vuBandCount, 44000.0f);
         }},
        {{"-vu_errlev", "@2@"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].vuNoiseErrLevel, "@2@"); }},
        {{"-vu_dem", "3"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].vuDemod, 3); }},
        {{"-vu_dem", "8"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].vuDemod, 8); }},
        {{"-vu_dem", "11"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].vuDemod, 11); }},
        // The upper frequency ends at least 1 % above the lower one.
        {{"-vu_fr", "5000"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].vuRthFreqHigh, 12000.0f); }},
        {{"-vu_fr", "13000"}, [](Globals& g) { EXPECT_FLOAT_EQ(g.analyseur[0].vuRthFreqHigh, 13130.0f); }},
        {{"-vu_fr", "5000,5000"}, [](Globals& g) { EXPECT_FLOAT_EQ(g.analyseur[0].vuRthFreqHigh, 5050.0f); }},
        {{"-vu_repset", "1,3,5:7"},
         [](Globals& g) {
             // "5:7" expands to 5, 6 and 7 after the single partials 1 and 3.
             EXPECT_EQ(partials(g.analyseur[0]), (std::vector<float>{1, 3, 5, 6, 7}));
             EXPECT_TRUE(g.analyseur[0].vuRepGiven);
         }},
        {{"-vu_repset", "-3"}, [](Globals& g) { EXPECT_EQ(partials(g.analyseur[0]), (std::vector<float>{3})); }},
        // A range ending at the largest int (a longer number saturates to it).
        {{"-vu_repset", "2147483646:99999999999"},
         [](Globals& g) { EXPECT_EQ(g.analyseur[0].vuRepSet.size(), 2u); }},
        {{"-vu_repset", "abc"},
         [](Globals& g) {
             // A non-number adds nothing and leaves vuRepGiven false, without a refusal.
             EXPECT_EQ(g.analyseur[0].vuRepSet.size(), 0);
             EXPECT_FALSE(g.analyseur[0].vuRepGiven);
         }},
        {{"-vu_rep", "0"},
         [](Globals& g) {
             // The gain is 10^(dB/20): 0 gives 1, -3 gives 0.70795 and 6 gives 1.99526; of these
             // three, only the positive value sets vuRepGiven.
             EXPECT_EQ(g.analyseur[0].vuRepGain, 1.0f);
             EXPECT_FALSE(g.analyseur[0].vuRepGiven);
         }},
        {{"-vu_rep", "-3"},
         [](Globals& g) {
             EXPECT_NEAR(g.analyseur[0].vuRepGain, 0.70795, 1e-5);
             EXPECT_FALSE(g.analyseur[0].vuRepGiven);
         }},
        {{"-vu_rep", "6"},
         [](Globals& g) {
             EXPECT_NEAR(g.analyseur[0].vuRepGain, 1.99526, 1e-4);
             EXPECT_TRUE(g.analyseur[0].vuRepGiven);
         }},
        {{"-vu_f0lim", "3,200"},
         [](Globals& g) {
             // "3,200" is split into two text fields; without a comma the second stays empty.
             EXPECT_EQ(g.analyseur[0].vuSinPartForce, "3");
             EXPECT_EQ(g.analyseur[0].vuLowSinPartLimit, "200");
         }},
        {{"-vu_f0lim", "3"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].vuLowSinPartLimit, ""); }},
        {{"-vu_peakst", "100"},
         [](Globals& g) {
             // "100" sets the slopes and leaves the maximum slope at 5, and "/3" leaves the slopes
             // at 200 and sets 3; the third part is an exponent, so 5 gives 32 and 30 gives 2^30.
             EXPECT_EQ(g.analyseur[0].vuPeakSlopes, 100);
             EXPECT_EQ(g.analyseur[0].vuPeakMaxSlope, 5.0);
         }},
        {{"-vu_peakst", "/3"},
         [](Globals& g) {
             EXPECT_EQ(g.analyseur[0].vuPeakSlopes, 200);
             EXPECT_EQ(g.analyseur[0].vuPeakMaxSlope, 3.0);
         }},
        {{"-vu_peakst", "100/3/5"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].vuPeakPowerOfTwo, 32); }},
        {{"-vu_peakst", "1/1/30"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].vuPeakPowerOfTwo, 1 << 30); }},
        {{"-vu_res", "1", "-vu_remix", "@5@,@6@"},
         [](Globals& g) {
             EXPECT_TRUE(g.analyseur[0].vuRemixResidual);
             EXPECT_EQ(g.analyseur[0].frameCode, 0x800);
         }},
        {{"-rnd_ff", "11"}, [](Globals& g) { EXPECT_EQ(g.parametres.rndMaxFreq, 11000.0f); }},
        {{"-rnd_nfbp", "0.5"}, [](Globals& g) { EXPECT_EQ(g.parametres.rndMaxFreq, 11025.0f); }},
        {{"-rnd_stval", "0.5", "-rnd_sin", "1", "-rnd_voi", "2", "-rnd_vufke", "0", "-rnd_force", "-rnd_calcpoly"},
         [](Globals& g) {
             // -rnd_vufke 0 stores false but marks the option as given, so the flag tells an
             // explicit 0 apart from no option.
             Parametres const& p = g.parametres;
             EXPECT_EQ(p.rndStartValue, 0.5f);
             EXPECT_EQ(p.rndSin, 1.0f);
             EXPECT_EQ(p.rndVoi, 2.0f);
             EXPECT_FALSE(p.rndVufKe);
             EXPECT_TRUE(p.rndVufKeGiven);
             EXPECT_TRUE(p.rndForce);
             EXPECT_TRUE(p.rndCalcPoly);
         }},
    });
}

TEST(OptionsVoicedUnvoiced, Refusals)
{
    // Message texts shared by the refusals below.
    std::string const rangef = keyText("leccmd:parameterrangef");
    std::string const ranged = keyText("leccmd:parameterranged");
    std::string const missing = keyText("leccmd:parametermissing");
    // -vu_dem refuses any value with bit 4 set, so 4 and 7 fail while 3, 8 and 11 pass, and 12 is
    // out of range; -vu_rth needs a number, unlike -vu_errlev, which stores "@2@" as text.
    runRefused({
        {{"-vu_rth", "1.5"}, "parameter", rangef},
        {{"-vu_rth", "-0.1"}, "parameter", rangef},
        {{"-vu_nument", "1"}, "parameter", rangef},
        {{"-vu_rth", "@2@"}, "parameter", missing},
        {{"-vu_fac"}, "parameter", missing},
        {{"-vu_dem", "4"}, "parameter", "invalid parameter bit 4 set in -vu_dem 4"},
        {{"-vu_dem", "7"}, "parameter", "invalid parameter bit 4 set in -vu_dem 7"},
        {{"-vu_dem", "12"}, "parameter", ranged},
        {{"-vu_repset", "0"}, "parameter", "-vu_repset:: partial numbers need to be >=1"},
        {{"-vu_repset", "3:0"}, "parameter", "-vu_repset:: partial numbers need to be >=1"},
        {{"-vu_repset", "3:"}, "parameter", "-vu_repset::range specification error"},
        {{"-vu_repset", "3:x"}, "parameter", "-vu_repset::range specification error"},
        // A reversed range and one too long to allocate are refused, not sized from their count.
        {{"-vu_repset", "5:3"}, "parameter", "-vu_repset::range specification error"},
        {{"-vu_repset", "1:2000000000"}, "parameter", "-vu_repset::range specification error"},
        // 2^31 does not fit the field.
        {{"-vu_peakst", "1/1/31"}, "parameter", ranged},
    });
}

TEST(OptionsAdaptation, ValuesReachEveryFilterWhereverTheyStand)
{
    // The filter values reach every filter whether they come before or after -Fsub and -fsub; with
    // no filter file the list stays empty, so nothing holds them.
    runAccepted({
        {{"-avalpha", "4", "-Fsub", "file.txt", "-avgamma", "2", "-fsub", "g.txt", "-avdet", "d", "out"},
         [](Globals& g) {
             EXPECT_EQ(g.filters[0][0].alpha, "4");
             EXPECT_EQ(g.filters[0][0].gamma, 2);
             EXPECT_EQ(g.filters[1][0].det, "d");
             EXPECT_EQ(g.filters[1][0].sfac, "");
         }},
        {{"-Fsub", "file.txt", "-avalpha", "4", "out"}, [](Globals& g) { EXPECT_EQ(g.filters[0][0].alpha, "4"); }},
        {{"-avsfac", "1", "-avbeta", "2", "-avrelax", "3"}, [](Globals& g) { EXPECT_TRUE(g.filters[0].empty()); }},
        {{"-avseg", "seg.txt"},
         [](Globals& g) {
             // -avseg alone turns on table output with marker kind 1, but after -OM2d the marker
             // kind 2 and type 'd' remain.
             EXPECT_EQ(g.avsegText, "seg.txt");
             EXPECT_TRUE(g.outputTable);
             EXPECT_EQ(g.outputMarkerKind, 1);
         }},
        // After "-OM2" the table settings and marker kind it chose stay.
        {{"-OM2d", "-avseg", "seg.txt"},
         [](Globals& g) {
             EXPECT_EQ(g.outputDataType, 'd');
             EXPECT_EQ(g.outputMarkerKind, 2);
         }},
    });
    std::string const ranged = keyText("leccmd:parameterranged");
    // -avgamma accepts 2 above, and refuses 0, 3 and a non-number with the same range text.
    runRefused({
        {{"-avgamma", "0"}, "parameter", ranged},
        {{"-avgamma", "3"}, "parameter", ranged},
        {{"-avgamma", "x"}, "parameter", ranged},
        {{"-avseg"}, "parameter", keyText("leccmd:parametermissing")},
    });
}

} // namespace
