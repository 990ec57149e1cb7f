// Damaged and unusual sound files played as a user plays them: each plays the
// sine it was made from, whole and for the length it reports, or plays nothing;
// what its header gets wrong is one console line. Never its header, never an
// empty file without a word.

#include "DizavuFixture.h"

#include "DamagedSoundFiles.h"

#include <gmock/gmock.h>

#include <algorithm>

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace dizavutest {

namespace {

class DizavuDamagedFiles : public DizavuFixture {};

// The reported length, from the metadata bundle sent when the file opens.
std::string samplesReported(std::vector<std::string> const& dump)
{
    for (std::string const& line : dump)
        if (auto at = line.find("/samples "); at != std::string::npos)
            return line.substr(at + 9, line.find(';', at) - at - 9);
    return "none";
}

} // namespace

TEST_F(DizavuDamagedFiles, EachPlaysItsSineOrNothingAndSaysWhy)
{
    fixtures::Sine const sine = fixtures::writeSine(dir / "sine.wav", 0.5);
    ASSERT_EQ(sine.samples.size(), 22050u);
    ASSERT_TRUE(fixtures::writeDamagedFiles(dir.path(), sine));
    std::vector<float> sineAsPlayed;
    for (int16_t v : sine.samples)
        sineAsPlayed.push_back(static_cast<float>(v) / 32768.0f);

    for (fixtures::DamagedFile const& file : fixtures::damagedFiles()) {
        SCOPED_TRACE(file.name);
        maxhost::Box& box = dizavu("kelt5.dizavu~ @channels 1");
        box.send(std::string("/open ") + file.name);
        std::vector<std::string> const opened = dumped(box, 2);
        if (*file.warning == '\0') {
            EXPECT_THAT(console(), IsEmpty());
        } else {
            EXPECT_THAT(console(), ElementsAre("kelt5.dizavu~: warning: \"" + (dir / file.name).string() + "\" "
                                               + file.warning + " "));
        }
        EXPECT_EQ(samplesReported(opened), file.playsTheSine ? "22050" : "0");
        if (*file.metadataHolds != '\0') {
            EXPECT_THAT(opened, Contains(HasSubstr(file.metadataHolds)));
        }

        box.send("/start");
        session->dspOn();
        session->runFor(600);
        session->dspOff();
        std::vector<double> const& output = box.signal(0, 0);
        ASSERT_GT(output.size(), sineAsPlayed.size());
        size_t const sounding = file.playsTheSine ? sineAsPlayed.size() : 0;
        EXPECT_TRUE(std::equal(sineAsPlayed.begin(), sineAsPlayed.begin() + static_cast<long>(sounding), output.begin()));
        EXPECT_TRUE(std::all_of(output.begin() + static_cast<long>(sounding), output.end(), [](double v) { return v == 0.0; }));
        EXPECT_THAT(console(), IsEmpty());
        session->free(box);
    }
}

} // namespace dizavutest
