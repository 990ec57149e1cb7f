#include "audiofiles/AudioFileReader.h"

#include "audiofiles/AiffFileReader.h"
#include "audiofiles/CoreAudioFileReader.h"
#include "audiofiles/MP3FileReader.h"
#include "audiofiles/WavFileReader.h"
#include "common/Exceptions.h"
#include "files/File.h"
#include "files/FileReader.h"
#include "memory/AudioBuffer.h"

namespace kvx {

AudioFileReader::~AudioFileReader() = default;

std::unique_ptr<AudioFileReader> AudioFileReader::CreateReaderFor(File const& file, InterleavedSampleData::Mapping mapping)
{
    if (file.IsEmpty())
        return nullptr;
    if (!file.ExistsAsFile())
        throw exceptions::NoSuchFile(file, KVX_SOURCE_LOCATION);

    // The file is opened once: its type is detected on the handle that the
    // chosen reader goes on reading (and mapping) through. An open that is
    // refused (a file that cannot be read, or is no regular file) passes the
    // refusal out, as the reader that would have opened it would.
    auto input = std::make_unique<FileReader>(file);
    String const type = TryToDetermineFileType(*input);

    // A reader's own refusal passes out unchanged: no other reader is tried.
    std::unique_ptr<AudioFileReader> reader;
    if (type == aiffFileType)
        reader = std::make_unique<AiffFileReader>(std::move(input), mapping);
    else if (type == wavFileType)
        reader = std::make_unique<WavFileReader>(std::move(input), mapping);
    else if (type == mp3FileType)
        reader = std::make_unique<MP3FileReader>(std::move(input));
    else if (auto system = std::make_unique<CoreAudioFileReader>(std::move(input)); system->IsOpened())
        reader = std::move(system);

    if (reader == nullptr || !reader->metadata.IsValid())
        throw Exception("File " + file.GetFullPathName().Quoted('"') + " is not a valid audio file.",
                        SourceLineInfo("KvxAudioFileReader", __LINE__, __PRETTY_FUNCTION__), true, false);
    return reader;
}

bool AudioFileReader::ReadSamples(AudioBufferBase<float>& buffer, size_t destStartSample, uint64_t numSamples,
                                  uint64_t fileStartSample)
{
    if (numSamples == 0)
        return true;
    uint64_t const bufferLength = buffer.GetNumSamples();
    if (destStartSample > bufferLength || numSamples > bufferLength - destStartSample)
        return false;
    uint32_t const numChannels = metadata.numChannels;
    if (numChannels > buffer.GetNumChannels())
        return false;

    channelPointers.Resize(numChannels);
    for (uint32_t c = 0; c < numChannels; ++c)
        channelPointers[c] = reinterpret_cast<int*>(buffer.GetWritePointer(c) + destStartSample);
    return readSamples(channelPointers.Data(), numSamples, fileStartSample);
}

bool AudioFileReader::ReadSamples(float* const* channels, uint64_t numSamples, uint64_t fileStartSample)
{
    if (numSamples == 0)
        return true;
    return readSamples(reinterpret_cast<int* const*>(channels), numSamples, fileStartSample);
}

void AudioFileReader::endWhereTheDataEnds(int64_t dataStart, int64_t frameSize) noexcept
{
    int64_t const size = input->GetSize();
    uint64_t const held = frameSize > 0 && size > dataStart ? static_cast<uint64_t>(size - dataStart) / static_cast<uint64_t>(frameSize) : 0;
    endAfter(held);
}

void AudioFileReader::endAfter(uint64_t held) noexcept
{
    if (metadata.length <= held)
        return;
    missingFrames += metadata.length - held;
    metadata.length = held;
}

String AudioFileReader::GetFileName() const
{
    return input != nullptr ? input->GetFileName().GetFullPathName() : String();
}

} // namespace kvx
