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

} // namespace

} // namespace dizavutest
