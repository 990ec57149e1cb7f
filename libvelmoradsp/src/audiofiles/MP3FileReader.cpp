#include "audiofiles/MP3FileReader.h"

#include "common/Exception.h"
#include "files/File.h"
#include "files/FileReader.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace kvx {

namespace {

// The samples a Layer III decoder's synthesis filter bank delays its output
// by, beyond the encoder's own delay.
constexpr int layer3DecoderDelay = 529;

uint32_t bigEndian32(unsigned char const* bytes) noexcept
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

} // namespace

MP3FileReader::MP3FileReader(File const& file) : MP3FileReader(std::make_unique<FileReader>(file)) {}

MP3FileReader::MP3FileReader(std::unique_ptr<FileReader> file)
{
    input = std::move(file);
    metadata.format = mp3FileType;
    decoder = std::make_unique<MP3FrameDecoder>(*input);

    skipID3();
    int64_t const audioStart = decoder->GetPosition();
    if (readNextBlock()) {
        metadata.bitDepth = 32;
        metadata.isFloatingPoint = true;
        metadata.sampleRate = decoder->GetSampleRate();
        metadata.numChannels = static_cast<uint32_t>(decoder->GetNumChannels());
        samplesPerFrame = decoder->GetSamplesPerFrame();
        seekPrerollFrames = decoder->GetSeekPrerollFrames();
        metadata.length = findLength(audioStart);
        int delay = 0;
        int padding = 0;
        if (decoder->HasInfoFrame() && readEncoderDelays(audioStart, delay, padding)) {
            leadingSamples = static_cast<uint64_t>(delay + layer3DecoderDelay);
            uint64_t const cut = static_cast<uint64_t>(delay + padding);
            metadata.length = metadata.length > cut ? metadata.length - cut : 0;
            trimmed = true;
        }
    }

    if (!metadata.IsValid())
        throw Exception("file " + input->GetFileName().GetFullPathName().Quoted('"') + " is not a valid MP3 file",
                        SourceLineInfo("KvxMP3FileReader", __LINE__, __PRETTY_FUNCTION__), true, false);
}

MP3FileReader::~MP3FileReader() = default;

bool MP3FileReader::CanHandleThisFile(File const& file)
{
    return isDetectedAs(file, mp3FileType);
}

StringArray const& MP3FileReader::GetListOfPossibleExtensions()
{
    return mp3Extensions();
}

String MP3FileReader::GetDefaultFileExtensionForThisFormat() const
{
    return ".mp3";
}

void MP3FileReader::skipID3()
{
    int64_t const originalPosition = decoder->GetPosition();
    unsigned char id[4];
    if (decoder->Read(id, 4) == 4 && id[0] == 'I' && id[1] == 'D' && id[2] == '3') {
        unsigned char header[6];
        if (decoder->Read(header, 6) == 6 && header[0] != 0xff
            && ((header[2] | header[3] | header[4] | header[5]) & 0x80) == 0) {
            // The tag's size is "syncsafe": seven bits per byte.
            int64_t const size = (int64_t(header[2]) << 21) | (int64_t(header[3]) << 14) | (int64_t(header[4]) << 7)
                                 | int64_t(header[5]);
            decoder->SkipNextBytes(size);
            return;
        }
    }
    decoder->SetPosition(originalPosition);
}

uint64_t MP3FileReader::findLength(int64_t audioStart) const
{
    int64_t frames = decoder->GetVBRFrameCount();
    if (frames <= 0) {
        int64_t const size = decoder->GetTotalLength();
        // The whole frame, header included, is what each frame takes of the file.
        int64_t const bytesPerFrame = decoder->GetFrameSizeWithoutHeader() + 4;
        if (size > audioStart && bytesPerFrame > 4)
            frames = (size - audioStart) / bytesPerFrame;
    }
    return static_cast<uint64_t>(std::max<int64_t>(frames, 0)) * static_cast<uint64_t>(samplesPerFrame);
}

// The Info (or Xing) header follows the first frame's side information; its
// optional fields come in the order of its flag bits, and the LAME tag after
// them: nine bytes of encoder name, then 12 bytes up to the delay and padding,
// 12 bits each.
bool MP3FileReader::readEncoderDelays(int64_t audioStart, int& delay, int& padding)
{
    unsigned char bytes[256] = {};
    int64_t const position = decoder->GetPosition();
    decoder->SetPosition(audioStart);
    int const got = std::max(0, decoder->Read(bytes, static_cast<int>(sizeof bytes)));
    decoder->SetPosition(position);

    int header = -1;
    for (int i = 4; i + 8 <= std::min(got, 64) && header < 0; ++i)
        if (std::memcmp(bytes + i, "Info", 4) == 0 || std::memcmp(bytes + i, "Xing", 4) == 0)
            header = i;
    if (header < 0)
        return false;
    uint32_t const flags = bigEndian32(bytes + header + 4);
    int tag = header + 8;
    tag += (flags & 1) ? 4 : 0;
    tag += (flags & 2) ? 4 : 0;
    tag += (flags & 4) ? 100 : 0;
    tag += (flags & 8) ? 4 : 0;
    if (tag + 24 > got)
        return false;
    // An encoder that writes the tag names itself in printable letters.
    for (int i = 0; i < 4; ++i)
        if (bytes[tag + i] < 0x21 || bytes[tag + i] > 0x7e)
            return false;
    delay = (bytes[tag + 21] << 4) | (bytes[tag + 22] >> 4);
    padding = ((bytes[tag + 22] & 0x0f) << 8) | bytes[tag + 23];
    return true;
}

void MP3FileReader::createEmptyDecodedData() noexcept
{
    std::memset(decodedLeft, 0, sizeof decodedLeft);
    std::memset(decodedRight, 0, sizeof decodedRight);
    decodedStart = 0;
    decodedEnd = MP3FrameDecoder::maxSamplesPerFrame;
}

bool MP3FileReader::readNextBlock()
{
    endOfStream = false;
    for (int attempt = 0; attempt < 10; ++attempt) {
        int samplesDone = 0;
        int const result = decoder->DecodeNextBlock(decodedLeft, decodedRight, samplesDone);
        if (result <= 0) {
            decodedStart = 0;
            decodedEnd = samplesDone;
            return result == 0;
        }
        // A block of silence ends every stream.
        if (decoder->IsExhausted()) {
            createEmptyDecodedData();
            endOfStream = true;
            return true;
        }
    }
    return false;
}

void MP3FileReader::reposition(uint64_t startSample)
{
    // The decoder counts a leading Xing or Info frame, which holds no audio.
    int64_t const infoFrames = decoder->HasInfoFrame() ? 1 : 0;
    auto const spf = static_cast<uint64_t>(samplesPerFrame);
    int64_t const targetFrame = static_cast<int64_t>(std::min<uint64_t>(startSample / spf, INT_MAX / 2));
    if (!decoder->Seek(static_cast<int>(std::max<int64_t>(0, targetFrame + infoFrames - seekPrerollFrames)))) {
        currentPosition = -1;
        createEmptyDecodedData();
        return;
    }

    // Frames are counted, not samples: the first frame after the jump decodes
    // to nothing when its bit reservoir lies before the jump.
    decodedStart = decodedEnd = 0;
    int64_t framesToSkip = targetFrame - std::max<int64_t>(0, decoder->GetCurrentFrameIndex() - infoFrames);
    for (; framesToSkip >= 0; --framesToSkip) {
        // Past the end there is silence however far the target lies.
        if (!readNextBlock() || (endOfStream && framesToSkip > 0)) {
            createEmptyDecodedData();
            break;
        }
    }
    if (framesToSkip < 0) {
        auto const intoFrame = static_cast<int32_t>(startSample - static_cast<uint64_t>(targetFrame) * spf);
        decodedStart = std::min(intoFrame, decodedEnd);
    }
    currentPosition = static_cast<int64_t>(startSample);
}

bool MP3FileReader::readSamples(int* const* destSamples, uint64_t numSamples, uint64_t startSampleInFile)
{
    auto* const* channels = reinterpret_cast<float* const*>(destSamples);
    if (!trimmed)
        return decodeSamples(channels, numSamples, startSampleInFile);

    // The padding and whatever follows it are not the file's.
    uint64_t const length = metadata.length;
    uint64_t const inFile = startSampleInFile >= length ? 0 : std::min(numSamples, length - startSampleInFile);
    bool const decoded = decodeSamples(channels, inFile, startSampleInFile + leadingSamples);
    if (inFile == numSamples)
        return decoded;
    for (uint32_t c = 0; c < metadata.numChannels; ++c)
        if (channels[c] != nullptr)
            std::memset(channels[c] + inFile, 0, (numSamples - inFile) * sizeof(float));
    return false;
}

bool MP3FileReader::decodeSamples(float* const* channels, uint64_t numSamples, uint64_t firstDecodedSample)
{
    if (currentPosition < 0 || static_cast<uint64_t>(currentPosition) != firstDecodedSample)
        reposition(firstDecodedSample);
    if (numSamples == 0)
        return true;

    bool const stereo = metadata.numChannels == 2 && channels[1] != nullptr;
    uint64_t offset = 0;
    while (offset < numSamples) {
        if (decodedEnd <= decodedStart && !readNextBlock()) {
            for (uint32_t c = 0; c < metadata.numChannels; ++c)
                if (channels[c] != nullptr)
                    std::memset(channels[c] + offset, 0, (numSamples - offset) * sizeof(float));
            return false;
        }
        auto const n = static_cast<int32_t>(std::min<uint64_t>(numSamples - offset, uint64_t(decodedEnd - decodedStart)));
        std::memcpy(channels[0] + offset, decodedLeft + decodedStart, size_t(n) * sizeof(float));
        if (stereo)
            std::memcpy(channels[1] + offset, decodedRight + decodedStart, size_t(n) * sizeof(float));
        decodedStart += n;
        offset += uint64_t(n);
        currentPosition += n;
    }
    return true;
}

} // namespace kvx
