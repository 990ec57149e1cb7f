// JUCE's MP3 decoder is internal to the audio-formats module's source, so this
// file compiles that module, once for the whole project, and must include it
// before anything else.
#include <juce_audio_formats/juce_audio_formats.cpp>

#include "audiofiles/MP3FrameDecoder.h"

#include "files/FileReader.h"

#include <algorithm>

namespace kvx {

namespace {

// Our file reader as a JUCE stream with a position of its own: every read
// places the shared reader first.
class FileReaderStream : public juce::InputStream {
public:
    explicit FileReaderStream(FileReader& reader) : file(reader), position(reader.GetPosition()) {}

    juce::int64 getTotalLength() override { return file.GetTotalLength(); }
    bool isExhausted() override { return position >= file.GetTotalLength(); }
    juce::int64 getPosition() override { return position; }

    bool setPosition(juce::int64 newPosition) override
    {
        position = std::clamp<juce::int64>(newPosition, 0, file.GetTotalLength());
        return true;
    }

    int read(void* destination, int count) override
    {
        if (count <= 0 || !file.SetPosition(position))
            return 0;
        auto const got = std::max<int64_t>(0, file.Read(destination, count));
        position += got;
        return static_cast<int>(got);
    }

private:
    FileReader& file;
    juce::int64 position;
};

} // namespace

struct MP3FrameDecoder::Pimpl {
    explicit Pimpl(FileReader& file) : source(file), decoder(source) {}

    FileReaderStream source;
    juce::MP3Decoder::MP3Stream decoder;
};

MP3FrameDecoder::MP3FrameDecoder(FileReader& file) : pimpl(std::make_unique<Pimpl>(file)) {}

MP3FrameDecoder::~MP3FrameDecoder() = default;

int MP3FrameDecoder::DecodeNextBlock(float* left, float* right, int& samplesDone)
{
    auto& decoder = pimpl->decoder;
    int const result = decoder.decodeNextBlock(left, right, samplesDone);
    // The decoder forgets the tag at the next frame and keeps a frame count
    // that is unset when the tag carries none: take both while they hold.
    if (decoder.vbrHeaderFound && decoder.currentFrameIndex == 1) {
        infoFrame = true;
        bool const hasCount = (decoder.vbrTagData.flags & 1) != 0;
        vbrFrameCount = hasCount ? std::max(0, static_cast<int>(decoder.vbrTagData.frames)) : 0;
    }
    return result;
}

bool MP3FrameDecoder::Seek(int frameIndex)
{
    return pimpl->decoder.seek(frameIndex);
}

int MP3FrameDecoder::GetCurrentFrameIndex() const
{
    return pimpl->decoder.currentFrameIndex;
}

int MP3FrameDecoder::GetSampleRate() const
{
    return pimpl->decoder.frame.getFrequency();
}

int MP3FrameDecoder::GetNumChannels() const
{
    return pimpl->decoder.frame.numChannels;
}

int MP3FrameDecoder::GetFrameSizeWithoutHeader() const
{
    return pimpl->decoder.frame.frameSize;
}

int MP3FrameDecoder::GetSamplesPerFrame() const
{
    auto const& frame = pimpl->decoder.frame;
    if (frame.layer == 1)
        return 384;
    if (frame.layer == 3 && frame.lsf != 0)
        return 576;
    return maxSamplesPerFrame;
}

int MP3FrameDecoder::GetSeekPrerollFrames() const
{
    auto const& frame = pimpl->decoder.frame;
    if (frame.layer != 3)
        return 2;
    // Layer III reaches back at most 511 bytes (255 in MPEG-2 and 2.5); its
    // smallest frames are those of 32 kbit/s (8 kbit/s).
    bool const lsf = frame.lsf != 0;
    int const reach = lsf ? 255 : 511;
    int const smallestFrame = std::max(1, (lsf ? 72000 * 8 : 144000 * 32) / frame.getFrequency());
    return 2 + (reach + smallestFrame - 1) / smallestFrame;
}

int MP3FrameDecoder::Read(void* destination, int count)
{
    return pimpl->decoder.stream.read(destination, count);
}

int64_t MP3FrameDecoder::GetPosition() const
{
    return pimpl->decoder.stream.getPosition();
}

bool MP3FrameDecoder::SetPosition(int64_t position)
{
    return pimpl->decoder.stream.setPosition(position);
}

void MP3FrameDecoder::SkipNextBytes(int64_t count)
{
    pimpl->decoder.stream.skipNextBytes(count);
}

bool MP3FrameDecoder::IsExhausted() const
{
    return pimpl->decoder.stream.isExhausted();
}

int64_t MP3FrameDecoder::GetTotalLength() const
{
    return pimpl->decoder.stream.getTotalLength();
}

} // namespace kvx
