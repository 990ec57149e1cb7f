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

    // The type is detected once, on the handle the chosen reader goes on
    // reading (and mapping) through. A file that cannot be opened is left to
    // the system reader, which refuses it.
    std::unique_ptr<FileReader> input;
    String type = unknownFileType;
    try {
        input = std::make_unique<FileReader>(file);
        type = TryToDetermineFileType(*input);
    } catch (...) {
        input.reset();
    }

    // A reader's own refusal passes out unchanged: no other reader is tried.
    std::unique_ptr<AudioFileReader> reader;
    if (type == aiffFileType)
        reader = std::make_unique<AiffFileReader>(std::move(input), mapping);
    else if (type == wavFileType)
        reader = std::make_unique<WavFileReader>(std::move(input), mapping);
    else {
        // These readers open the file their own way.
        input.reset();
        if (type == mp3FileType)
            reader = std::make_unique<MP3FileReader>(file);
        else if (auto system = std::make_unique<CoreAudioFileReader>(file); system->IsOpened())
            reader = std::move(system);
    }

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

String AudioFileReader::GetFileName() const
{
    return input != nullptr ? input->GetFileName().GetFullPathName() : String();
}

} // namespace kvx
