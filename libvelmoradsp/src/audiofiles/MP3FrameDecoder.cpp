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
// places the shared reader first. It starts at the file's start, where the
// decoder's buffered stream, made on it, believes it is.
class FileReaderStream : public juce::InputStream {
public:
    explicit FileReaderStream(FileReader& reader) : file(reader) {}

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
    juce::int64 position = 0;
};

} // namespace

struct MP3FrameDecoder::Pimpl {
    explicit Pimpl(FileReader& file) : source(file), decoder(source) {}

    FileReaderStream source;
    juce::MP3Decoder::MP3Stream decoder;
};

MP3FrameDecoder::MP3FrameDecoder(FileReader& reader) : file(reader), pimpl(std::make_unique<Pimpl>(reader)) {}

MP3FrameDecoder::~MP3FrameDecoder() = default;

void MP3FrameDecoder::Restart(int64_t offset)
{
    // The decoder forgets its state only when it seeks, and it can seek only
    // once it has found a frame: a seek to its first frame group then goes to
    // the first frame it found. Before, a new decoder is as fresh.
    if (foundFrame)
        pimpl->decoder.seek(0);
    else if (used)
        pimpl = std::make_unique<Pimpl>(file);
    used = false;
    pimpl->decoder.stream.setPosition(offset);
}

int MP3FrameDecoder::DecodeFrame(float* left, float* right, int64_t frameEnd)
{
    auto& decoder = pimpl->decoder;
    used = true;
    // A fresh decoder takes the header in a call of its own; a frame ends
    // with the call that takes in the bytes after the decoded ones.
    int samplesDone = 0;
    int result = 1;
    for (int call = 0; call < 2 && result > 0; ++call)
        result = decoder.decodeNextBlock(left, right, samplesDone);
    if (result != 0)
        return -1;
    int unused = 0;
    if (decoder.decodeNextBlock(nullptr, nullptr, unused) <= 0 || decoder.stream.getPosition() != frameEnd)
        return -1;
    foundFrame = true;
    return samplesDone;
}

} // namespace kvx
