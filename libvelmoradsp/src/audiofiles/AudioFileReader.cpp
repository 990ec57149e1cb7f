#include "audiofiles/AudioFileReader.h"

#include "audiofiles/AiffFileReader.h"
#include "audiofiles/CoreAudioFileReader.h"
#include "audiofiles/MP3FileReader.h"
#include "audiofiles/WavFileReader.h"
#include "common/Exceptions.h"
#include "files/File.h"
#include "files/FileReader.h"
#include "memory/AudioBuffer.h"

#include <cstring>

namespace kvx {

AudioFileReader::~AudioFileReader() = default;

std::unique_ptr<AudioFileReader> AudioFileReader::CreateReaderFor(File const& file)
{
    if (file.IsEmpty())
        return nullptr;
    if (!file.ExistsAsFile())
        throw exceptions::NoSuchFile(file, KVX_SOURCE_LOCATION);

    // A reader's own refusal passes out unchanged: no other reader is tried.
    std::unique_ptr<AudioFileReader> reader;
    if (AiffFileReader::CanHandleThisFile(file))
        reader = std::make_unique<AiffFileReader>(file);
    else if (WavFileReader::CanHandleThisFile(file))
        reader = std::make_unique<WavFileReader>(file);
    else if (MP3FileReader::CanHandleThisFile(file))
        reader = std::make_unique<MP3FileReader>(file);
    else if (auto system = std::make_unique<CoreAudioFileReader>(file); system->IsOpened())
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
    if (!readSamples(channelPointers.Data(), numSamples, fileStartSample))
        return false;
    if (metadata.isFloatingPoint)
        return true;

    // Left-justified integers map onto [-1, 1) with one exact factor; nothing is clipped.
    constexpr float scale = 1.0f / 2147483648.0f;
    for (uint32_t c = 0; c < numChannels; ++c) {
        float* const samples = buffer.GetWritePointer(c) + destStartSample;
        for (uint64_t n = 0; n < numSamples; ++n) {
            int32_t stored;
            std::memcpy(&stored, samples + n, sizeof stored);
            samples[n] = static_cast<float>(stored) * scale;
        }
    }
    return true;
}

String AudioFileReader::GetFileName() const
{
    return input != nullptr ? input->GetFileName().GetFullPathName() : String();
}

} // namespace kvx
