/*
 * Tests how the command line sets up analysis per track: methods, windows, FFT sizes and phase.
 * runAccepted takes argument lists, each paired with checks on the resulting Globals. runRefused
 * pairs each list with the expected outcome kind, either "parameter" or "exit -42", and with text
 * the message must contain. Upper-case letters address track 1 (analyseur[0], canal[0]) and
 * lower-case letters address track 2.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LeccmdRun.h"
#include "grelm/CodeNames.h"

namespace {

using namespace qvx_test;

TEST(OptionsAnalysis, KindsAndOrders)
{
    runAccepted({
        {{"-Alpc", "12"},
         [](Globals& g) {
             // The LPC order is kept as text, not parsed into a number.
             EXPECT_EQ(g.analyseur[0].lpcOrder, "12");
             EXPECT_TRUE(g.anaKindGiven);
             EXPECT_TRUE(g.outputIsData);
             EXPECT_EQ(g.outputTemplateKind, 3);
         }},
        {{"-Alpc", "-N", "512"},
         [](Globals& g) {
             // A following argument that starts with "-" is not taken as the order, so the order
             // stays empty and "-N 512" is still parsed.
             EXPECT_EQ(g.analyseur[0].lpcOrder, "");
             EXPECT_EQ(g.analyseur[0].fftSize, 512);
         }},
        {{"-Afft", "1000Hz"},
         [](Globals& g) {
             // A value ending in "Hz" selects a true envelope limited to that frequency.
             EXPECT_EQ(g.analyseur[0].envKind, 0x10b);
             EXPECT_TRUE(g.analyseur[0].trueEnvelope);
             EXPECT_EQ(g.analyseur[0].envMaxFreq, 1000);
         }},
        {{"-Afft", "24"},
         [](Globals& g) {
             // A plain number is taken as the order instead, with a different envKind.
             EXPECT_EQ(g.analyseur[0].lpcOrder, "24");
             EXPECT_EQ(g.analyseur[0].envKind, 0x104);
         }},
        {{"-Afft", "+3,1.5"},
         [](Globals& g) {
             // "+3,1.5" reads as order 3, with the plus flag set and a factor of 1.5.
             EXPECT_EQ(g.analyseur[0].envOrder, 3);
             EXPECT_TRUE(g.analyseur[0].envOrderPlus);
             EXPECT_EQ(g.analyseur[0].envOrderFactor, 1.5f);
         }},
        {{"-Afreeze", "10"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].freezeParam, 10); }},
        {{"-Aced"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].kind, "ced"); }},
        {{"-Aced", "2000Hz"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].envMaxFreq, 2000); }},
        {{"-Atenv", "+40Hz,3"},
         [](Globals& g) {
             // For -Atenv, "+40Hz,3" puts 40 into envMaxFreq rather than into an order, and 3
             // becomes the factor.
             EXPECT_EQ(g.analyseur[0].envMaxFreq, 40);
             EXPECT_EQ(g.analyseur[0].envOrderFactor, 3.0f);
             EXPECT_TRUE(g.analyseur[0].envOrderPlus);
         }},
        {{"-Amask", "amp", "6", "n20"},
         [](Globals& g) {
             EXPECT_EQ(g.analyseur[0].maskType, MASK_AMP);
             // "6" is a threshold in dB turned into a linear amplitude: 10^(-6/20) ≈ 0.501. "n20"
             // sets the output peak count to 20.
             EXPECT_NEAR(g.analyseur[0].peakThreshold, 0.501, 1e-3);
             EXPECT_EQ(g.outputPeakCount, 20);
         }},
        {{"-Apic", "w3"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].picWidth, 3); }},
        {{"-Apic", "12"},
         [](Globals& g) { EXPECT_NEAR(g.analyseur[0].peakThreshold, std::pow(10.0, -12.0 / 20.0), 1e-6); }},
        {{"-Aformant_ced", "n4", "20"},
         [](Globals& g) {
             // "n4" sets both the formant count and the output peak count to 4, and "20" becomes
             // the envelope order.
             EXPECT_EQ(g.analyseur[0].formantCount, 4.0f);
             EXPECT_EQ(g.analyseur[0].envOrder, 20);
             EXPECT_EQ(g.outputPeakCount, 4);
         }},
        {{"-Araw"}, [](Globals& g) { EXPECT_EQ(g.rawAnalysisMode[0], 2); }},
        {{"-A-x"},
         [](Globals& g) {
             // "-A-x" switches analysis off entirely and disables track 1's analyser.
             EXPECT_TRUE(g.noAnalysis);
             EXPECT_FALSE(g.analyseur[0].enabled);
         }},
        {{"-atenv", "30"},
         [](Globals& g) {
             // Lower-case -a configures track 2 and sets its own kind-given flag.
             EXPECT_TRUE(g.analyseur[1].enabled);
             EXPECT_EQ(g.analyseur[1].envOrder, 30);
             EXPECT_TRUE(g.anaKindGiven2);
         }},
    });
}

TEST(OptionsAnalysis, WindowsFftSizesAndPhase)
{
    runAccepted({
        {{"-M2048"}, [](Globals& g) { EXPECT_EQ(g.canal[0].windowSamples, 2048); }},
        {{"-Mautofoo", "param"},
         [](Globals& g) {
             // Any text after "-Mauto" still selects the automatic window, and the next argument
             // becomes its parameter.
             EXPECT_TRUE(g.canal[0].autoWindow);
             EXPECT_EQ(g.canal[0].autoWindowParam, "param");
         }},
        {{"-Wrect", "-wblackman"},
         [](Globals& g) {
             // Names are stored as checkWindowName returns them, so "rect" is compared against the
             // result for "rectangular".
             EXPECT_EQ(g.analyseur[0].windowName, checkWindowName("rectangular"));
             EXPECT_EQ(g.analyseur[1].windowName, checkWindowName("blackman"));
         }},
        {{"-N4096"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].fftSize, 4096); }},
        {{"-N", "4096"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].fftSize, 4096); }},
        {{"-Np2"},
         [](Globals& g) {
             // "-Np2" sets the factor on analyseur[1] and leaves track 1's FFT size at 0.
             EXPECT_EQ(g.analyseur[1].fftSizeFactor, 2);
             EXPECT_EQ(g.analyseur[0].fftSize, 0);
         }},
        {{"-n512"}, [](Globals& g) { EXPECT_EQ(g.analyseur[1].fftSize, 512); }},
        {{"-winn", "3"}, [](Globals& g) { EXPECT_EQ(g.winnValue[1], 3); }},
        {{"-ns"}, [](Globals& g) { EXPECT_TRUE(g.analyseur[1].nsFlag); }},
        {{"-P", "-D2"},
         [](Globals& g) {
             // A bare -P turns phase off, and a later -D2 then gives frameCode 0x800, whereas
             // "-Pn" gives 0x400.
             EXPECT_FALSE(g.analyseur[0].keepPhase);
             EXPECT_EQ(g.analyseur[0].frameCode, 0x800);
         }},
        {{"-P1"}, [](Globals& g) { EXPECT_TRUE(g.analyseur[0].keepPhase); }},
        {{"-Pn", "-D2"}, [](Globals& g) { EXPECT_EQ(g.analyseur[0].frameCode, 0x400); }},
    });
}

TEST(OptionsAnalysis, Refusals)
{
    // Each method that needs a value is refused when none follows or when the next argument starts
    // with "-". Track numbers in the messages are one-based. "-Np" accepts 0 to 30, whether the
    // value is attached or separate, while a negative value fails earlier as a wrong FFT size.
    runRefused({
        {{"-Afreeze"}, "parameter", "Invalid analysis method <freeze> selected for analysis in track 1"},
        {{"-Afreeze", "-x"}, "parameter", "Invalid analysis method <freeze>"},
        {{"-Abogus"}, "parameter", "Invalid analysis method <bogus> selected for analysis in track 1"},
        {{"-aced"}, "parameter", "Invalid analysis method <ced> selected for analysis in track 2"},
        {{"-amask"}, "parameter", "selected for analysis in track 2"},
        {{"-Amask", "bogus"}, "exit -42", keyText("leccmd:badmasktype")},
        {{"-Wbogus"}, "parameter", keyText("window:unknown")},
        {{"-N0"}, "parameter", keyText("leccmd:wrongfftsize")},
        {{"-N", "x"}, "parameter", keyText("leccmd:parametermissing")},
        {{"-Np-1"}, "parameter", keyText("leccmd:wrongfftsize")},
        {{"-Np31"}, "parameter", "value out of range [0, 30] for option -Np: 31"},
        {{"-Np", "1024"}, "parameter", "value out of range [0, 30] for option -Np: 1024"},
        {{"-n"}, "parameter", keyText("leccmd:wrongfftsize")},
        {{"-Px"}, "parameter", keyText("leccmd:notnumber")},
        {{"-winn", "0"}, "parameter", keyText("leccmd:parameterranged")},
        {{"-winn", "x"}, "parameter", keyText("leccmd:parametermissing")},
    });
}

} // namespace
