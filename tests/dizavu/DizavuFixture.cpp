/*
 * Gives each test a host session whose search path is the test's fresh folder, and ways to make
 * sound files there (a sox sine per channel, or 16-bit ramps written with libsndfile), read one
 * channel back as floats, and drain what the session queued. dumped and console take what is
 * queued, so each call sees only what came since the last take.
 */
#include "DizavuFixture.h"

#include <sndfile.h>

namespace dizavutest {

DizavuFixture::DizavuFixture()
{
    maxhost::Settings settings;
    settings.searchPath = {dir.path()};
    session = std::make_unique<maxhost::Session>(settings);
}

maxhost::Box& DizavuFixture::dizavu(std::string const& boxText)
{
    maxhost::Box& box = session->create(boxText);
    session->takeEvents();
    return box;
}

std::filesystem::path DizavuFixture::writeTone(std::string const& name, int channels, double seconds, int sampleRate)
{
    std::filesystem::path const file = dir / name;
    std::string command = "sox -q -n -r " + std::to_string(sampleRate) + " -b 16 -c " + std::to_string(channels) + " '"
                          + file.string() + "' synth " + std::to_string(seconds);
    // Channel c sounds at 110 + 37c Hz, so three channels give 110, 147 and 184 Hz.
    for (int c = 0; c < channels; ++c)
        command += " sine " + std::to_string(110 + 37 * c);
    command += " gain -3";
    EXPECT_EQ(testing_support::runCommand(command), 0) << command;
    return file;
}

std::filesystem::path DizavuFixture::writeRamps(std::string const& name, int channels, long frames)
{
    std::filesystem::path const file = dir / name;
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    EXPECT_NE(sound, nullptr) << sf_strerror(nullptr);
    // The path comes back even when the file could not be made; the expectation above has already
    // failed the test.
    if (sound == nullptr)
        return file;
    std::vector<short> interleaved(static_cast<size_t>(frames * channels));
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[static_cast<size_t>(i * channels + c)] = static_cast<short>((c * 131 + i * 17) % 30000 - 15000);
    EXPECT_EQ(sf_writef_short(sound, interleaved.data(), frames), frames);
    sf_close(sound);
    return file;
}

std::vector<float> DizavuFixture::channelOf(std::filesystem::path const& file, int channel)
{
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    // A file libsndfile cannot open gives an empty vector.
    if (sound == nullptr)
        return {};
    std::vector<float> interleaved(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(sound, interleaved.data(), info.frames);
    sf_close(sound);
    std::vector<float> samples;
    for (sf_count_t i = 0; i < info.frames; ++i)
        samples.push_back(interleaved[static_cast<size_t>(i * info.channels + channel)]);
    return samples;
}

std::vector<std::string> DizavuFixture::dumped(maxhost::Box& box, int dumpOutlet)
{
    std::vector<std::string> lines;
    // Every queued event is taken; those of other boxes or outlets are lost.
    for (maxhost::OutletEvent const& e : session->takeEvents())
        if (e.objectId == box.id() && e.outlet == dumpOutlet)
            lines.push_back(e.text());
    return lines;
}

std::vector<std::string> DizavuFixture::console()
{
    std::vector<std::string> lines;
    for (maxhost::ConsoleLine const& line : session->takeConsole())
        lines.push_back(line.line());
    return lines;
}

} // namespace dizavutest
