/*
 * Drives the option parser through LeccmdRun with -O output options. Each accepted case pairs an
 * argument list with checks on the resulting Globals, and each refused case pairs arguments with
 * an outcome kind and the expected text. The letter after -O picks the output kind, and the
 * characters after it are read for that kind as a number, a method letter, a sign or a data type.
 * A separate test checks that -Os does not consume the argument that follows it.
 */
#include <gtest/gtest.h>

#include "LeccmdRun.h"

namespace {

using namespace qvx_test;

TEST(OptionsOutputKinds, KindsAndTheirFields)
{
    // Each entry is an argument list and a check run on the globals once parsing succeeds; where
    // no type letter is given, as with -OS7 and -OG, the data type reads 'f'.
    runAccepted({
        {{"-Og3"},
         [](Globals& g) {
             EXPECT_TRUE(g.outputTemplateMode);
             EXPECT_EQ(g.outputTemplateKind, 3);
             // Kind 3 brings its own template, so the template text comes from the mode and not
             // from the argument.
             EXPECT_STREQ(g.outputTemplate, "t,amp,phase");
             EXPECT_TRUE(g.analyseur[0].envelopeOn);
             EXPECT_TRUE(g.analyseur[0].outputOptionGiven);
         }},
        // A template after ":" is refused once the mode has its own: warning only.
        {{"-Og3:t,amp"}, [](Globals& g) { EXPECT_STREQ(g.outputTemplate, "t,amp,phase"); }},
        {{"-Oa:t,amp"},
         [](Globals& g) {
             EXPECT_TRUE(g.outputAmplitudeOnly);
             EXPECT_STREQ(g.outputTemplate, "t,amp");
         }},
        {{"-OS7"},
         [](Globals& g) {
             EXPECT_TRUE(g.dataFrameOutput);
             // S with 7 sets frame output and leaves the template null, while S with 1 below fills
             // a two-column template.
             EXPECT_EQ(g.outputTemplate, nullptr);
             EXPECT_EQ(g.outputDataType, 'f');
         }},
        {{"-OS1d"},
         [](Globals& g) {
             EXPECT_EQ(g.outputTemplateKind, 1);
             EXPECT_STREQ(g.outputTemplate, "t,amp");
             EXPECT_EQ(g.outputDataType, 'd');
             EXPECT_TRUE(g.outputTable);
         }},
        {{"-OL"},
         [](Globals& g) {
             // With neither digits nor a letter the order defaults to 44 and the method to 1; in
             // -OL24n the digits set the order and 'n' selects method 2.
             EXPECT_EQ(g.analyseur[0].lsfOrder, 44);
             EXPECT_EQ(g.analyseur[0].lsfMethod, 1);
             EXPECT_TRUE(g.analyseur[0].lsfOutput);
         }},
        {{"-OL24n"},
         [](Globals& g) {
             EXPECT_EQ(g.analyseur[0].lsfOrder, 24);
             EXPECT_EQ(g.analyseur[0].lsfMethod, 2);
         }},
        {{"-OLd"},
         [](Globals& g) {
             // Here 'd' is not a method letter: it is taken as the data type and the order stays
             // at its default 44.
             EXPECT_EQ(g.outputDataType, 'd');
             EXPECT_EQ(g.analyseur[0].lsfOrder, 44);
         }},
        {{"-OT"},
         [](Globals& g) {
             EXPECT_EQ(g.outputTransientMode, 1);
             EXPECT_EQ(g.analyseur[0].frameCode, 0x800);
         }},
        {{"-OTE"}, [](Globals& g) { EXPECT_EQ(g.outputTransientMode, 5); }},
        {{"-OF+d"},
         [](Globals& g) {
             // The '+' or '-' right after F sets the sign to 1 or -1, the trailing letter is the
             // data type, and this kind also sets transient mode 2.
             EXPECT_EQ(g.outputFormantSign, 1);
             EXPECT_EQ(g.outputDataType, 'd');
             EXPECT_EQ(g.outputTransientMode, 2);
         }},
        {{"-OF-f"}, [](Globals& g) { EXPECT_EQ(g.outputFormantSign, -1); }},
        {{"-Of3"}, [](Globals& g) { EXPECT_EQ(g.outputFormantChannels, 3); }},
        {{"-OM2d"},
         [](Globals& g) {
             EXPECT_EQ(g.outputMarkerKind, 2);
             EXPECT_EQ(g.outputDataType, 'd');
         }},
        {{"-ONa"},
         [](Globals& g) {
             // The 'a' after N sets amplitude-only output, as the 'a' in -Oa does.
             EXPECT_TRUE(g.outputAmplitudeOnly);
             EXPECT_EQ(g.outputDataKind, 9);
             EXPECT_EQ(g.analyseur[0].frameCode, 0x200);
         }},
        {{"-OK12", "-Ok3"},
         [](Globals& g) {
             // Upper-case K and lower-case k are separate options that write separate fields.
             EXPECT_EQ(g.outputParamK, 12);
             EXPECT_EQ(g.outputParamk, 3);
         }},
        // A data file is taken only when it is not the last argument; "null" is consumed without one.
        {{"-OV", "out.txt", "sound.wav"},
         [](Globals& g) {
             // With three arguments the file after -OV is consumed, and sound.wav is left to
             // become the output file name.
             EXPECT_STREQ(g.outputDataFileName, "out.txt");
             EXPECT_TRUE(g.analyseur[0].outputV);
             EXPECT_STREQ(g.parametres.outputFileName, "sound.wav");
         }},
        {{"-OV", "null", "sound.wav"}, [](Globals& g) { EXPECT_EQ(g.outputDataFileName, nullptr); }},
        {{"-OV", "out.txt"},
         [](Globals& g) {
             // With only two arguments out.txt is last, so it is kept as the output file name and
             // the data file stays null.
             EXPECT_EQ(g.outputDataFileName, nullptr);
             EXPECT_STREQ(g.parametres.outputFileName, "out.txt");
         }},
        // "c" asks for glottal closure instants on the run and both tracks; another letter is the data type.
        {{"-OGcd", "-F0", "f.txt", "-Afft", "+40"},
         [](Globals& g) {
             // In -OGcd, 'c' turns detection on for the run and both analyser entries, and the
             // following 'd' sets the type.
             EXPECT_EQ(g.outputDataKind, 10);
             EXPECT_TRUE(g.outputGciDetection);
             EXPECT_TRUE(g.analyseur[0].gciDetection);
             EXPECT_TRUE(g.analyseur[1].gciDetection);
             EXPECT_EQ(g.outputDataType, 'd');
             EXPECT_STREQ(g.analyseur[0].glottisRange1.c_str(), "-1");
         }},
        {{"-OG", "-F0", "f.txt"},
         [](Globals& g) {
             // Without 'c', detection stays off on the run and on the first analyser, and the type
             // keeps 'f'.
             EXPECT_FALSE(g.outputGciDetection);
             EXPECT_FALSE(g.analyseur[0].gciDetection);
             EXPECT_EQ(g.outputDataType, 'f');
         }},
        {{"-Osfloat"},
         [](Globals& g) {
             // -Os records a sound format on the first output parameters without marking the
             // analyser output as chosen.
             EXPECT_TRUE(g.outputParams[0].soundFormatGiven);
             EXPECT_FALSE(g.analyseur[0].outputChosen);
         }},
    });
}

TEST(OptionsOutputKinds, SoundFormatLeavesTheNextArgumentToTheWalk)
{
    // The next argument is not taken as a data file: the walk refuses it as an output file that is not last.
    LeccmdRun run({"-Osfloat", "data.txt", "out"});
    // The failure comes from the argument walk: data.txt is an output file that is not last, which
    // gives the outputfilepos text.
    expectFailure(run.parseOutcome(), "parameter", keyText("leccmd:outputfilepos"));
}

TEST(OptionsOutputKinds, Refusals)
{
    // Each refused case names the outcome kind and the text expected with it; most texts are
    // looked up by key through keyText.
    runRefused({
        {{"-Og8"}, "parameter", keyText("leccmd:gabmodeerror")},
        {{"-OS"}, "parameter", keyText("leccmd:gabmodeerror")},
        {{"-Oz"}, "parameter", keyText("leccmd:unknowndataformat")},
        {{"-O"}, "parameter", keyText("leccmd:unknowndataformat")},
        {{"-OFx"}, "parameter", keyText("leccmd:unknowndataformat")},
        {{"-OM3"}, "parameter", keyText("leccmd:parameterranged")},
        {{"-OL23n"}, "parameter", "LSF computation: Odd order with Newton's method is not yet implemented"},
        {{"-OL24x"}, "parameter", "LSF computation: Unknown method 'x'"},
        // Glottis output needs the f0 file first, whatever else is missing.
        {{"-OGc"}, "parameter", "f0 file is necessary for any glottis analysis"},
    });
}

} // namespace
