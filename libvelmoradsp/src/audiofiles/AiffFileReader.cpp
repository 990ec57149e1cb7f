#include "audiofiles/AiffFileReader.h"

#include "audiofiles/AudioData.h"
#include "audiofiles/ByteReading.h"
#include "common/Exceptions.h"
#include "files/File.h"
#include "files/FileReader.h"

#include <algorithm>

namespace kvx {

namespace {

// The compression types whose samples are stored uncompressed.
struct Compression {
    char const id[5];
    bool littleEndian;
    bool isFloatingPoint;
};

constexpr Compression compressions[] = {
    {"NONE", false, false}, {"twos", false, false}, {"sowt", true, false},
    {"fl32", false, true},  {"FL32", false, true},
};

constexpr uint32_t aifcVersion1 = 0xA2805140;
constexpr int64_t commSize = 18;
constexpr int maxExponentByte = 28;

} // namespace

AiffFileReader::AiffFileReader(File const& file, InterleavedSampleData::Mapping mapping)
    : AiffFileReader(std::make_unique<FileReader>(file), mapping)
{
}

AiffFileReader::AiffFileReader(std::unique_ptr<FileReader> file, InterleavedSampleData::Mapping mapping)
{
    input = std::move(file);
    metadata.isFloatingPoint = false;
    metadata.format = aiffFileType;
    readHeader();
    endWithTheSoundChunk();
    endWhereTheDataEnds(dataStart, frameSize);
    if (!metadata.IsValid())
        throw Exception("file " + input->GetFileName().GetFullPathName().Quoted('"') + " is not a valid AIFF file",
                        SourceLineInfo("KvxAiffFileReader", __LINE__, __PRETTY_FUNCTION__), true, false);
    if (!soundChunk.wasFound())
        warn(soundChunk.warning());
    else if (offsetPastTheChunk >= 0)
        warn("has a chunk \"SSND\" whose offset of " + String(offsetPastTheChunk)
             + " bytes lies past the chunk's end: it plays nothing");
    else if (uncountedFrames > 0)
        warn("has a COMM chunk that announces 0 frames: it holds " + String(uncountedFrames)
             + " in its chunk \"SSND\", and plays them");
    samples.open(*input, mapping, dataStart, frameSize, metadata.numChannels, metadata.bitDepth, metadata.isFloatingPoint,
                 littleEndian, false);
}

AiffFileReader::~AiffFileReader() = default;

bool AiffFileReader::CanHandleThisFile(File const& file)
{
    return isDetectedAs(file, aiffFileType);
}

StringArray const& AiffFileReader::GetListOfPossibleExtensions()
{
    return aiffExtensions();
}

String AiffFileReader::GetDefaultFileExtensionForThisFormat() const
{
    return ".aiff";
}

bool AiffFileReader::readSamples(int* const* destSamples, uint64_t numSamples, uint64_t startSampleInFile)
{
    samples.read(*input, destSamples, numSamples, startSampleInFile, metadata.length);
    return true;
}

// Any failed check ends the walk and keeps what was read so far; the
// constructor then judges the metadata.
void AiffFileReader::readHeader()
{
    FileReader& in = *input;
    unsigned char id[4] = {};
    byteReading::readFully(in, id, 4);
    if (!byteReading::sameId(id, "FORM"))
        return;
    int64_t const end = 8 + static_cast<int64_t>(in.ReadUnsignedIntBigEndian());
    byteReading::readFully(in, id, 4);
    if (!byteReading::sameId(id, "AIFF") && !byteReading::sameId(id, "AIFC"))
        return;

    // Every chunk is visited, so a MARK chunk is found wherever it stands,
    // after the sound data included.
    while (in.GetPosition() < end && !in.IsExhausted()) {
        if (byteReading::readFully(in, id, 4) < 4)
            return;
        uint32_t const size = in.ReadUnsignedIntBigEndian();
        int64_t const body = in.GetPosition();
        int64_t next = body + size;
        next += next & 1;
        if (byteReading::sameId(id, "COMM")) {
            if (!readCommChunk(size))
                return;
        } else if (byteReading::sameId(id, "SSND")) {
            readSsndChunk(body, size);
        } else if (byteReading::sameId(id, "FVER")) {
            uint32_t const version = in.ReadUnsignedIntBigEndian();
            if (version != aifcVersion1 && version != 0)
                return;
        } else if (byteReading::sameId(id, "MARK")) {
            readMarkChunk(body + size);
        }
        if (body + size > in.GetTotalLength())
            soundChunk.chunkRunsPastTheEnd(id);
        in.SetPosition(next);
    }
}

bool AiffFileReader::readCommChunk(uint32_t size)
{
    FileReader& in = *input;
    unsigned char comm[commSize] = {};
    byteReading::readFully(in, comm, commSize);
    // Counts are unsigned: a channel or frame count never reads as negative.
    metadata.numChannels = byteReading::bigEndian16(comm);
    metadata.length = byteReading::bigEndian32(comm + 2);
    metadata.bitDepth = byteReading::bigEndian16(comm + 6);
    frameSize = static_cast<int64_t>(AudioData::bytesPerStoredSample(metadata.bitDepth)) * metadata.numChannels;

    // The 80-bit extended rate: a positive exponent of at most 2^14 + 28,
    // whole hertz taken from the top of the mantissa.
    unsigned char const* rate = comm + 8;
    if (rate[0] != 0x40 || rate[1] > maxExponentByte)
        return false;
    metadata.sampleRate = static_cast<double>(byteReading::bigEndian32(rate + 2) >> (30 - rate[1]));

    littleEndian = false;
    if (size <= commSize)
        return true;
    unsigned char type[4] = {};
    byteReading::readFully(in, type, 4);
    auto const known = std::find_if(std::begin(compressions), std::end(compressions),
                                    [&](Compression const& c) { return byteReading::sameId(type, c.id); });
    if (known == std::end(compressions)) {
        metadata.sampleRate = 0.0;
        return false;
    }
    littleEndian = known->littleEndian;
    metadata.isFloatingPoint = metadata.isFloatingPoint || known->isFloatingPoint;
    return true;
}

void AiffFileReader::readSsndChunk(int64_t body, uint32_t size)
{
    soundChunk.found();
    // The offset is unsigned, so the samples never start before the chunk;
    // only the bytes after the offset and block-size fields, and after the
    // bytes the offset skips, hold frames.
    uint32_t const offset = input->ReadUnsignedIntBigEndian();
    dataStart = body + 8 + offset;
    offsetPastTheChunk = 8 + static_cast<uint64_t>(offset) > size ? static_cast<int64_t>(offset) : -1;
    soundBytes = offsetPastTheChunk < 0 ? size - 8 - static_cast<uint64_t>(offset) : 0;
}

// Once every chunk is read, so that COMM and SSND may come in either order.
// Without the sound chunk the frames COMM announces are nowhere: the file
// plays nothing rather than its own header. The frames COMM announces beyond
// those the chunk holds are missing, as those beyond the end of the file are.
// A count of 0 over a chunk that holds frames is one its writer never came
// back to fill in: the frames the chunk holds, up to the end of the file,
// play.
void AiffFileReader::endWithTheSoundChunk()
{
    if (!soundChunk.wasFound() || offsetPastTheChunk >= 0 || frameSize <= 0) {
        metadata.length = 0;
        return;
    }
    uint64_t const held = soundBytes / static_cast<uint64_t>(frameSize);
    if (metadata.length > 0 || held == 0) {
        endAfter(held);
        return;
    }
    int64_t const fileBytes = input->GetSize() - dataStart;
    uint64_t const inFile = fileBytes > 0 ? static_cast<uint64_t>(fileBytes) / static_cast<uint64_t>(frameSize) : 0;
    metadata.length = std::min(held, inFile);
    uncountedFrames = metadata.length;
}

void AiffFileReader::readMarkChunk(int64_t end)
{
    FileReader& in = *input;
    // Identifier, position and name length.
    constexpr int64_t markerHead = 7;
    auto const numMarkers = static_cast<uint16_t>(in.ReadShortBigEndian());
    for (uint16_t i = 0; i < numMarkers && in.GetPosition() + markerHead <= end && !in.IsExhausted(); ++i) {
        AudioFilesMetadata::Marker marker;
        marker.identifier = static_cast<uint16_t>(in.ReadShortBigEndian());
        marker.position = in.ReadUnsignedIntBigEndian();
        auto const nameLength = static_cast<unsigned char>(in.ReadByte());
        char name[256];
        int64_t const got = byteReading::readFully(in, name, std::min<int64_t>(nameLength, end - in.GetPosition()));
        marker.label = String::FromUTF8(name, static_cast<unsigned long>(got));
        // The count byte and the text fill a whole number of 16-bit words.
        if (nameLength % 2 == 0)
            in.SkipNextBytes(1);
        metadata.AddMarker(marker);
    }
}

} // namespace kvx
