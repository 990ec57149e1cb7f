/*
 * Runs CoreAudioFileReader on files that ffmpeg encodes into a temporary directory, using ffmpeg's
 * own decode as the reference. Files reach the reader through AudioFileReader::CreateReaderFor and
 * are read in long and scattered blocks. They are also played through the test player's OSC /open
 * and /start. Further tests pin down reads past the decodable frames, and files that no other
 * reader claims.
 */
#include "PlayerTestSupport.h"
#include "SoundFileFixtures.h"
#include "ThrownMessage.h"
#include "audiofiles/AudioFileReader.h"
#include "audiofiles/CoreAudioFileReader.h"
#include "files/File.h"
#include "memory/AudioBuffer.h"
#include "osc/OscMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using kvx::AudioFileReader;

namespace {

class SystemReaderTest : public fixtures::FileTest {
protected:
    // ffmpeg writes two seconds of a chirp per channel.
    std::string encode(std::string const& name, std::string const& arguments, int rate = 44100)
    {
        // Two seconds at the given rate, so at least twice the rate in frames; the path is
        // single-quoted for the shell.
        std::string const path = (dir / name).string();
        fixtures::make("ffmpeg -v error -nostdin -y -f lavfi -i \"aevalsrc='sin(2*PI*(200+400*t)*t)|0.5*sin(2*PI*(900-300*t)*t)':s="
                       + std::to_string(rate) + ":d=2\" " + arguments + " '" + path + "'");
        return path;
    }

    // ffmpeg's own decoding, channel by channel.
    static std::vector<std::vector<float>> decodeWithFfmpeg(std::string const& path, unsigned channels)
    {
        // ffmpeg writes interleaved 32-bit floats to standard output, and sample i belongs to
        // channel i % channels.
        std::string const raw = testing_support::commandOutput("ffmpeg -v error -nostdin -i '" + path + "' -f f32le -");
        std::vector<std::vector<float>> out(channels);
        for (size_t i = 0; i < raw.size() / sizeof(float); ++i) {
            float v;
            std::memcpy(&v, raw.data() + i * sizeof(float), sizeof v);
            out[i % channels].push_back(v);
        }
        return out;
    }

    std::unique_ptr<AudioFileReader> open(std::string const& path)
    {
        return AudioFileReader::CreateReaderFor(kvx::File(path.c_str()));
    }
};

TEST_F(SystemReaderTest, M4aAndCafOpenThroughTheFactoryAndReadAsFfmpegDecodes)
{
    struct Case {
        char const* name;
        char const* arguments;
        char const* format;
        int rate;
    } const cases[] = {
        {"song.m4a", "-ac 2 -c:a aac -aac_pns 0", "M4A File", 44100},
        {"loop.caf", "-ac 2 -c:a pcm_s24le", "CAF File", 48000},
        {"take.Caf", "-ac 2 -c:a alac", "CAF File", 48000},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = encode(c.name, c.arguments, c.rate);
        auto reader = open(path);
        // The mixed-case ".Caf" also reaches this reader, and every case reports 32-bit floating
        // point whatever its encoding.
        ASSERT_NE(dynamic_cast<kvx::CoreAudioFileReader*>(reader.get()), nullptr);
        auto const& metadata = reader->GetMetadata();
        EXPECT_EQ(metadata.format, kvx::String(c.format));
        EXPECT_EQ(metadata.bitDepth, 32u);
        EXPECT_TRUE(metadata.isFloatingPoint);
        EXPECT_EQ(reader->GetSamplerate(), c.rate);
        EXPECT_EQ(reader->GetNumChannels(), 2u);
        EXPECT_EQ(reader->GetDefaultFileExtensionForThisFormat(), kvx::String());
        EXPECT_EQ(reader->GetFileName(), kvx::String(path));

        // A long read in service steps, then reads that jump about.
        auto const reference = decodeWithFfmpeg(path, 2);
        // Only frames both decoders give are compared, since the stated length may exceed what
        // ffmpeg decodes.
        uint64_t const decodable = std::min<uint64_t>(reader->GetLengthInSamples(), reference[0].size());
        ASSERT_GE(decodable, uint64_t(2 * c.rate));
        // Three buffer channels for a two-channel file: the third is filled with 7 before each
        // read and must keep it, so the reader writes only the file's channels.
        kvx::AudioBuffer<float> buffer(3, 20000);
        // Starts at 0, one buffer on, one second in, an odd 17 and the last full buffer, jumping
        // back and forth.
        for (uint64_t start : {uint64_t(0), uint64_t(20000), uint64_t(c.rate), uint64_t(17), decodable - 20000}) {
            std::fill_n(buffer.GetWritePointer(2), 20000, 7.0f);
            ASSERT_TRUE(reader->ReadSamples(buffer, 0, 20000, start)) << start;
            float largest = 0;
            for (unsigned ch = 0; ch < 2; ++ch)
                for (uint64_t n = 0; n < 20000; ++n)
                    largest = std::max(largest, std::fabs(buffer.GetReadPointer(ch)[n] - reference[ch][start + n]));
            EXPECT_LE(largest, 1e-6f) << "from frame " << start;
            EXPECT_EQ(buffer.GetReadPointer(2)[19999], 7.0f) << "a buffer channel beyond the file's";
        }
    }
}

TEST_F(SystemReaderTest, M4aAndCafPlayThroughThePlayer)
{
    using player_test::RecordingListener;
    constexpr unsigned blockSize = 64;
    for (auto const& [name, arguments] : {std::pair{"song.m4a", "-ac 2 -c:a aac -aac_pns 0"},
                                          std::pair{"loop.caf", "-ac 2 -c:a pcm_s24le"}}) {
        SCOPED_TRACE(name);
        std::string const path = encode(name, arguments, 48000);
        auto const reference = decodeWithFfmpeg(path, 2);
        uint64_t const length = open(path)->GetLengthInSamples();
        uint64_t const decodable = std::min<uint64_t>(length, reference[0].size());
        ASSERT_GE(decodable, 96000u);

        RecordingListener listener;
        player_test::TestPlayer player(2, 192000);
        player.Configure(48000.0, blockSize, true);
        player.AddListener(&listener);
        kvx::OscMessage openFile{kvx::OscAddressPattern("/open")};
        openFile.Add(path.c_str());
        ASSERT_TRUE(player_test::send(player, openFile));
        ASSERT_TRUE(player_test::send(player, kvx::OscMessage(kvx::OscAddressPattern("/start"))));
        player.fillRing(length);
        // Four blocks beyond the file's length carry the player past its end, so the end report
        // can come.
        auto const output = player_test::runBlocks(player, static_cast<unsigned>(length / blockSize + 4), blockSize);

        float largest = 0;
        for (unsigned ch = 0; ch < 2; ++ch)
            for (uint64_t n = 0; n < decodable; ++n)
                largest = std::max(largest, std::fabs(output.channels[ch][n] - reference[ch][n]));
        EXPECT_LE(largest, 1e-6f);
        // The end is reported exactly once.
        EXPECT_EQ(listener.count(RecordingListener::Report::end), 1);
        player.RemoveListener(&listener);
    }
}

TEST_F(SystemReaderTest, AReadPastWhatDecodesEndsWithSilence)
{
    // ALAC in CAF states a length rounded up to whole packets: 98304 frames,
    // of which 96000 decode. The service then delivers nothing, and the read
    // must end rather than ask again for ever.
    std::string const path = encode("short.caf", "-ac 1 -c:a alac", 48000);
    auto reader = open(path);
    ASSERT_EQ(reader->GetLengthInSamples(), 98304u);
    auto const reference = decodeWithFfmpeg(path, 1);
    ASSERT_EQ(reference[0].size(), 96000u);

    kvx::AudioBuffer<float> buffer(1, 4096);
    std::fill_n(buffer.GetWritePointer(0), 4096, 7.0f);
    // From frame 94000, 2000 frames decode and the other 2096 come back as zeros, and the read
    // reports failure.
    EXPECT_FALSE(reader->ReadSamples(buffer, 0, 4096, 94000));
    for (uint64_t n = 0; n < 4096; ++n)
        ASSERT_EQ(buffer.GetReadPointer(0)[n], 94000 + n < 96000 ? reference[0][94000 + n] : 0.0f) << n;
    // Starting at 98000, inside the stated length but past what decodes, fails as well.
    EXPECT_FALSE(reader->ReadSamples(buffer, 0, 4096, 98000));
    EXPECT_TRUE(reader->ReadSamples(buffer, 0, 4096, 10000)) << "the reader still serves the file";
}

TEST_F(SystemReaderTest, WhatNoReaderClaimsGoesToTheService)
{
    // An MP3 without its extension is no MP3 to the factory, but the service decodes it.
    std::string const mp3 = encode("mp3", "-ac 1 -c:a libmp3lame -f mp3", 22050);
    auto reader = open(mp3);
    ASSERT_NE(dynamic_cast<kvx::CoreAudioFileReader*>(reader.get()), nullptr);
    // Without an extension the format text is just " File".
    EXPECT_EQ(reader->GetMetadata().format, kvx::String(" File"));
    EXPECT_EQ(reader->GetSamplerate(), 22050.0);

    std::string const text = write(fixtures::Bytes().text("Nothing to hear in here.\n"), "notes.txt");
    // The factory throws for a file no reader opens. Constructing the reader directly does not
    // throw: it reports IsOpened false and still names the format from the extension.
    EXPECT_EQ(testing_support::thrownMessage([&] { open(text); }),
              "File \"" + text + "\" is not a valid audio file.");
    kvx::CoreAudioFileReader refused{kvx::File(text.c_str())};
    EXPECT_FALSE(refused.IsOpened());
    EXPECT_EQ(refused.GetMetadata().format, kvx::String("TXT File"));
}

} // namespace
