// The object's life: when it reads, when it reports, what it keeps when an
// "open" fails, and on which thread its reports are made.

#include "CuedexFixture.h"

#include "ext.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <thread>

using namespace cuedextest;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

class Cuedex : public CuedexFixture {
protected:
    Cuedex()
    {
        // m.wav has cues at 0 and 22050 at 44100 Hz, and n.wav one cue at 96000 at 48000 Hz; with
        // @format 1 these positions are reported unchanged.
        writeWave(dir / "m.wav", {fmtChunk(44100), cueChunk({{1, 0}, {2, 22050}}), labelList({{1, "one"}, {2, "two"}}), dataChunk(8)});
        writeWave(dir / "n.wav", {fmtChunk(48000), cueChunk({{7, 96000}}), labelList({{7, "seven"}}), dataChunk(8)});
    }

    // What "m.wav" and "n.wav" report in sample frames.
    const std::vector<std::string> mReport {"1 2", "0 list one 0", "0 list two 22050"};
    // Each report is the count on outlet 1, then one list per marker on outlet 0.
    const std::vector<std::string> nReport {"1 1", "0 list seven 96000"};
};

TEST_F(Cuedex, BoxFileIsReadSilentlyAndReportedAtTheFirstBangThenOpenReportsAtOnce)
{
    // A file named in the box is read at creation but held back, and until the first bang an open
    // only replaces it silently, which is why the bang reports n.wav.
    maxhost::Box& c = cuedex("cuedex~ m.wav @format 1");
    EXPECT_THAT(sent(), IsEmpty());
    c.send("open n.wav");
    EXPECT_THAT(sent(), IsEmpty());
    c.send("bang");
    EXPECT_EQ(sent(), nReport);
    // After the first bang, an open reports at once.
    c.send("open m.wav");
    EXPECT_EQ(sent(), mReport);
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(Cuedex, WithoutBoxFileOpenReportsAtOnceAndBangBeforeAnyFileSendsNothing)
{
    maxhost::Box& c = cuedex("cuedex~ @format 1");
    // With no file yet, bang sends not even a count of 0.
    c.send("bang");
    EXPECT_THAT(sent(), IsEmpty());
    c.send("open m.wav");
    EXPECT_EQ(sent(), mReport);
    c.send("bang");
    EXPECT_EQ(sent(), mReport);
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(Cuedex, NumberInTheBoxOpensNothingAndOpenStaysSilentUntilTheFirstBang)
{
    // A number argument names no file, yet, like a file argument, it holds back reports until the
    // first bang.
    maxhost::Box& c = cuedex("cuedex~ 5 @format 1");
    c.send("open m.wav");
    EXPECT_THAT(sent(), IsEmpty());
    c.send("bang");
    EXPECT_EQ(sent(), mReport);
}

TEST_F(Cuedex, OpenWithoutNameAsksTheDialogAndCancellingChangesNothing)
{
    maxhost::Box& c = cuedex("cuedex~ @format 1");
    // Answers are used in order: the first open gets m.wav, and the second is cancelled.
    session->answerDialog(dir / "m.wav");
    session->cancelDialog();
    c.send("open");
    EXPECT_EQ(sent(), mReport);
    // Drops whatever the first open posted, so the next check sees only the cancelled open's
    // output.
    session->takeConsole();
    c.send("open");
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_THAT(session->takeConsole(), IsEmpty());
    c.send("bang");
    EXPECT_EQ(sent(), mReport);

    std::vector<maxhost::DialogRecord> shown = session->dialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].types, (std::vector<t_fourcc> {0x41494646, 0x41494643, 0x57415645, 0x53643266})); // AIFF AIFC WAVE Sd2f
}

// Each step starts from "m.wav" opened; a failure either keeps it or has
// already released it, and the following "bang" tells which.
TEST_F(Cuedex, FailuresArePostedAndKeepOrReleaseTheCurrentFile)
{
    // An .sd2 name, a RIFF file cut off in its header, a FORM whose stated size holds only its
    // form type, and plain text.
    testing_support::writeFile(dir / "old.sd2", "Sd2 data");
    testing_support::writeFile(dir / "short.wav", "RIFF!");
    testing_support::writeFile(dir / "broken.aif", "FORM\0\0\0\x04" "AIFF");
    testing_support::writeFile(dir / "notes.txt", "no sound");
    // Named pipes without a writer: found, and refused at once when opened.
    ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.aif").c_str(), 0600), 0);
    // A missing file keeps m.wav, so the bang reports it. An unsupported format releases it, so
    // the bang sends nothing. The other failures leave a current file with no markers, and the
    // bang sends "1 0".
    const struct {
        const char* message;
        const char* dialogAnswer; // answered by the open dialog; need not exist
        std::vector<std::string> atOnce;
        std::vector<std::string> errors;
        std::vector<std::string> afterBang;
    } steps[] = {
        {"open missing.wav", nullptr, {}, {"missing.wav not found"}, mReport},
        {"open old.sd2", nullptr, {}, {"old.sd2 has an unsupported format since Max5"}, {}},
        {"open", "gone.wav", {}, {"File open error: gone.wav"}, {"1 0"}},
        {"open short.wav", nullptr, {"1 0"}, {"WAVE Header looks strange: short.wav"}, {"1 0"}},
        {"open broken.aif", nullptr, {"1 0"}, {"sndfile_info error: broken.aif"}, {"1 0"}},
        {"open pipe.wav", nullptr, {},
         {"path_opensysfile: " + (dir / "pipe.wav").string() + " is not a regular file", "File open error: pipe.wav"}, {"1 0"}},
        {"open pipe.aif", nullptr, {"1 0"},
         {"sndfile_info: " + (dir / "pipe.aif").string() + " is not a regular file", "sndfile_info error: pipe.aif"}, {"1 0"}},
        {"open", "notes.txt", {}, {"notes.txt has an unsupported format"}, {}},
    };
    for (const auto& step : steps) {
        // Each step gets a fresh object, freed at the end, so no step sees the state of the one
        // before.
        maxhost::Box& c = cuedex("cuedex~ @format 1");
        c.send("open m.wav");
        // Discards m.wav's report so that only the step's own output is compared.
        sent();
        if (step.dialogAnswer != nullptr)
            session->answerDialog(dir / step.dialogAnswer);
        c.send(step.message);
        EXPECT_EQ(sent(), step.atOnce) << step.message;
        EXPECT_EQ(errors(), step.errors) << step.message;
        c.send("bang");
        EXPECT_EQ(sent(), step.afterBang) << step.message;
        session->free(c);
    }
    // The last step left a file of a type no report knows.
    maxhost::Box& c = cuedex();
    session->answerDialog(dir / "notes.txt");
    c.send("open");
    // Drops the open's unsupported-format error so that only the bang's error is checked.
    errors();
    c.send("bang");
    EXPECT_THAT(errors(), ElementsAre("Bad file type: TEXT"));
}

// A file that is there, of a type whose markers are not read, is found and
// said unsupported, not missing: it becomes the current file, whose type no
// report knows.
TEST_F(Cuedex, FileOfATypeWithoutMarkersIsFoundAndSaidUnsupported)
{
    soxSine(dir / "tone.w64", 8000);
    soxSine(dir / "tone.wav", 8000);
    // lame encodes the mp3 from the wav, and the test stops unless it exits with 0.
    ASSERT_EQ(testing_support::runCommand("lame --quiet -b 128 '" + (dir / "tone.wav").string() + "' '"
                                          + (dir / "tone.mp3").string() + "'"),
              0);
    const struct {
        const char* name;
        const char* typeCode;
    } files[] = {{"tone.mp3", "Mp3 "}, {"tone.w64", "????"}};
    for (const auto& file : files) {
        maxhost::Box& c = cuedex("cuedex~ @format 1");
        c.send("open m.wav");
        sent();
        c.send(std::string("open ") + file.name);
        EXPECT_THAT(sent(), IsEmpty()) << file.name;
        EXPECT_THAT(errors(), ElementsAre(std::string(file.name) + " has an unsupported format"));
        c.send("bang");
        EXPECT_THAT(sent(), IsEmpty()) << file.name;
        EXPECT_THAT(errors(), ElementsAre(std::string("Bad file type: ") + file.typeCode));
        session->free(c);
    }
}

TEST_F(Cuedex, NameLongerThanTheHostCanHoldIsNotFoundAndKeepsTheFile)
{
    maxhost::Box& c = cuedex("cuedex~ @format 1");
    c.send("open m.wav");
    sent();
    // Three lengths around the host's name limit; none of these files exists.
    for (size_t length : {size_t(MAX_FILENAME_CHARS - 1), size_t(MAX_FILENAME_CHARS), size_t(3 * MAX_FILENAME_CHARS)}) {
        // Four x's fewer plus ".wav" gives a name of exactly length characters.
        std::string name(length - 4, 'x');
        name += ".wav";
        // The name goes as one symbol atom, not parsed from message text.
        c.send(gensym("open"), {[&] {
                   t_atom a;
                   atom_setsym(&a, gensym(name.c_str()));
                   return a;
               }()});
        EXPECT_THAT(errors(), ElementsAre(name + " not found")) << length;
        c.send("bang");
        EXPECT_EQ(sent(), mReport) << length;
    }
}

TEST_F(Cuedex, ArgumentAndSetterErrorsChangeNothing)
{
    // Two file arguments post an error, yet the bang below still reports m.wav.
    maxhost::Box& c = cuedex("cuedex~ m.wav n.wav");
    EXPECT_THAT(errors(), ElementsAre("Too many arguments"));
    // peak and mode set the removespace and format attributes and take only 0 or 1, so these
    // rejected values leave both at 0.
    c.send("peak 2");
    c.send("mode -1");
    EXPECT_THAT(errors(), ElementsAre("Peak accepts only 0 or 1", "OutputMode accepts only 0 or 1"));
    EXPECT_EQ(object_attr_getlong(c.object(), gensym("removespace")), 0);
    EXPECT_EQ(object_attr_getlong(c.object(), gensym("format")), 0);

    c.send("peak 1");
    c.send("mode 1");
    EXPECT_EQ(object_attr_getlong(c.object(), gensym("removespace")), 1);
    EXPECT_EQ(object_attr_getlong(c.object(), gensym("format")), 1);
    // The attribute itself takes any number; anything but 0 means sample frames.
    c.send("format 5");
    c.send("bang");
    EXPECT_EQ(sent(), mReport);
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(Cuedex, OpenAndBangFromTheSchedulerReportOnTheMainThread)
{
    maxhost::Box& c = cuedex("cuedex~ @format 1");
    // Both messages are queued on the scheduler and run during runFor. With no box file, open
    // reports at once and bang reports again, which gives two reports.
    session->sendFromScheduler(c, "open m.wav");
    session->sendFromScheduler(c, "bang");
    session->runFor(1);
    std::vector<maxhost::OutletEvent> events = session->takeEvents();
    ASSERT_EQ(events.size(), 2 * mReport.size());
    for (const maxhost::OutletEvent& e : events)
        EXPECT_EQ(e.thread, maxhost::ThreadRole::Main) << e.text();
}

// A "bang" that arrives on another thread waits for the main thread, where
// "open" releases and replaces the blocks it reads: every report stays whole.
TEST_F(Cuedex, BangFromAnotherThreadNeverReadsWhileOpenReplacesTheBlocks)
{
    maxhost::Box& c = cuedex("cuedex~ @format 1");
    c.send("open m.wav");
    sent();
    const int rounds = 200;
    // 200 bangs from a second thread race 200 opens on this one, which alternate between the two
    // files.
    std::thread banger([&] {
        for (int i = 0; i < rounds; ++i)
            c.send("bang");
    });
    for (int i = 0; i < rounds; ++i)
        c.send(i % 2 == 0 ? "open n.wav" : "open m.wav");
    banger.join();
    // Lets any bang still waiting for the main thread run before the events are read.
    session->idle();

    std::vector<maxhost::OutletEvent> events = session->takeEvents();
    std::vector<std::string> lines;
    for (const maxhost::OutletEvent& e : events) {
        EXPECT_EQ(e.thread, maxhost::ThreadRole::Main);
        lines.push_back(std::to_string(e.outlet) + " " + e.text());
    }
    int reports = 0;
    // Each report is recognised by its first line ("1 2" for m.wav, anything else taken as n.wav)
    // and must match whole, so a line of another report in between breaks the match.
    for (size_t at = 0; at < lines.size(); ++reports) {
        const std::vector<std::string>& expected = lines[at] == mReport[0] ? mReport : nReport;
        ASSERT_LE(at + expected.size(), lines.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), lines.begin() + static_cast<long>(at))) << "report at " << at;
        at += expected.size();
    }
    // Every open reports at once and every bang reports too: 200 + 200.
    EXPECT_EQ(reports, 2 * rounds);
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(Cuedex, AssistTextsDescribeTheInletAndTheOutlets)
{
    maxhost::Box& c = cuedex();
    // assist(1, k) asks for inlet k's text and assist(2, k) for outlet k's; there is no inlet 1,
    // so its text is empty.
    EXPECT_EQ(c.assist(1, 0), "(msg) open Opens File and Returns Markers");
    EXPECT_EQ(c.assist(2, 0), "(Marker Name, Time) Pair");
    EXPECT_EQ(c.assist(2, 1), "Number of Markers");
    EXPECT_EQ(c.assist(1, 1), "");
    EXPECT_EQ(c.outletCount(), 2);
}

} // namespace
