// What the object reports for each marker source: labelled cue points and
// sampler loops of WAVE files, marker chunks of AIFF and AIFC files, and
// files whose counts and sizes claim more than they hold.

#include "CuedexFixture.h"

#include <gmock/gmock.h>

#include <fstream>

using namespace cuedextest;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class MarkerFormats : public CuedexFixture {
protected:
    std::vector<std::string> report(const std::string& file, const std::string& attributes = "@format 1")
    {
        maxhost::Box& c = cuedex("cuedex~ " + attributes);
        c.send("open \"" + file + "\"");
        std::vector<std::string> lines = sent();
        session->free(c);
        return lines;
    }
};

TEST_F(MarkerFormats, LibsndfileCuesAndLoopsWithALabelListInMillisecondsAndSamples)
{
    sndfileWave(dir / "w.wav", 44100, {{1, 44100}, {2, 0}, {3, 88200}}, {{44100, 88201}});
    insertAfterHeader(dir / "w.wav", labelList({{2, "start"}, {1, "one second"}, {3, ""}}));
    // Labels come in the order of the label list; an empty label is named by its cue point.
    // Cue points are converted in 32-bit float, loops in 64-bit float.
    EXPECT_THAT(report("w.wav", ""), ElementsAre("1 5", "0 list start 0.0", "0 list \"one second\" 1000.0000610351562",
                                                 "0 list \"3\" 2000.0001220703125", "0 list \"beg loop\" 1000.0",
                                                 "0 list \"end loop\" 2000.0"));
    EXPECT_THAT(report("w.wav"), ElementsAre("1 5", "0 list start 0", "0 list \"one second\" 44100", "0 list \"3\" 88200",
                                             "0 list \"beg loop\" 44100", "0 list \"end loop\" 88200"));

    sndfileWave(dir / "r.wav", 48000, {{0, 48000}}, {{48000, 48001}});
    insertAfterHeader(dir / "r.wav", labelList({{0, ""}}));
    EXPECT_THAT(report("r.wav", "@format 0"),
                ElementsAre("1 3", "0 list \"0\" 1000.0", "0 list \"beg loop\" 1000.0", "0 list \"end loop\" 1000.0"));
}

TEST_F(MarkerFormats, LoopsAreReportedOnlyBesideLabelledCuePoints)
{
    sndfileWave(dir / "nolabels.wav", 44100, {{1, 10}}, {{100, 200}});
    sndfileWave(dir / "nocues.wav", 44100, {}, {{100, 200}});
    insertAfterHeader(dir / "nocues.wav", labelList({{1, "a"}}));
    EXPECT_THAT(report("nolabels.wav"), ElementsAre("1 0"));
    EXPECT_THAT(report("nocues.wav"), ElementsAre("1 0"));
    EXPECT_THAT(errors(), IsEmpty());
}

// The count announces the lists that follow: a cue point without a label, or
// a label of no cue point, is not one of them.
TEST_F(MarkerFormats, CountIsTheListsThatFollowAndAStrangerLabelIsAnInconsistency)
{
    writeWave(dir / "w.wav", {fmtChunk(8000), cueChunk({{1, 10}, {2, 20}, {3, 30}}),
                              labelList({{3, "pad "}, {9, "ghost"}, {1, "a"}}), dataChunk(4)});
    // "removespace" is for AIFF names only.
    EXPECT_THAT(report("w.wav", "@format 1 @removespace 1"), ElementsAre("1 2", "0 list \"pad \" 30", "0 list a 10"));
    EXPECT_THAT(errors(), ElementsAre("Inconsistency in the WAVE header"));
}

TEST_F(MarkerFormats, ChunkWalk)
{
    const std::string cue = cueChunk({{1, 5}, {2, 7}});
    const std::string labels = labelList({{1, "a"}, {2, "b"}});
    const struct {
        const char* what;
        std::vector<std::string> chunks;
        std::vector<std::string> expected;
    } cases[] = {
        {"two sampler chunks: the first one's loops, and the walk goes on",
         {fmtChunk(8000), smplChunk({{10, 20}}), smplChunk({{30, 40}, {50, 60}}), cue, labels, dataChunk(2)},
         {"1 4", "0 list a 5", "0 list b 7", "0 list \"beg loop\" 10", "0 list \"end loop\" 20"}},
        {"odd-sized chunk: its pad byte is skipped",
         {fmtChunk(8000), riffChunk("junk", "abc"), cue, labels, dataChunk(2)},
         {"1 2", "0 list a 5", "0 list b 7"}},
        {"cue points without a list", {fmtChunk(8000), cue, dataChunk(2)}, {"1 0"}},
        {"an information list after the labels keeps the labels",
         {fmtChunk(8000), cue, labels, infoList("writer"), smplChunk({{1, 2}}), dataChunk(2)},
         {"1 4", "0 list a 5", "0 list b 7", "0 list \"beg loop\" 1", "0 list \"end loop\" 2"}},
        {"an information list alone gives the loops and counts them alone",
         {fmtChunk(8000), cue, infoList("writer"), smplChunk({{1, 2}}), dataChunk(2)},
         {"1 2", "0 list \"beg loop\" 1", "0 list \"end loop\" 2"}},
    };
    for (const auto& c : cases) {
        writeWave(dir / "c.wav", c.chunks);
        EXPECT_EQ(report("c.wav"), c.expected) << c.what;
    }
    EXPECT_THAT(errors(), IsEmpty());
}

// A file written by another tool: ffmpeg puts its information list before the
// sound data; the labels are inserted ahead of it.
TEST_F(MarkerFormats, LabelsSurviveTheInformationListOfFfmpeg)
{
    ASSERT_TRUE(testing_support::haveProgram("ffmpeg"));
    std::string command = "ffmpeg -v error -f lavfi -i 'sine=frequency=440:duration=0.1:sample_rate=48000' -y '" +
                          (dir / "f.wav").string() + "'";
    ASSERT_EQ(testing_support::runCommand(command), 0);
    ASSERT_NE(testing_support::readFile(dir / "f.wav").find("INFO"), std::string::npos);
    insertAfterHeader(dir / "f.wav", cueChunk({{1, 480}}) + labelList({{1, "ten ms"}}));
    EXPECT_THAT(report("f.wav", "@format 0"), ElementsAre("1 1", "0 list \"ten ms\" 10.0"));
}

// Counts and sizes are believed only as far as the bytes reach.
TEST_F(MarkerFormats, StatedCountsAndSizesBeyondTheBytesReadNoFurther)
{
    std::string cueOf1000 = cueChunk({{1, 5}, {2, 7}});
    cueOf1000.replace(8, 4, le32(1000));
    std::string smplOf5 = smplChunk({{1, 2}});
    smplOf5.replace(8 + 28, 4, le32(5));
    const std::string labels = labelList({{1, "a"}, {2, "b"}});
    const std::string cue = cueChunk({{1, 5}, {2, 7}});
    const struct {
        const char* what;
        std::vector<std::string> chunks;
        std::vector<std::string> expected;
    } cases[] = {
        {"cue count beyond its chunk", {fmtChunk(8000), cueOf1000, labels}, {"1 2", "0 list a 5", "0 list b 7"}},
        {"loop count beyond its chunk", {fmtChunk(8000), cue, labels, smplOf5},
         {"1 4", "0 list a 5", "0 list b 7", "0 list \"beg loop\" 1", "0 list \"end loop\" 2"}},
        {"label without its terminating zero at the end of the file",
         {fmtChunk(8000), cue, riffChunk("LIST", "adtl" "labl" + le32(8) + le32(2) + "bee")},
         {"1 1", "0 list bee 7"}},
        {"label list running past the end of the file",
         {fmtChunk(8000), cue, riffChunkSized("LIST", 0xfffffff0u, labels.substr(8, 20))},
         {"1 1", "0 list a 5"}},
        {"cue chunk cut off in its second point",
         {fmtChunk(8000), labels, riffChunkSized("cue ", 52, cue.substr(8, 40))},
         {"1 1", "0 list a 5"}},
        {"sampler chunk cut off before its count", {fmtChunk(8000), cue, labels, riffChunkSized("smpl", 60, std::string(20, '\0'))},
         {"1 2", "0 list a 5", "0 list b 7"}},
        {"chunk skipped past the end of the file keeps what came before",
         {fmtChunk(8000), cue, labels, riffChunkSized("junk", 0x7ffffff0u, "xy")},
         {"1 2", "0 list a 5", "0 list b 7"}},
    };
    for (const auto& c : cases) {
        writeWave(dir / "c.wav", c.chunks);
        EXPECT_EQ(report("c.wav"), c.expected) << c.what;
    }
    EXPECT_THAT(errors(), IsEmpty());
}

// The most address space the process has held so far.
long peakVirtualKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmPeak:", 0) == 0)
            return std::stol(line.substr(7));
    return -1;
}

// A block sized by the stated 4 GB would raise the peak by that much, even
// if it were shrunk to the bytes read afterwards.
TEST_F(MarkerFormats, ChunkSizesReserveNoMoreThanTheFileHolds)
{
    const std::string labels = labelList({{1, "a"}});
    writeWave(dir / "big.wav", {fmtChunk(8000), cueChunk({{1, 5}}), riffChunkSized("LIST", 0xfffffff0u, labels.substr(8))});
    maxhost::Box& c = cuedex("cuedex~ @format 1");
    long before = peakVirtualKilobytes();
    c.send("open big.wav");
    long after = peakVirtualKilobytes();
    EXPECT_THAT(sent(), ElementsAre("1 1", "0 list a 5"));
    ASSERT_GT(before, 0);
    EXPECT_LT(after - before, 1024 * 1024) << "kilobytes of address space taken while reading a list of a few bytes";
}

TEST_F(MarkerFormats, AiffAndAifcMarkersWithTheirNames)
{
    const std::string longName(200, 'n');
    const std::vector<Marker> markers {{1, 44100, "one second"}, {2, 0, ""}, {3, 441, " "}, {4, 4410, "pad "},
                                       {5, 22050, longName}, {6, 88200, "after"}};
    soxSine(dir / "m.aif", 44100);
    insertAfterHeader(dir / "m.aif", markerChunk(markers));
    EXPECT_THAT(report("m.aif", ""),
                ElementsAre("1 6", "0 list \"one second\" 1000.0000610351562", "0 list \"2\" 0.0", "0 list \" \" 10.0",
                            "0 list \"pad \" 100.0", "0 list " + longName + " 500.0000305175781",
                            "0 list after 2000.0001220703125"));
    // One trailing space goes with "removespace"; a name that was only a space becomes empty.
    EXPECT_THAT(report("m.aif", "@removespace 1 @format 1"),
                ElementsAre("1 6", "0 list \"one second\" 44100", "0 list \"2\" 0", "0 list \"\" 441", "0 list pad 4410",
                            "0 list " + longName + " 22050", "0 list after 88200"));

    soxSine(dir / "c.aifc", 48000, "-e signed-integer");
    // Positions are unsigned: the last one a marker can hold is far on, not before the start.
    insertAfterHeader(dir / "c.aifc", markerChunk({{7, 48000, "late"}, {8, -1, "last"}}));
    EXPECT_THAT(report("c.aifc", "@format 0"), ElementsAre("1 2", "0 list late 1000.0", "0 list last 89478488.0"));
    EXPECT_THAT(report("c.aifc"), ElementsAre("1 2", "0 list late 48000", "0 list last 4294967295"));
}

// A rate of 0, or none at all, gives no milliseconds: the times come in
// sample frames with a warning, never infinite, not a number, or at the rate
// of the file read before.
TEST_F(MarkerFormats, TimesWithoutAUsableRateAreInSamplesWithAWarning)
{
    const std::string cue = cueChunk({{1, 4800}});
    const std::string labels = labelList({{1, "a"}});
    writeWave(dir / "zero.wav", {fmtChunk(0), cue, labels, smplChunk({{10, 20}}), dataChunk(2)});
    writeWave(dir / "r48.wav", {fmtChunk(48000), cue, labels, dataChunk(2)});
    writeWave(dir / "nofmt.wav", {cue, labels, dataChunk(2)});
    soxSine(dir / "zero.aif", 44100);
    insertAfterHeader(dir / "zero.aif", markerChunk({{1, 4410, "b"}}));
    std::string aiff = testing_support::readFile(dir / "zero.aif");
    size_t const rate = aiff.find("COMM") + 16; // the 80-bit rate after channels, frames and bits
    aiff.replace(rate, 10, std::string(10, '\0'));
    testing_support::writeFile(dir / "zero.aif", aiff);

    maxhost::Box& c = cuedex("cuedex~");
    c.send("open zero.wav");
    EXPECT_THAT(sent(), ElementsAre("1 3", "0 list a 4800", "0 list \"beg loop\" 10", "0 list \"end loop\" 20"));
    EXPECT_THAT(warnings(), ElementsAre("zero.wav has no usable sample rate: marker times are in samples"));
    c.send("open r48.wav");
    EXPECT_THAT(sent(), ElementsAre("1 1", "0 list a 100.0"));
    c.send("open nofmt.wav");
    EXPECT_THAT(sent(), ElementsAre("1 1", "0 list a 4800"));
    EXPECT_THAT(warnings(), ElementsAre("nofmt.wav has no usable sample rate: marker times are in samples"));
    c.send("open zero.aif");
    EXPECT_THAT(sent(), ElementsAre("1 1", "0 list b 4410"));
    EXPECT_THAT(warnings(), ElementsAre("zero.aif has no usable sample rate: marker times are in samples"));
    // In samples already, or with nothing to report, there is nothing to warn about.
    c.send("mode 1");
    c.send("bang");
    EXPECT_THAT(sent(), ElementsAre("1 1", "0 list b 4410"));
    c.send("mode 0");
    writeWave(dir / "none.wav", {fmtChunk(0), dataChunk(2)});
    c.send("open none.wav");
    EXPECT_THAT(sent(), ElementsAre("1 0"));
    EXPECT_THAT(warnings(), IsEmpty());
}

TEST_F(MarkerFormats, AiffWithoutMarkersOrWithACountBeyondItsChunk)
{
    soxSine(dir / "plain.aif", 44100);
    EXPECT_THAT(report("plain.aif"), ElementsAre("1 0"));

    std::string chunk = markerChunk({{1, 10, "a"}, {2, 20, "bb"}});
    chunk[8] = 0;
    chunk[9] = 5;
    soxSine(dir / "five.aif", 44100);
    insertAfterHeader(dir / "five.aif", chunk);
    EXPECT_THAT(report("five.aif"), ElementsAre("1 2", "0 list a 10", "0 list bb 20"));
    EXPECT_THAT(errors(), IsEmpty());
}

} // namespace
