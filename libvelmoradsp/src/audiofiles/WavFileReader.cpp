#include "audiofiles/WavFileReader.h"

#include "audiofiles/AudioData.h"
#include "audiofiles/BWAVChunk.h"
#include "audiofiles/ByteReading.h"
#include "audiofiles/CueChunk.h"
#include "common/Exceptions.h"
#include "files/File.h"
#include "files/FileReader.h"
#include "memory/MemoryBlock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace kvx {

namespace {

using Guid = unsigned char[16];

// Sub-formats of WAVE_FORMAT_EXTENSIBLE.
constexpr Guid ieeeFloatSubFormat = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                     0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr Guid pcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr Guid ambisonicPcmSubFormat = {0x01, 0x00, 0x00, 0x00, 0x21, 0x07, 0xD3, 0x11,
                                        0x86, 0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00};
// A sub-format made of a format tag: the tag, then these bytes.
constexpr unsigned char tagSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The encodings of WAVE files met most often that are not read, by format tag.
struct Encoding {
    uint16_t tag;
    char const* name;
};
constexpr Encoding unreadEncodings[] = {
    {0x0002, "MS ADPCM"}, {0x0006, "A-law"}, {0x0007, "mu-law"}, {0x0011, "IMA ADPCM"},
    {0x0031, "GSM 6.10"}, {0x0050, "MPEG"},  {0x0055, "MPEG layer 3"},
};

// Wave64 chunk identifiers.
constexpr Guid w64Riff = {0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr Guid w64Wave = {0x77, 0x61, 0x76, 0x65, 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr Guid w64Fmt = {0x66, 0x6D, 0x74, 0x20, 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr Guid w64Data = {0x64, 0x61, 0x74, 0x61, 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
constexpr Guid w64Bext = {0x62, 0x65, 0x78, 0x74, 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

constexpr uint16_t pcmTag = 1;
constexpr uint16_t ieeeFloatTag = 3;
constexpr uint16_t extensibleTag = 0xFFFE;
constexpr int64_t extensibleFmtSize = 40;
constexpr int64_t ds64MinimumSize = 28;
constexpr int64_t w64ChunkHeaderSize = 24;

// Offsets far beyond any file stay far beyond it instead of wrapping round.
constexpr int64_t farBeyond = std::numeric_limits<int64_t>::max() / 4;

int64_t offsetAfter(int64_t base, uint64_t size) noexcept
{
    return size >= static_cast<uint64_t>(farBeyond) ? farBeyond : base + static_cast<int64_t>(size);
}

bool sameGuid(unsigned char const* bytes, Guid const& guid) noexcept
{
    return std::memcmp(bytes, guid, sizeof(Guid)) == 0;
}

String hexadecimal(uint64_t value, int digits)
{
    char text[17];
    std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}

// "is encoded as A-law (format tag 0x0006)", or by the tag alone.
String encodedAs(uint16_t tag, char const* kind)
{
    String const number = String(kind) + " 0x" + hexadecimal(tag, 4);
    for (Encoding const& e : unreadEncodings)
        if (e.tag == tag)
            return "is encoded as " + String(e.name) + " (" + number + ")";
    return "is encoded with " + number;
}

// In its usual text form: the first three fields are little-endian numbers.
String guidText(unsigned char const* g)
{
    return hexadecimal(byteReading::littleEndian32(g), 8) + "-" + hexadecimal(byteReading::littleEndian16(g + 4), 4) + "-"
           + hexadecimal(byteReading::littleEndian16(g + 6), 4) + "-" + hexadecimal((uint64_t(g[8]) << 8) | g[9], 4) + "-"
           + hexadecimal((uint64_t(byteReading::bigEndian16(g + 10)) << 32) | byteReading::bigEndian32(g + 12), 12);
}

String subFormatText(unsigned char const* subFormat)
{
    if (std::memcmp(subFormat + 2, tagSubFormatTail, sizeof tagSubFormatTail) == 0)
        return encodedAs(byteReading::littleEndian16(subFormat), "sub-format");
    return "is encoded as the sub-format " + guidText(subFormat);
}

constexpr char const* notRead = ", which is not read: it plays nothing";

// Whether a chunk header starts where the stream stands: an identifier a writer
// could have written and a size that keeps the chunk inside the form, which
// ends at end. The stream stays where it was.
bool chunkHeaderFollows(FileReader& in, int64_t end)
{
    int64_t const at = in.GetPosition();
    unsigned char header[8] = {};
    bool const follows = at + 8 <= end && byteReading::readFully(in, header, 8) == 8 && byteReading::isPrintableId(header)
                         && at + 8 + byteReading::littleEndian32(header + 4) <= end;
    in.SetPosition(at);
    return follows;
}

SourceLineInfo here(unsigned long line, char const* function) noexcept
{
    return SourceLineInfo("KvxWavFileReader", line, function);
}

#define KVX_WAV_THROW(message) throw Exception((message), here(__LINE__, __PRETTY_FUNCTION__), true, false)

} // namespace

WavFileReader::WavFileReader(File const& file, InterleavedSampleData::Mapping mapping)
    : WavFileReader(std::make_unique<FileReader>(file), mapping)
{
}

WavFileReader::WavFileReader(std::unique_ptr<FileReader> file, InterleavedSampleData::Mapping mapping)
{
    input = std::move(file);
    metadata.isFloatingPoint = false;
    metadata.format = wavFileType;
    readHeader();
    endWhereTheDataEnds(dataStart, frameSize);
    if (!metadata.IsValid())
        KVX_WAV_THROW("file " + input->GetFileName().GetFullPathName().Quoted('"') + " is not a valid WAV file");
    warnWhenSilent();
    samples.open(*input, mapping, dataStart, frameSize, metadata.numChannels, metadata.bitDepth, metadata.isFloatingPoint,
                 true, true);
}

WavFileReader::~WavFileReader() = default;

bool WavFileReader::CanHandleThisFile(File const& file)
{
    return isDetectedAs(file, wavFileType);
}

StringArray const& WavFileReader::GetListOfPossibleExtensions()
{
    return wavExtensions();
}

String WavFileReader::GetDefaultFileExtensionForThisFormat() const
{
    return ".wav";
}

bool WavFileReader::readSamples(int* const* destSamples, uint64_t numSamples, uint64_t startSampleInFile)
{
    samples.read(*input, destSamples, numSamples, startSampleInFile, metadata.length);
    return true;
}

void WavFileReader::readHeader()
{
    FileReader& in = *input;
    metadata.isRF64 = false;
    metadata.isWave64 = false;
    unsigned char id[4] = {};
    byteReading::readFully(in, id, 4);

    int64_t end = 0;
    if (byteReading::sameId(id, "RIFF")) {
        end = 8 + static_cast<int64_t>(in.ReadUnsignedInt());
    } else if (byteReading::sameId(id, "RF64")) {
        in.SkipNextBytes(4);
        metadata.isRF64 = true;
    } else if (byteReading::sameId(id, "BW64")) {
        KVX_WAV_THROW("BW64 chunk is not handled");
    } else if (std::memcmp(id, w64Riff, 4) == 0) {
        readWave64Header();
        return;
    } else {
        return;
    }

    byteReading::readFully(in, id, 4);
    if (!byteReading::sameId(id, "WAVE"))
        return;
    if (metadata.isRF64) {
        unsigned char ds64[4] = {};
        byteReading::readFully(in, ds64, 4);
        if (byteReading::sameId(ds64, "ds64")) {
            uint32_t const size = in.ReadUnsignedInt();
            int64_t const body = in.GetPosition();
            if (size < ds64MinimumSize)
                return;
            end = offsetAfter(8, static_cast<uint64_t>(in.ReadInt64()));
            dataLength = static_cast<int64_t>(std::min<uint64_t>(static_cast<uint64_t>(in.ReadInt64()), farBeyond));
            in.SetPosition(body + size + (size & 1));
        }
    }
    walkRiffChunks(end);
}

// Every chunk moves the walk on by its own header at least, so a chunk of
// size 0 is stepped past like any other: long recorders write an empty
// padding chunk before the data. Eight bytes of zeros, or of anything else
// that names no chunk, are no chunk but the padding of a file damaged or made
// ahead of its sound, and end the walk: stepped through 8 bytes at a time, a
// gigabyte of them held the open for minutes.
void WavFileReader::walkRiffChunks(int64_t end)
{
    FileReader& in = *input;
    while (in.GetPosition() < end && !in.IsExhausted()) {
        unsigned char id[4] = {};
        if (byteReading::readFully(in, id, 4) < 4)
            break;
        uint32_t const size = in.ReadUnsignedInt();
        int64_t const body = in.GetPosition();
        int64_t next = body + size + (size & 1);
        using byteReading::sameId;
        if (sameId(id, "fmt ")) {
            readFmtChunk(size);
        } else if (sameId(id, "data")) {
            if (!dataChunk.wasFound()) {
                // A writer that never came back to fill in ds64 leaves its size at 0.
                sizeLeftInDs64 = metadata.isRF64 && dataLength == 0 && size != 0;
                readDataChunk(body, metadata.isRF64 ? dataLength : size);
                // Its writer never came back to give the size: no chunk follows, the sound does.
                if (!metadata.isRF64 && size == 0 && !chunkHeaderFollows(in, end)) {
                    readUnsizedData(body, end);
                    break;
                }
            }
            // In RF64 the 32-bit size is a placeholder; ds64 holds the real one.
            if (metadata.isRF64)
                next = offsetAfter(body, static_cast<uint64_t>(dataLength) + (dataLength & 1));
        } else if (sameId(id, "cue ")) {
            readCueChunk(size);
        } else if (sameId(id, "bext")) {
            readBextChunk(size);
        } else if (sameId(id, "chna")) {
            readChnaChunk(size);
        } else if (sameId(id, "axml")) {
            readAxmlChunk(size);
        } else if (size == 0 && !byteReading::isPrintableId(id)) {
            dataChunk.chunkEndsTheWalk(id, size);
            break;
        }
        if (body + size > in.GetTotalLength())
            dataChunk.chunkRunsPastTheEnd(id);
        in.SetPosition(next);
    }
}

void WavFileReader::readWave64Header()
{
    FileReader& in = *input;
    for (size_t i = 4; i < sizeof(Guid); ++i)
        if (static_cast<unsigned char>(in.ReadByte()) != w64Riff[i])
            KVX_WAV_THROW("invalid riff chunk for w64");
    int64_t const end = offsetAfter(24, static_cast<uint64_t>(in.ReadInt64()));
    unsigned char wave[sizeof(Guid)] = {};
    byteReading::readFully(in, wave, sizeof wave);
    if (!sameGuid(wave, w64Wave))
        KVX_WAV_THROW("invalid wave chunk for w64");
    metadata.isWave64 = true;
    if (in.GetPosition() < end)
        walkWave64Chunks(end);
}

void WavFileReader::walkWave64Chunks(int64_t end)
{
    FileReader& in = *input;
    while (!in.IsExhausted()) {
        unsigned char guid[sizeof(Guid)] = {};
        if (byteReading::readFully(in, guid, sizeof guid) < static_cast<int64_t>(sizeof guid))
            break;
        auto const size = static_cast<uint64_t>(in.ReadInt64());
        // The size counts the GUID and itself; anything smaller cannot move the walk on.
        if (size < w64ChunkHeaderSize) {
            dataChunk.chunkEndsTheWalk(guid, size);
            break;
        }
        auto const bodySize = static_cast<int64_t>(std::min<uint64_t>(size - w64ChunkHeaderSize, farBeyond));
        int64_t const body = in.GetPosition();
        int64_t const next = offsetAfter(body, (static_cast<uint64_t>(bodySize) + 7) & ~uint64_t(7));
        if (sameGuid(guid, w64Fmt))
            readFmtChunk(bodySize);
        else if (sameGuid(guid, w64Data) && !dataChunk.wasFound())
            readDataChunk(body, bodySize);
        else if (sameGuid(guid, w64Bext))
            readBextChunk(bodySize);
        else if (next <= body) {
            dataChunk.chunkEndsTheWalk(guid, size);
            break;
        }
        if (body + bodySize > in.GetTotalLength())
            dataChunk.chunkRunsPastTheEnd(guid);
        in.SetPosition(next);
        if (in.GetPosition() >= end)
            break;
    }
}

void WavFileReader::readFmtChunk(int64_t size)
{
    FileReader& in = *input;
    auto const tag = static_cast<uint16_t>(in.ReadShort());
    auto const channels = static_cast<uint16_t>(in.ReadShort());
    int32_t const sampleRate = in.ReadInt();
    uint32_t const byteRate = in.ReadUnsignedInt();
    in.SkipNextBytes(2);
    auto const bits = static_cast<uint16_t>(in.ReadShort());

    fmtFound = true;
    unreadFormat = String();
    metadata.sampleRate = sampleRate;
    metadata.numChannels = channels;
    metadata.bitDepth = bits;
    if (bits <= 64) {
        frameSize = static_cast<int64_t>(AudioData::bytesPerStoredSample(bits)) * channels;
    } else if (sampleRate > 0 && channels > 0) {
        frameSize = byteRate / static_cast<uint32_t>(sampleRate);
        metadata.bitDepth = static_cast<uint32_t>(frameSize * 8 / channels);
    } else {
        frameSize = 0;
        metadata.bitDepth = 0;
    }

    if (tag == pcmTag)
        return;
    if (tag == ieeeFloatTag) {
        metadata.isFloatingPoint = true;
        return;
    }
    if (tag != extensibleTag) {
        unreadFormatIs(encodedAs(tag, "format tag") + notRead);
        return;
    }
    if (size < extensibleFmtSize) {
        unreadFormatIs("has an extensible fmt chunk of " + String(size) + " bytes, too short to name its encoding: it plays nothing");
        return;
    }
    in.SkipNextBytes(4);
    in.ReadUnsignedInt();
    unsigned char subFormat[sizeof(Guid)] = {};
    byteReading::readFully(in, subFormat, sizeof subFormat);
    if (sameGuid(subFormat, ieeeFloatSubFormat))
        metadata.isFloatingPoint = true;
    else if (sameGuid(subFormat, ambisonicPcmSubFormat))
        isAmbisonic = true;
    else if (!sameGuid(subFormat, pcmSubFormat))
        unreadFormatIs(subFormatText(subFormat) + notRead);
}

// The file opens with no frames, on purpose: the walk goes on for the
// metadata, and the reason is told when the file opens.
void WavFileReader::unreadFormatIs(String reason)
{
    frameSize = 0;
    unreadFormat = std::move(reason);
}

void WavFileReader::warnWhenSilent()
{
    if (!dataChunk.wasFound())
        warn(dataChunk.warning());
    else if (!unreadFormat.IsEmpty())
        warn(unreadFormat);
    else if (dataBeforeFmt)
        warn("has its data chunk before its fmt chunk: it plays nothing");
    else if (sizeLeftInDs64)
        warn("has a ds64 chunk that gives its data chunk a size of 0: it plays nothing");
    else if (unsizedFrames > 0)
        warn("has a data chunk of size 0: it holds " + String(unsizedFrames) + " frames after it, and plays them");
}

// Only the first data chunk plays: its length is the one the file reports.
void WavFileReader::readDataChunk(int64_t body, int64_t size)
{
    dataChunk.found();
    dataBeforeFmt = !fmtFound;
    dataStart = body;
    dataLength = size;
    metadata.length = frameSize >= 1 ? static_cast<uint64_t>(dataLength) / static_cast<uint64_t>(frameSize) : 0;
}

// A recording whose data chunk was left at the size it had before the first
// sample: the sound runs to the form's end, or to the file's end where the
// form, never closed either, ends with the chunk. Bytes past the form's end
// belong to no chunk then: they are the recording.
void WavFileReader::readUnsizedData(int64_t body, int64_t end)
{
    int64_t const fileEnd = input->GetTotalLength();
    int64_t const bytes = (body >= end ? fileEnd : std::min(end, fileEnd)) - body;
    if (frameSize < 1 || bytes < frameSize)
        return;
    dataLength = bytes;
    metadata.length = static_cast<uint64_t>(bytes) / static_cast<uint64_t>(frameSize);
    unsizedFrames = metadata.length;
}

void WavFileReader::readCueChunk(int64_t size)
{
    CueChunk const cue(*input, size);
    cuePairs.Clear();
    cue.CopyTo(cuePairs, size);
    cue.AppendTo(metadata, size);
}

void WavFileReader::readBextChunk(int64_t size)
{
    broadcastWavePairs = BWAVChunk::CreateFrom(*input, size, metadata.sampleRate).GetAll();
    metadata.isBroadcastWave = !broadcastWavePairs.IsEmpty();
    metadata.broadcastWavePairs = broadcastWavePairs;
}

void WavFileReader::readChnaChunk(int64_t size)
{
    channelAssignment = ChnaChunk::CreateFrom(*input, size);
}

void WavFileReader::readAxmlChunk(int64_t size)
{
    MemoryBlock text;
    int64_t const got = input->ReadIntoMemoryBlock(text, byteReading::boundedByStream(*input, size));
    axmlText = String::FromUTF8(text.GetData(), static_cast<unsigned long>(std::max<int64_t>(got, 0)));
}

} // namespace kvx
