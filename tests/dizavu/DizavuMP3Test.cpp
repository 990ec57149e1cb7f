// What a user hears and reads of a damaged MP3 file: the player plays the
// frames the file holds, at their rate, for the length it reports, never the
// bytes around them, and says in a line what it skips or silences; a file
// without a stream plays nothing and says so.

#include "DamagedMP3.h"
#include "DizavuFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace dizavutest {

namespace {

using DizavuMP3 = DizavuFixture;

TEST_F(DizavuMP3, ATagOverAThirdOfTheFramesPlaysTheRestAndSaysWhatIsSilent)
{
    std::string const intact = damaged_mp3::encodeSawtooth(dir.path());
    std::vector<size_t> const frames = damaged_mp3::frameStarts(intact);
    std::string const path = (dir / "tagged.mp3").string();
    testing_support::writeFile(path, damaged_mp3::withID3Size(intact, 0x7f, 0x7f));
    // The tag's size, 16383 bytes, ends inside a frame: the stream starts at the next one.
    auto const held
        = static_cast<uint64_t>(std::count_if(frames.begin(), frames.end(), [](size_t at) { return at > 16383; }));
    uint64_t const length = held * 1152;

    maxhost::Box& box = dizavu("kelt5.dizavu~");
    box.send("/open tagged.mp3");
    EXPECT_THAT(dumped(box, 2),
                Contains(AllOf(StartsWith("FullPacket"), HasSubstr("/samples " + std::to_string(length) + ";"),
                               HasSubstr("/samplerate 44100.0;"))));
    EXPECT_THAT(console(), ElementsAre(StartsWith("kelt5.dizavu~: warning: \"" + path
                                                  + "\" plays 2 frames as silence where it cannot be decoded")));
    box.send("/start");
    session->dspOn();
    session->runFor(2500);

    std::vector<double> const& output = box.signal(0, 0);
    ASSERT_GT(output.size(), length + 1000);
    // A sawtooth of 0.4 as lame encoded it peaks at 0.53: nothing louder.
    EXPECT_LT(std::fabs(*std::max_element(output.begin(), output.end(),
                                          [](double a, double b) { return std::fabs(a) < std::fabs(b); })),
              0.56);
    // It sounds but for its first two frames, and ends where it says it does.
    auto const sounding
        = std::count_if(output.begin(), output.begin() + long(length), [](double v) { return v != 0.0; });
    EXPECT_GE(uint64_t(sounding), length - 3 * 1152);
    EXPECT_TRUE(std::all_of(output.begin() + long(length), output.end(), [](double v) { return v == 0.0; }));
    std::vector<double> ends;
    for (maxhost::OutletEvent const& e : box.eventsAt(2))
        if (e.text() == "bang")
            ends.push_back(e.time);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0], double(length) * 1000.0 / 44100, 3 * 64 * 1000.0 / 44100);
    EXPECT_THAT(console(), Not(Contains(HasSubstr("error"))));
}

TEST_F(DizavuMP3, AFileWhoseFramesNeverAgreeIsRefusedInOneLine)
{
    std::string const intact = damaged_mp3::encodeSawtooth(dir.path());
    std::vector<size_t> const frames = damaged_mp3::frameStarts(intact);
    std::vector<size_t> odd;
    for (size_t i = 1; i < frames.size(); i += 2)
        odd.push_back(frames[i]);
    std::string const path = (dir / "alternating.mp3").string();
    testing_support::writeFile(path, damaged_mp3::with32kHzHeaders(intact, odd));

    maxhost::Box& box = dizavu("kelt5.dizavu~");
    box.send("/open alternating.mp3");
    EXPECT_THAT(dumped(box, 2), Not(Contains(StartsWith("FullPacket"))));
    EXPECT_THAT(console(), ElementsAre(AllOf(StartsWith("kelt5.dizavu~: error: "),
                                             HasSubstr("file \"" + path + "\" is not a valid MP3 file"))));
    box.send("/start");
    session->dspOn();
    session->runFor(300);
    std::vector<double> const& output = box.signal(0, 0);
    EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](double v) { return v == 0.0; }));
}

// The sounds a user filed the files with: 2 s of a 220 Hz sawtooth at 0.4,
// 2 s of an 880 Hz sine at 22.05 kHz, and 2 s of the sawtooth beside a 440 Hz
// sine in stereo, encoded by lame.
std::string sawtooth(std::filesystem::path const& folder, std::string const& lameOptions)
{
    return damaged_mp3::encode(folder, "sawtooth", 44100, "2 sawtooth 220 vol 0.4", lameOptions);
}

std::string stereo(std::filesystem::path const& folder)
{
    return damaged_mp3::encode(folder, "stereo", 44100, "2 sawtooth 220 sine 440 vol 0.4", "-t -m s -b 128", 2);
}

struct StreamFile {
    char const* name;
    std::string (*make)(std::filesystem::path const& folder);
    // The length reported, 0 for a file refused.
    uint64_t samples;
    // The console line's text after the file's quoted path, empty for none.
    char const* console;
};

// lame's 2 s at 128 kbit/s: 78 frames of 1152, after an Info frame unless -t
// leaves it out; the Info frame's LAME tag gives a delay of 576, the
// decoder's own is 529.
StreamFile const streamFiles[] = {
    // The second file's Info frame and frames follow the first's; only the
    // first file's delays are left out.
    {"joined.mp3",
     [](std::filesystem::path const& folder) {
         std::string const mp3 = sawtooth(folder, "-b 128");
         return mp3 + mp3;
     },
     (2 * 78 + 1) * 1152 - 576 - 529, ""},
    {"two-rates.mp3",
     [](std::filesystem::path const& folder) {
         return sawtooth(folder, "-t -b 128") + damaged_mp3::encode(folder, "sine", 22050, "2 sine 880 vol 0.4", "-t -b 64");
     },
     78 * 1152,
     "leaves out the frames of another sample rate, layer or version from byte 32600 on (MPEG-2 Layer III at 22050 Hz)"},
    // Each damaged frame is silent, with the frames that follow it until the
    // decoder is back on the stream.
    {"check-words-failing.mp3",
     [](std::filesystem::path const& folder) {
         std::string mp3 = sawtooth(folder, "-t -p -b 128");
         std::vector<size_t> const frames = damaged_mp3::frameStarts(mp3);
         for (size_t frame : {10, 20, 30})
             mp3 = damaged_mp3::withLoudestGain(mp3, frames[frame]);
         return mp3;
     },
     78 * 1152,
     "plays 7 frames as silence where it cannot be decoded (damaged side information, or a bit reservoir that reaches "
     "before the first decoded frame)"},
    {"cut-in-its-third-frame.mp3",
     [](std::filesystem::path const& folder) {
         std::string const mp3 = sawtooth(folder, "-t -b 128");
         return mp3.substr(0, damaged_mp3::frameStarts(mp3)[2] + 200);
     },
     2 * 1152, ""},
    {"free-format.mp3", [](std::filesystem::path const& folder) { return sawtooth(folder, "--freeformat -b 200"); }, 0,
     "is a free-format MP3 stream, which is not read"},
    // Files of one and two channels joined: the stream keeps the first's count.
    {"mono-then-stereo.mp3",
     [](std::filesystem::path const& folder) { return sawtooth(folder, "-t -m m -b 128") + stereo(folder); },
     2 * 78 * 1152, "starts in mono: of its stereo frames from byte 32600 on, only the left channel plays"},
    {"stereo-then-mono.mp3",
     [](std::filesystem::path const& folder) { return stereo(folder) + sawtooth(folder, "-t -m m -b 128"); },
     2 * 78 * 1152, "starts in stereo: its mono frames from byte 32600 on play in both channels"},
};

// Each plays its frames for the length it reports and nothing louder than the
// sawtooth, with one line for what it leaves out or silences, or is refused
// in one line and plays nothing.
TEST_F(DizavuMP3, JoinedAndDamagedStreamsPlayTheirFramesOrAreRefusedInOneLine)
{
    for (StreamFile const& file : streamFiles) {
        SCOPED_TRACE(file.name);
        std::string const path = (dir / file.name).string();
        testing_support::writeFile(path, file.make(dir.path()));

        maxhost::Box& box = dizavu("kelt5.dizavu~ @channels 1");
        box.send(std::string("/open ") + file.name);
        std::vector<std::string> const opened = dumped(box, 2);
        if (file.samples == 0) {
            EXPECT_THAT(opened, Not(Contains(StartsWith("FullPacket"))));
            EXPECT_THAT(console(), ElementsAre("kelt5.dizavu~: error: file \"" + path + "\" " + file.console + " "));
        } else {
            EXPECT_THAT(opened, Contains(HasSubstr("/samples " + std::to_string(file.samples) + ";")));
            std::vector<std::string> const posted = console();
            if (*file.console == '\0')
                EXPECT_THAT(posted, testing::IsEmpty());
            else
                EXPECT_THAT(posted, ElementsAre("kelt5.dizavu~: warning: \"" + path + "\" " + file.console + " "));
        }

        box.send("/start");
        session->dspOn();
        session->runFor(double(file.samples) * 1000.0 / 44100 + 300);
        session->dspOff();
        std::vector<double> const& output = box.signal(0, 0);
        auto const length = long(file.samples);
        ASSERT_GT(long(output.size()), length + 1000);
        EXPECT_LT(std::fabs(*std::max_element(output.begin(), output.end(),
                                              [](double a, double b) { return std::fabs(a) < std::fabs(b); })),
                  0.56);
        // Sounding but for the encoder's and the decoder's delays and the frames it silences.
        EXPECT_GE(std::count_if(output.begin(), output.begin() + length, [](double v) { return v != 0.0; }),
                  length - 8 * 1152);
        EXPECT_TRUE(std::all_of(output.begin() + length, output.end(), [](double v) { return v == 0.0; }));
        session->free(box);
        console(); // what /start says of a refused file
    }
}

} // namespace

} // namespace dizavutest
