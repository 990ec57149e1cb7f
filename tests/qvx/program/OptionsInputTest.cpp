/*
 * Tests input, shift, channel and time-range options, followed by output and run-control options,
 * through the runAccepted and runRefused helpers. Refusals are matched by catalogue text from
 * keyText or by a fragment of a literal message. The last case drives the pre-scan leccmd_initverb
 * directly.
 */
#include <gtest/gtest.h>

#include "LeccmdRun.h"

namespace {

using namespace qvx_test;

TEST(OptionsInput, InputsAndShifts)
{
    // A bare -t gives 0.1, but a bare -t after "-t2.5" keeps 2.5, so it does not reset an earlier
    // value.
    runAccepted({
        {{"-S", "-", "out"}, [](Globals& g) { EXPECT_STREQ(g.canal[0].fileName, "-"); }},
        {{"-Sin.wav", "out"}, [](Globals& g) { EXPECT_STREQ(g.canal[0].fileName, "in.wav"); }},
        {{"-Imem", "0.5"},
         [](Globals& g) {
             // A numeric value after -Imem is a shift in samples that marks the shift as explicit,
             // and the input file becomes "-".
             EXPECT_EQ(g.canal[0].shiftSamples, 0.5);
             EXPECT_FALSE(g.canal[0].defaultShift);
             EXPECT_STREQ(g.canal[0].fileName, "-");
         }},
        {{"-Imem", "-Z"},
         [](Globals& g) {
             // When -Imem is followed by an option, the default shift is kept. -Z then sets
             // synthesis to 1.
             EXPECT_TRUE(g.canal[0].defaultShift);
             EXPECT_EQ(g.synthesis, 1);
         }},
        {{"-I10ms"}, [](Globals& g) { EXPECT_DOUBLE_EQ(g.canal[0].shiftSec, 0.01); }},
        {{"-I2s"},
         [](Globals& g) {
             // A value in seconds clears the shift in samples, so only one of the two is set.
             EXPECT_EQ(g.canal[0].shiftSec, 2);
             EXPECT_EQ(g.canal[0].shiftSamples, 0);
         }},
        {{"-Ifile", "data.txt", "64", "out"},
         [](Globals& g) {
             // -Ifile takes a data file and then a shift in samples, and the begin position stays
             // at 0.
             EXPECT_STREQ(g.canal[0].typeData, "data.txt");
             EXPECT_EQ(g.canal[0].shiftSamples, 64);
             EXPECT_EQ(g.canal[0].beginSamples, 0);
         }},
        {{"-imem"},
         [](Globals& g) {
             // Lower-case -imem turns on the second input and names "-" for it.
             EXPECT_EQ(g.secondInput, 1);
             EXPECT_STREQ(g.canal[1].fileName, "-");
         }},
        {{"-C2"},
         [](Globals& g) {
             // The channel number is one-based on the command line and zero-based when stored, so
             // "-C2" gives index 1.
             EXPECT_EQ(g.canal[0].channelIndex, 1);
             EXPECT_TRUE(g.channelSelected);
             EXPECT_EQ(g.selectedChannel, 1);
         }},
        {{"-Ck3"},
         [](Globals& g) {
             // With "k", the channel is kept rather than selected, so channelSelected stays false.
             EXPECT_TRUE(g.canal[0].channelKeep);
             EXPECT_EQ(g.outputParams[0].channelIndexKeep, 2);
             EXPECT_FALSE(g.channelSelected);
         }},
        {{"-B1.5", "-b1.5s", "-E2s", "-e48000"},
         [](Globals& g) {
             // -B and -b set the begin of tracks 1 and 2. "2s" is stored in seconds, while a bare
             // 48000 on -e is stored in samples.
             EXPECT_EQ(g.canal[0].beginSec, 1.5);
             EXPECT_EQ(g.canal[1].beginSec, 1.5);
             EXPECT_EQ(g.canal[0].endSec, 2);
             EXPECT_EQ(g.canal[1].endSamples, 48000);
         }},
        {{"-parover", "128"}, [](Globals& g) { EXPECT_EQ(g.canal[1].parallelOverlap, 128); }},
        {{"-R1", "-r22050"},
         [](Globals& g) {
             // -R sets track 1 and -r sets track 2.
             EXPECT_EQ(g.canal[0].rParam, 1);
             EXPECT_EQ(g.canal[1].rParam, 22050);
         }},
        {{"-t"}, [](Globals& g) { EXPECT_DOUBLE_EQ(g.canal[0].tParam, 0.1); }},
        {{"-t2.5", "-t"}, [](Globals& g) { EXPECT_DOUBLE_EQ(g.canal[0].tParam, 2.5); }},
        {{"-isdata", "Sound"}, [](Globals& g) { EXPECT_TRUE(g.inputIsData[0]); }},
        {{"-numC", "0"}, [](Globals& g) { EXPECT_EQ(g.channels, 0); }},
        {{"-filepat", "a=1,,2,::b=x"},
         [](Globals& g) {
             // The name comes before "=". Values split on commas, and an empty value between two
             // commas is kept while the trailing comma adds nothing. "::" separates the tracks.
             EXPECT_EQ(g.canal[0].filePattern, "a");
             EXPECT_EQ(g.canal[0].filePatternValues, (std::vector<std::string>{"1", "", "2"}));
             EXPECT_EQ(g.canal[1].filePattern, "b");
             EXPECT_EQ(g.canal[1].filePatternValues, (std::vector<std::string>{"x"}));
         }},
        {{"-mixlist", "1 2,3"},
         [](Globals& g) {
             // A comma separates the tracks, and spaces stay within a value.
             EXPECT_EQ(g.canal[0].mixList, "1 2");
             EXPECT_EQ(g.canal[1].mixList, "3");
         }},
    });
}

TEST(OptionsInput, InputRefusals)
{
    // -parover accepts 1 to 128: the accepted case uses 128, and 0 and 129 are refused. -B refuses
    // a unit of "ms", whereas -I accepts "10ms". A zero channel number ends the run with exit -42
    // instead of a parameter refusal.
    runRefused({
        {{"-S"}, "parameter", keyText("leccmd:parametermissing")},
        {{"-Imem", "0"}, "parameter", keyText("leccmd:zshift1")},
        {{"-imem", "word"}, "parameter", keyText("leccmd:zshift2")},
        {{"-I"}, "parameter", keyText("leccmd:shift1")},
        {{"-Ifile", "-x"}, "parameter", keyText("leccmd:shift1")},
        {{"-C0"}, "exit -42", keyText("leccmd:Cflagwithoutnumber")},
        {{"-c"}, "exit -42", keyText("leccmd:cflagwithoutnumber")},
        {{"-parover", "0"}, "parameter", "-parover"},
        {{"-parover", "129"}, "parameter", "-parover"},
        {{"-R0.5"}, "parameter", keyText("leccmd:parametermissing")},
        {{"-R1e-3"}, "parameter", keyText("leccmd:parameterranged")},
        {{"-isdata", "x"}, "parameter", keyText("leccmd:isdataerror")},
        {{"-isdata"}, "parameter", keyText("leccmd:isdataerror")},
        {{"-B1000ms"}, "parameter", keyText("leccmd:unknownflag")},
        {{"-Bx"}, "parameter", keyText("leccmd:unknownflag")},
        {{"-B"}, "parameter", keyText("leccmd:parametermissing")},
        {{"-t1x"}, "parameter", keyText("leccmd:unknownflag")},
        {{"-U1"}, "parameter", keyText("leccmd:unknownflag")},
        // A negative count would size the run's per-channel vectors negatively.
        {{"-numC", "-1"}, "parameter", keyText("leccmd:parameterranged")},
        {{"-dup", "x"}, "parameter", "-dup effect not supported"},
        {{"-dup", "-x"}, "parameter", keyText("leccmd:parametermissing")},
    });
}

TEST(OptionsOutputRun, OutputAndRunControl)
{
    runAccepted({
        {{"-norm", "0.5", "-inplace", "-info", "0", "-meta", "3"},
         [](Globals& g) {
             // "-meta 3" counts as true, and "-info 0" as false.
             EXPECT_EQ(g.outputParams[0].normalise, 1);
             EXPECT_EQ(g.outputParams[0].normaliseLevel, 0.5f);
             EXPECT_EQ(g.outputParams[0].inPlace, 1);
             EXPECT_FALSE(g.outputParams[0].info);
             EXPECT_TRUE(g.outputParams[0].meta);
         }},
        {{"-norm", "x"},
         [](Globals& g) {
             // A value that is not a number is left for the walk as the output name, and the level
             // stays at 0.
             EXPECT_EQ(g.outputParams[0].normaliseLevel, 0.0f);
             EXPECT_STREQ(g.parametres.outputFileName, "x");
         }},
        {{"-mt", "4"}, [](Globals& g) { EXPECT_EQ(g.parametres.threadLimit, 4); }},
        {{"-mt", "x4"},
         [](Globals& g) {
             // Without a numeric value, the thread limit falls back to the processor count.
             EXPECT_EQ(g.parametres.threadLimit, processorCount());
             EXPECT_STREQ(g.parametres.outputFileName, "x4");
         }},
        {{"-nvec", "3"},
         [](Globals& g) {
             // "-nvec 3" clears every vector path, "1" keeps the first two, and "0" keeps all of
             // them.
             for (bool path : g.vectorPaths)
                 EXPECT_FALSE(path);
         }},
        {{"-nvec", "1"},
         [](Globals& g) {
             EXPECT_TRUE(g.vectorPaths[0] && g.vectorPaths[1]);
             EXPECT_FALSE(g.vectorPaths[2] || g.vectorPaths[3]);
         }},
        {{"-nvec", "0"},
         [](Globals& g) {
             for (bool path : g.vectorPaths)
                 EXPECT_TRUE(path);
         }},
        {{"-logfile", "-not-looked-at", "-xp_pipe123", "-ramp"}, [](Globals& g) { EXPECT_TRUE(g.parametres.ramp); }},
        {{"-oversamp", "4"},
         [](Globals& g) {
             // A single value sets synthesis oversampling and its start to 4, with a skip of 6. A
             // value of 8 gives a skip of 10.64, so the skip is not a fixed multiple of the value.
             EXPECT_EQ(g.osControl.synOversampling, 4);
             EXPECT_EQ(g.osControl.synOversamplingStart, 4);
             EXPECT_EQ(g.osControl.synSkip, 6);
         }},
        {{"-oversamp", "8"}, [](Globals& g) { EXPECT_DOUBLE_EQ(g.osControl.synSkip, 10.64); }},
        {{"-oversamp", "4/2,3"},
         [](Globals& g) {
             // The value reads as analysis[/start],synthesis[/start],skip. Here the analysis value
             // is 4 with start 2, and synthesis is 3, whose start comes out as 1.5, which equals 3
             // × 2/4.
             EXPECT_EQ(g.osControl.anaOversamplingStart, 2);
             EXPECT_EQ(g.osControl.synOversampling, 3);
             EXPECT_EQ(g.osControl.synOversamplingStart, 1.5);
         }},
        {{"-oversamp", "8,4/2,12"},
         [](Globals& g) {
             EXPECT_EQ(g.osControl.synOversamplingStart, 2);
             EXPECT_EQ(g.osControl.synSkip, 12);
         }},
        {{"-Z"},
         [](Globals& g) {
             // -Z alone sets synthesis oversampling to 7 and the skip to 10.
             EXPECT_EQ(g.osControl.synOversampling, 7);
             EXPECT_EQ(g.osControl.synSkip, 10);
         }},
    });
}

TEST(OptionsOutputRun, OutputAndRunRefusals)
{
    // -oversamp refuses values outside its range, such as 1, 65 or nan. It also refuses a
    // synthesis value larger than the analysis value, a start larger than its value, and a skip
    // out of range, as "4,,70" shows.
    runRefused({
        {{"-oversamp", "1"}, "parameter", keyText("leccmd:parameterrangef")},
        {{"-oversamp", "65"}, "parameter", keyText("leccmd:parameterrangef")},
        {{"-oversamp", "nan"}, "parameter", keyText("leccmd:parameterrangef")},
        {{"-oversamp", "4,5"}, "parameter", "refused to set synthesizer oversampling larger"},
        {{"-oversamp", "4/8"}, "parameter", "refuse to set analyzer oversampling for startup"},
        {{"-oversamp", "4,4/8"}, "parameter", "standard  synthesizer oversampling"},
        {{"-oversamp", "4,,70"}, "parameter", "-oversamp x,syntskip"},
        {{"-H48k"}, "parameter", keyText("leccmd:unknownflag")},
        {{"-H"}, "parameter", keyText("leccmd:parametermissing")},
        {{"-vx"}, "parameter", keyText("leccmd:unknownflag")},
        {{"-quietly"}, "parameter", keyText("leccmd:unknownflag")},
    });
}

TEST(OptionsOutputRun, PreScanSetsQuietAndRefusesLongerNames)
{
    LeccmdRun run({"-quiet2"});
    // outcome runs the given call and returns what it ended with, so that expectFailure can match
    // the kind and the text.
    std::string const outcome =
        run.outcome([&] { leccmd_initverb(static_cast<int>(run.argv.size()), run.argv.data()); });
    // The pre-scan refuses "-quiet2" rather than reading it as -quiet.
    expectFailure(outcome, "parameter", "leccmd_initverb::");
    LeccmdRun logfile({"-logfile", "-x"});
    // "-logfile" followed by an argument that starts with "-" is refused as having no file name.
    expectFailure(logfile.outcome([&] { leccmd_initverb(static_cast<int>(logfile.argv.size()), logfile.argv.data()); }),
                  "parameter", keyText("leccmd:logfile"));
}

} // namespace
