#include "audiofiles/MP3FileReader.h"

#include "audiofiles/ByteReading.h"
#include "audiofiles/MP3SideInfo.h"
#include "common/Exception.h"
#include "files/File.h"
#include "files/FileReader.h"

#include <algorithm>
#include <cstring>

namespace kvx {

namespace {

// The samples a Layer III decoder's synthesis filter bank delays its output
// by, beyond the encoder's own delay.
constexpr int layer3DecoderDelay = 529;

constexpr char const* layerNames[] = {"I", "II", "III"};

String counted(unsigned long count, char const* one, char const* many)
{
    return String(count) + " " + (count == 1 ? one : many);
}

} // namespace

MP3FileReader::MP3FileReader(File const& file) : MP3FileReader(std::make_unique<FileReader>(file)) {}

MP3FileReader::MP3FileReader(std::unique_ptr<FileReader> file)
{
    input = std::move(file);
    metadata.format = mp3FileType;
    int64_t const audioStart = skipID3();
    frames = std::make_unique<MP3FrameIndex>(*input, audioStart);
    if (frames->HasStream()) {
        MP3FrameHeader const& header = frames->GetFirstHeader();
        metadata.bitDepth = 32;
        metadata.isFloatingPoint = true;
        metadata.sampleRate = header.GetSampleRate();
        metadata.numChannels = static_cast<uint32_t>(header.GetNumChannels());
        samplesPerFrame = header.GetSamplesPerFrame();
        setLength();
        addWarnings();
        decoder = std::make_unique<MP3FrameDecoder>(*input);
    }

    if (!metadata.IsValid())
        throw Exception("file " + input->GetFileName().GetFullPathName().Quoted('"')
                            + (frames->IsFreeFormat() ? " is a free-format MP3 stream, which is not read"
                                                      : " is not a valid MP3 file"),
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

// Where the audio data starts: after an ID3v2 tag, by the tag's own size.
int64_t MP3FileReader::skipID3()
{
    int64_t const start = input->GetPosition();
    unsigned char header[10];
    if (byteReading::readFully(*input, header, 10) == 10 && std::memcmp(header, "ID3", 3) == 0 && header[4] != 0xff
        && ((header[6] | header[7] | header[8] | header[9]) & 0x80) == 0) {
        // The tag's size is "syncsafe": seven bits per byte.
        int64_t const size
            = (int64_t(header[6]) << 21) | (int64_t(header[7]) << 14) | (int64_t(header[8]) << 7) | int64_t(header[9]);
        return start + 10 + size;
    }
    return start;
}

// Every frame of the stream plays, as sound or as silence. An Info frame that
// announces more frames than the stream holds: the file ends where its frames
// do, and the frames it lacks are missing unless the stream skips frames. One
// that announces fewer speaks for the first of streams joined end to end: its
// count and padding would cut the others off.
void MP3FileReader::setLength()
{
    auto const spf = static_cast<uint64_t>(samplesPerFrame);
    uint64_t const held = frames->GetNumFrames() * spf;
    uint64_t const announced = frames->GetAnnouncedFrames() * spf;
    int delay = 0;
    int padding = 0;
    trimmed = frames->GetInfoFrameOffset() >= 0 && readEncoderDelays(delay, padding);
    uint64_t available = held;
    if (trimmed) {
        leadingSamples = static_cast<uint64_t>(delay + layer3DecoderDelay);
        uint64_t const cut = static_cast<uint64_t>(delay + padding);
        uint64_t const encoded = announced > 0 ? announced : held;
        available = held > leadingSamples ? held - leadingSamples : 0;
        metadata.length = held > encoded ? available : encoded > cut ? encoded - cut : 0;
    } else {
        metadata.length = std::max(held, announced);
    }
    if (announced <= held)
        return;
    if (frames->GetNumInterruptions() > 0)
        metadata.length = std::min(metadata.length, available);
    else
        endAfter(available);
}

void MP3FileReader::addWarnings()
{
    if (int64_t const leftOut = frames->GetLeftOutOffset(); leftOut >= 0) {
        MP3FrameHeader const& other = frames->GetLeftOutHeader();
        warn("leaves out the frames of another sample rate, layer or version from byte " + String(leftOut) + " on ("
             + other.GetVersionName() + " Layer " + layerNames[other.GetLayer() - 1] + " at " + String(other.GetSampleRate())
             + " Hz)");
    }
    // The stream keeps its first frame's channel count.
    if (int64_t const other = frames->GetOtherChannelsOffset(); other >= 0) {
        if (metadata.numChannels == 1)
            warn("starts in mono: of its stereo frames from byte " + String(other) + " on, only the left channel plays");
        else
            warn("starts in stereo: its mono frames from byte " + String(other) + " on play in both channels");
    }
    if (unsigned long const interruptions = frames->GetNumInterruptions(); interruptions > 0)
        warn("skips what interrupts its frames in " + counted(interruptions, "place", "places")
                   + " (frames of another sample rate, layer or version, or damaged bytes)");
    if (unsigned long const unheard = frames->GetNumUnheardFrames(); unheard > 0)
        warn("plays " + counted(unheard, "frame", "frames")
                   + " as silence where it cannot be decoded (damaged side information, or a bit reservoir that"
                     " reaches before the first decoded frame)");
}

// The Info (or Xing) header follows the first frame's side information; its
// optional fields come in the order of its flag bits, and the LAME tag after
// them: nine bytes of encoder name, then 12 bytes up to the delay and padding,
// 12 bits each.
bool MP3FileReader::readEncoderDelays(int& delay, int& padding)
{
    unsigned char bytes[256] = {};
    if (!input->SetPosition(frames->GetInfoFrameOffset()))
        return false;
    int const got = static_cast<int>(std::max<int64_t>(0, byteReading::readFully(*input, bytes, sizeof bytes)));

    int header = -1;
    for (int i = 4; i + 8 <= std::min(got, 64) && header < 0; ++i)
        if (std::memcmp(bytes + i, "Info", 4) == 0 || std::memcmp(bytes + i, "Xing", 4) == 0)
            header = i;
    if (header < 0)
        return false;
    uint32_t const flags = byteReading::bigEndian32(bytes + header + 4);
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
    unsigned long const numFrames = frames->GetNumFrames();
    if (nextFrame > numFrames)
        return false;
    if (nextFrame == numFrames) {
        // A block of silence ends every stream.
        createEmptyDecodedData();
        ++nextFrame;
        return true;
    }
    decodeFrame(nextFrame++);
    return true;
}

void MP3FileReader::decodeFrame(unsigned long frame)
{
    decodedStart = 0;
    decodedEnd = samplesPerFrame;
    auto const silence = [this] {
        std::fill_n(decodedLeft, samplesPerFrame, 0.0f);
        std::fill_n(decodedRight, samplesPerFrame, 0.0f);
    };

    // The index checked the frame when the file was opened: only a file
    // changed since then fails here.
    int64_t const offset = frames->GetFrameOffset(frame);
    unsigned char start[MP3FrameIndex::maxFrameStartSize];
    int64_t const got = input->SetPosition(offset) ? byteReading::readFully(*input, start, sizeof start) : 0;
    MP3FrameHeader header;
    if (got < MP3FrameHeader::size || !header.Read(start) || got < MP3FrameHeader::size + header.GetSideInfoEnd()) {
        decoderEnd = -1;
        silence();
        return;
    }

    if (offset != decoderEnd) {
        decoder->Restart(offset);
        reservoir.Restart(frame > 0);
    }
    auto const step = reservoir.Admit(header, MP3SideInfo::Read(header, start));
    bool const decodes = step != MP3BitReservoir::Step::parseOnly;
    int64_t const end = offset + header.GetLength();
    int const done = decoder->DecodeFrame(decodes ? decodedLeft : nullptr, decodedRight, end);
    bool const whole = done == samplesPerFrame;
    if (decodes && !whole)
        reservoir.DecodingFailed();
    decoderEnd = done < 0 ? -1 : end;

    if (step != MP3BitReservoir::Step::decode || !whole)
        silence();
    else if (header.GetNumChannels() < static_cast<int>(metadata.numChannels))
        std::copy_n(decodedLeft, samplesPerFrame, decodedRight);
}

unsigned long MP3FileReader::getPrerollStart(unsigned long target) const noexcept
{
    // The two frames before the target leave the decoder's filters as a
    // straight run would: decoded from their own bytes, they must find
    // their main data in the frames before them.
    unsigned long const runStart = frames->GetRunStart(target);
    unsigned long first = target >= runStart + 2 ? target - 2 : runStart;
    MP3FrameHeader const& header = frames->GetFirstHeader();
    if (header.GetLayer() != 3)
        return first;
    bool const lsf = header.IsLowSamplingFrequency();
    int64_t const reach = lsf ? 255 : 511;
    // The most a frame spends before its main data: header, check word, side information.
    int64_t const overhead = MP3FrameHeader::size + 2 + (lsf ? 17 : 32);
    for (int64_t bytes = 0; first > runStart && bytes < reach;) {
        --first;
        bytes += frames->GetFrameOffset(first + 1) - frames->GetFrameOffset(first) - overhead;
    }
    return first;
}

void MP3FileReader::reposition(uint64_t startSample)
{
    auto const spf = static_cast<uint64_t>(samplesPerFrame);
    unsigned long const numFrames = frames->GetNumFrames();
    decodedStart = decodedEnd = 0;
    currentPosition = static_cast<int64_t>(startSample);
    // Past the end there is silence however far the target lies.
    if (startSample / spf >= numFrames) {
        nextFrame = numFrames;
        return;
    }

    auto const target = static_cast<unsigned long>(startSample / spf);
    unsigned long const first = getPrerollStart(target);
    // A decoder already among the frames before the target goes on from where it is.
    if (decoderEnd < 0 || nextFrame < first || nextFrame > target) {
        nextFrame = first;
        decoderEnd = -1;
    }
    while (nextFrame <= target)
        decodeFrame(nextFrame++);
    decodedStart = static_cast<int32_t>(startSample - target * spf);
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
        auto const n
            = static_cast<int32_t>(std::min<uint64_t>(numSamples - offset, uint64_t(decodedEnd - decodedStart)));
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
