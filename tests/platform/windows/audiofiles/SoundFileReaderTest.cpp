/*
 * Checks that the audio file reader decodes WAV and AIFF fixtures to the same float samples that
 * sox produced, with channels in their stored order. Each fixture has a raw interleaved float32
 * dump beside it, under the same name with .f32 added. The test reads from the start and from an
 * offset, then compares every seventh frame.
 */
#include "audiofiles/AudioFileReader.h"
#include "files/File.h"
#include "memory/AudioBuffer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// sox's decoding of the same file, interleaved.
std::vector<float> reference(std::string const& path)
{
    std::ifstream in(path + ".f32", std::ios::binary);
    std::vector<float> samples;
    // Reads one native-endian float at a time until a read comes up short; a missing dump gives an
    // empty vector, which the test rejects.
    for (float sample; in.read(reinterpret_cast<char*>(&sample), sizeof sample);)
        samples.push_back(sample);
    return samples;
}

} // namespace

class WindowsSoundFileReaderTest : public ::testing::TestWithParam<char const*> {};

TEST_P(WindowsSoundFileReaderTest, ReadsWhatSoxWroteWithoutMapping)
{
    std::string const path = std::string(KVX_FIXTURE_DIR) + "/" + GetParam();
    std::vector<float> const expected = reference(path);
    ASSERT_FALSE(expected.empty()) << path;
    auto reader = kvx::AudioFileReader::CreateReaderFor(kvx::File(kvx::String(path)));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->GetNumChannels(), 2u);
    uint64_t const frames = reader->GetLengthInSamples();
    // The dump is interleaved, so it holds two floats per stereo frame.
    ASSERT_EQ(frames * 2, expected.size());
    EXPECT_EQ(reader->GetSamplerate(), 44100);
    // From the start and from an odd place inside, as the player seeks.
    for (uint64_t start : {uint64_t{0}, frames / 3 + 1}) {
        uint64_t const count = frames - start;
        kvx::AudioBuffer<float> buffer(2, static_cast<unsigned long>(count));
        ASSERT_TRUE(reader->ReadSamples(buffer, 0, count, start));
        for (unsigned c = 0; c < 2; ++c)
            for (uint64_t i = 0; i < count; i += 7)
                ASSERT_NEAR(buffer.GetReadPointer(c)[i], expected[(start + i) * 2 + c], 1e-6f)
                    << GetParam() << " channel " << c << " frame " << start + i;
    }
}

INSTANTIATE_TEST_SUITE_P(SoxFiles, WindowsSoundFileReaderTest,
                         ::testing::Values("s16.wav", "s24.wav", "f32.wav", "s16.aiff", "s24.aiff"));
