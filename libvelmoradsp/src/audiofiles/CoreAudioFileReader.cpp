/*
 * Reads sound files through the platform's audio file service. The constructor opens the file
 * through callbacks that read via the FileReader. Pimpl::open then takes the file's format into
 * the metadata, asks the service to convert to non-interleaved 32-bit float, and sizes a buffer
 * list with one entry per channel. opened becomes true only when every step succeeds. readSamples
 * seeks only when a request does not continue the last one, then reads in steps of at most 8192
 * frames into scratch and copies them to the caller's channel buffers.
 */
#include "audiofiles/CoreAudioFileReader.h"

#include "audiofileservice/AudioFileService.h"
#include "files/File.h"
#include "files/FileReader.h"
#include "memory/MemoryBlock.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace kvx {

// The service's handles and the staging of one read step.
class CoreAudioFileReader::Pimpl {
public:
    ~Pimpl()
    {
        // The wrapping handle is disposed first, then the file it wraps, which was opened
        // separately and so is closed separately.
        if (extAudioFile != nullptr)
            ExtAudioFileDispose(extAudioFile);
        if (audioFile != nullptr)
            AudioFileClose(audioFile);
    }

    void open(AudioFilesMetadata& metadata)
    {
        // false asks for reading. Any failing step returns early with opened still false, leaving
        // the metadata filled only as far as it got.
        if (ExtAudioFileWrapAudioFileID(audioFile, false, &extAudioFile) != noErr)
            return;

        AudioStreamBasicDescription fileFormat{};
        UInt32 size = sizeof fileFormat;
        if (ExtAudioFileGetProperty(extAudioFile, kExtAudioFileProperty_FileDataFormat, &size, &fileFormat) != noErr)
            return;
        metadata.numChannels = fileFormat.mChannelsPerFrame;
        metadata.sampleRate = fileFormat.mSampleRate;
        SInt64 frames = 0;
        size = sizeof frames;
        // A negative frame count is stored as 0; if the query fails, length keeps its earlier
        // value.
        if (ExtAudioFileGetProperty(extAudioFile, kExtAudioFileProperty_FileLengthFrames, &size, &frames) == noErr)
            metadata.length = static_cast<uint64_t>(std::max<SInt64>(frames, 0));

        clientFormat = {};
        clientFormat.mSampleRate = fileFormat.mSampleRate;
        clientFormat.mFormatID = kAudioFormatLinearPCM;
        // Non-interleaved float means one buffer per channel, so one frame in one buffer is a
        // single 4-byte float.
        clientFormat.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsNonInterleaved;
        clientFormat.mBytesPerPacket = 4;
        clientFormat.mFramesPerPacket = 1;
        clientFormat.mBytesPerFrame = 4;
        clientFormat.mChannelsPerFrame = fileFormat.mChannelsPerFrame;
        clientFormat.mBitsPerChannel = 32;
        if (ExtAudioFileSetProperty(extAudioFile, kExtAudioFileProperty_ClientDataFormat, sizeof clientFormat,
                                    &clientFormat)
            != noErr)
            return;

        size_t const channels = fileFormat.mChannelsPerFrame;
        // Room for the list header plus one AudioBuffer per channel, with at least one, so a
        // zero-channel file still gets a usable block.
        if (!bufferList.SetSize(static_cast<unsigned long>(offsetof(AudioBufferList, mBuffers)
                                                           + std::max<size_t>(channels, 1) * sizeof(::AudioBuffer)),
                                true))
            return;
        getBufferList().mNumberBuffers = static_cast<UInt32>(channels);
        opened = true;
    }

    bool readSamples(AudioFilesMetadata const& metadata, float* const* channels, uint64_t numSamples,
                     uint64_t startSample)
    {
        if (numSamples == 0)
            return true;
        // lastReadPosition starts at 0, so a first read from frame 0 needs no seek.
        if (lastReadPosition != startSample) {
            if (ExtAudioFileSeek(extAudioFile, static_cast<SInt64>(startSample)) != noErr)
                return false;
            lastReadPosition = startSample;
        }

        constexpr uint64_t maxStep = 8192;
        uint32_t const numChannels = metadata.numChannels;
        AudioBufferList& list = getBufferList();
        uint64_t offset = 0;
        while (offset < numSamples) {
            // A 20000-frame request goes in steps of 8192, 8192 and 3616 frames, so scratch never
            // needs more than 8192 floats per channel.
            auto const step = static_cast<UInt32>(std::min(numSamples - offset, maxStep));
            if (!scratch.EnsureSize(static_cast<unsigned long>(numChannels) * step * sizeof(float), false))
                return false;
            auto* const floats = reinterpret_cast<float*>(scratch.GetData());
            // Each channel's buffer points at its own slice of scratch, starting c * step floats
            // in.
            for (uint32_t c = 0; c < numChannels; ++c)
                list.mBuffers[c] = {1, static_cast<UInt32>(step * sizeof(float)), floats + size_t(c) * step};

            // Goes in as the number of frames wanted and comes back as the number the service
            // delivered.
            UInt32 delivered = step;
            if (ExtAudioFileRead(extAudioFile, &delivered, &list) != noErr)
                return false;
            // A file that ends before its stated length delivers nothing more:
            // the rest of the request is silence.
            if (delivered == 0) {
                for (uint32_t c = 0; c < numChannels; ++c)
                    if (channels[c] != nullptr)
                        std::memset(channels[c] + offset, 0, (numSamples - offset) * sizeof(float));
                // Reported as a failure even though the caller's buffers are filled to the end of
                // the request.
                return false;
            }
            uint64_t const n = std::min<uint64_t>(step, delivered);
            // Null channel pointers are skipped, so a caller can ask for only some of the
            // channels.
            for (uint32_t c = 0; c < numChannels; ++c)
                if (channels[c] != nullptr)
                    std::memcpy(channels[c] + offset, floats + size_t(c) * step, n * sizeof(float));
            offset += n;
            // Advanced by what was actually delivered, so a next call that continues from here
            // skips the seek.
            lastReadPosition += n;
        }
        return true;
    }

    AudioBufferList& getBufferList() noexcept { return *reinterpret_cast<AudioBufferList*>(bufferList.GetData()); }

    bool opened = false;
    AudioFileID audioFile = nullptr;
    ExtAudioFileRef extAudioFile = nullptr;
    AudioStreamBasicDescription clientFormat{};
    MemoryBlock scratch;
    MemoryBlock bufferList;
    uint64_t lastReadPosition = 0;
};

namespace {

// The service reads the file through these, with the reader as client data.
OSStatus readCallback(void* client, SInt64 position, UInt32 count, void* buffer, UInt32* actualCount)
{
    auto& file = *static_cast<FileReader*>(client);
    // The service asks for bytes at any position, so each call sets the position first; a negative
    // Read result counts as 0 bytes.
    file.SetPosition(position);
    *actualCount = static_cast<UInt32>(std::max<int64_t>(0, file.Read(buffer, count)));
    return noErr;
}

SInt64 getSizeCallback(void* client)
{
    return static_cast<FileReader*>(client)->GetSize();
}

} // namespace

CoreAudioFileReader::CoreAudioFileReader(File const& file) : CoreAudioFileReader(std::make_unique<FileReader>(file)) {}

CoreAudioFileReader::CoreAudioFileReader(std::unique_ptr<FileReader> file) : pimpl(std::make_unique<Pimpl>())
{
    input = std::move(file);
    // Set before opening because every read converts to 32-bit float, whatever the file holds.
    metadata.isFloatingPoint = true;
    metadata.bitDepth = 32;
    metadata.format = getFormat(input->GetFileName());
    // input is the client data for both callbacks, which the service calls to read the file and
    // get its size.
    if (AudioFileOpenWithCallbacks(input.get(), &readCallback, nullptr, &getSizeCallback, nullptr, 0,
                                   &pimpl->audioFile)
        != noErr)
        return;
    pimpl->open(metadata);
}

CoreAudioFileReader::~CoreAudioFileReader() = default;

String CoreAudioFileReader::GetDefaultFileExtensionForThisFormat() const
{
    // Empty: this reader is not tied to a single extension.
    return String();
}

bool CoreAudioFileReader::IsOpened() const noexcept
{
    return pimpl->opened;
}

bool CoreAudioFileReader::readSamples(int* const* destSamples, uint64_t numSamples, uint64_t startSampleInFile)
{
    if (!pimpl->opened)
        return false;
    // The caller's buffers are handed on as float buffers and receive 32-bit float samples.
    return pimpl->readSamples(metadata, reinterpret_cast<float* const*>(destSamples), numSamples, startSampleInFile);
}

String CoreAudioFileReader::getFormat(File const& file)
{
    String extension = file.GetFileExtension();
    // The first character, the dot, is dropped, so an extension of ".m4a" gives "M4A File".
    if (!extension.IsEmpty())
        extension = extension.SubString(1);
    extension.MakeUpperCase();
    return extension + " File";
}

} // namespace kvx
