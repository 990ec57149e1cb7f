#include "audiofiles/InterleavedSampleData.h"

#include "audiofiles/AudioFileReader.h"
#include "audiofiles/ByteReading.h"
#include "files/FileReadAhead.h"
#include "files/FileReader.h"
#include "files/MemoryMappedFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kvx {

namespace {

template <typename Dest, typename Source, typename Endianness>
constexpr InterleavedSampleData::Converter member = &AudioFileReader::ReadHelper<Dest, Source, Endianness>::read;

// Mapped frames go through the staging buffer when it holds at least this many.
constexpr int64_t minStagedFrames = 128;

// Bytes in file order after a start offset, from the whole file mapped.
struct MappedBytes {
    unsigned char const* data;
    int64_t size;
    int64_t position;

    int64_t next(unsigned char* destination, int64_t count) noexcept
    {
        int64_t const got = std::clamp<int64_t>(size - position, 0, count);
        if (got > 0)
            std::memcpy(destination, data + position, static_cast<size_t>(got));
        position += count;
        return got;
    }
};

// The same from the file itself, read in sequence.
struct FileBytes {
    FileReader& input;

    int64_t next(unsigned char* destination, int64_t count) noexcept
    {
        return byteReading::readFully(input, destination, count);
    }
};

} // namespace

InterleavedSampleData::InterleavedSampleData() = default;
InterleavedSampleData::~InterleavedSampleData() = default;

InterleavedSampleData::Converter InterleavedSampleData::converterFor(uint32_t bits, bool isFloat, bool little,
                                                                     bool unsignedBytes) noexcept
{
    using namespace AudioData;
    // By the bytes a sample takes: widths between whole bytes read as the next
    // whole byte size, whose low bits they leave at zero.
    if (little) {
        switch (bytesPerStoredSample(bits)) {
        case 1: return unsignedBytes ? member<NormalisedFloat32, UInt8, LittleEndian> : member<NormalisedFloat32, Int8, LittleEndian>;
        case 2: return member<NormalisedFloat32, Int16, LittleEndian>;
        case 3: return member<NormalisedFloat32, Int24, LittleEndian>;
        case 4: return isFloat ? member<NormalisedFloat32, Float32, LittleEndian> : member<NormalisedFloat32, Int32, LittleEndian>;
        case 5: return isFloat ? nullptr : member<NormalisedFloat32, WideInt<5>, LittleEndian>;
        case 6: return isFloat ? nullptr : member<NormalisedFloat32, WideInt<6>, LittleEndian>;
        case 7: return isFloat ? nullptr : member<NormalisedFloat32, WideInt<7>, LittleEndian>;
        case 8: return isFloat ? member<NormalisedFloat32, Float64, LittleEndian> : member<NormalisedFloat32, WideInt<8>, LittleEndian>;
        default: return nullptr;
        }
    }
    switch (bytesPerStoredSample(bits)) {
    case 1: return member<NormalisedFloat32, Int8, BigEndian>;
    case 2: return member<NormalisedFloat32, Int16, BigEndian>;
    case 3: return member<NormalisedFloat32, Int24, BigEndian>;
    case 4: return isFloat ? member<NormalisedFloat32, Float32, BigEndian> : member<NormalisedFloat32, Int32, BigEndian>;
    case 5: return isFloat ? nullptr : member<NormalisedFloat32, WideInt<5>, BigEndian>;
    case 6: return isFloat ? nullptr : member<NormalisedFloat32, WideInt<6>, BigEndian>;
    case 7: return isFloat ? nullptr : member<NormalisedFloat32, WideInt<7>, BigEndian>;
    case 8: return isFloat ? nullptr : member<NormalisedFloat32, WideInt<8>, BigEndian>;
    default: return nullptr;
    }
}

void InterleavedSampleData::open(FileReader const& input, Mapping mapping, int64_t start, int64_t size, uint32_t channels,
                                 uint32_t bits, bool isFloatingPoint, bool littleEndian, bool unsignedBytes)
{
    dataStart = start;
    frameSize = size;
    numChannels = static_cast<int>(std::min<uint32_t>(channels, std::numeric_limits<uint16_t>::max()));
    bytesPerSample = AudioData::bytesPerStoredSample(bits);
    bool const fits = size > 0 && size == bytesPerSample * numChannels;
    convert = fits ? converterFor(bits, isFloatingPoint, littleEndian, unsignedBytes) : nullptr;
    // Wide frames, many at a time: each channel's slots are then written in
    // runs of cache lines, where a few frames per pass would scatter single
    // lines over hundreds of channels.
    int64_t const wanted = size > 0 && size <= stagingSize ? std::min(size * minStagedFrames, maxStagingSize) : 0;
    int64_t const bytes = std::max(wanted, stagingSize);
    if (bytes != stagingBytes) {
        staging.reset();
        stagingBytes = 0;
        staging = std::make_unique_for_overwrite<unsigned char[]>(static_cast<size_t>(bytes));
        stagingBytes = bytes;
    }

    map.reset();
    windowBytes = 0;
    if (windows != nullptr)
        windows->Cancel();
    if (mapping == Mapping::whenPossible) {
        auto candidate = std::make_unique<MemoryMappedFile>(input);
        if (candidate->GetData() != nullptr)
            map = std::move(candidate);
    }
    if (map == nullptr && windows == nullptr)
        windows = std::make_unique<FileReadAhead>(readAheadSize, readAheadStep, windowsReadAhead);
    else if (map != nullptr)
        windows.reset();
}

bool InterleavedSampleData::isMapped() const noexcept
{
    return map != nullptr;
}

void InterleavedSampleData::read(FileReader& input, int* const* channels, uint64_t numSamples, uint64_t startSample,
                                 uint64_t length) noexcept
{
    uint64_t const available = length > startSample ? std::min(length - startSample, numSamples) : 0;
    uint64_t done = 0;
    auto const step = static_cast<uint64_t>(frameSize);
    // Whether the start lies within what a file offset can name at all.
    uint64_t const maxStart =
        dataStart >= 0 ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - dataStart) / std::max<uint64_t>(step, 1) : 0;
    bool const inRange = convert != nullptr && dataStart >= 0 && startSample <= maxStart;
    if (available > 0 && inRange) {
        int64_t const offset = dataStart + static_cast<int64_t>(startSample * step);
        if (map != nullptr) {
            auto const* bytes = static_cast<unsigned char const*>(map->GetData());
            int64_t const mapSize = map->GetSize();
            map->Prefault(offset, static_cast<int64_t>(available * step));
            if (frameSize * minStagedFrames <= stagingSize) {
                // Narrow frames through the staging buffer as from the file: a
                // sequential copy streams from memory, and the conversion's
                // strided passes then run on bytes already in the cache.
                MappedBytes source{bytes, mapSize, offset};
                done = readThroughStaging(source, channels, 0, available);
            } else {
                // Wide frames straight from the map, whose tiles of frames
                // the conversion takes in long runs; the buffer would hold
                // too few of them at a time.
                uint64_t const framesInMap = offset < mapSize ? static_cast<uint64_t>(mapSize - offset) / step : 0;
                done = std::min(available, framesInMap);
                convert(channels, 0, numChannels, bytes + offset, numChannels, done);
                // The one frame the end of the file cuts, if any.
                MappedBytes rest{bytes, mapSize, offset + static_cast<int64_t>(done * step)};
                done += readThroughStaging(rest, channels, done, available - done);
            }
        } else if (windows != nullptr && static_cast<int64_t>(available * step) <= readAheadSize / 4) {
            done = readThroughWindow(input, channels, offset, available);
        } else {
            if (windows != nullptr)
                windows->Cancel();
            input.SetPosition(offset);
            FileBytes source{input};
            done = readThroughStaging(source, channels, 0, available);
        }
    }
    zeroFrames(channels, done, numSamples);
}

uint64_t InterleavedSampleData::readThroughWindow(FileReader& input, int* const* channels, int64_t offset,
                                                  uint64_t numFrames) noexcept
{
    auto const step = static_cast<uint64_t>(frameSize);
    auto const bytes = static_cast<int64_t>(numFrames * step);
    if (offset < windowStart || offset + bytes > windowStart + windowBytes) {
        // A read that crosses the end of a whole window: the reads go in order.
        bool const inOrder = windowBytes == readAheadSize && offset >= windowStart && offset < windowStart + windowBytes;
        if (!windows->Take(offset, bytes, windowStart, windowBytes)) {
            input.SetPosition(offset);
            windowStart = offset;
            windowBytes = byteReading::readFully(input, windows->GetCallerWindow(), readAheadSize);
            if (inOrder && windowBytes == readAheadSize)
                windows->Start(input.GetHandle(), windowStart + readAheadStep);
        }
    }
    uint64_t const whole = std::min(numFrames, static_cast<uint64_t>(windowStart + windowBytes - offset) / step);
    unsigned char const* const window = windows->GetCallerWindow();
    convert(channels, 0, numChannels, window + (offset - windowStart), numChannels, whole);
    if (whole == numFrames)
        return whole;
    // The file ended (or a read failed) inside the frames: the one frame it
    // cuts takes what there is and zeros, as on the other paths. A short
    // window is read again next time, so that a failed read is retried.
    MappedBytes rest{window, windowBytes, offset - windowStart + static_cast<int64_t>(whole * step)};
    uint64_t const done = whole + readThroughStaging(rest, channels, whole, numFrames - whole);
    windowBytes = 0;
    return done;
}

template <typename ByteSource>
uint64_t InterleavedSampleData::readThroughStaging(ByteSource& source, int* const* channels, uint64_t destOffset,
                                                   uint64_t numFrames) noexcept
{
    unsigned char* const buffer = staging.get();
    if (frameSize <= stagingBytes) {
        // Whole groups of eight frames where they fit, for the vector kernels.
        auto const fitting = static_cast<uint64_t>(stagingBytes / frameSize);
        uint64_t const framesPerStep = fitting >= 8 ? fitting & ~uint64_t(7) : fitting;
        uint64_t done = 0;
        while (done < numFrames) {
            uint64_t const n = std::min(numFrames - done, framesPerStep);
            auto const bytes = static_cast<int64_t>(n) * frameSize;
            int64_t const got = source.next(buffer, bytes);
            std::memset(buffer + got, 0, static_cast<size_t>(bytes - got));
            convert(channels, destOffset + done, numChannels, buffer, numChannels, n);
            done += n;
            if (got < bytes)
                break;
        }
        return done;
    }

    // A frame wider than the staging buffer goes through it a group of
    // channels at a time.
    int const channelsPerStep = static_cast<int>(stagingBytes / bytesPerSample);
    for (uint64_t frame = 0; frame < numFrames; ++frame) {
        for (int first = 0; first < numChannels; first += channelsPerStep) {
            int const k = std::min(channelsPerStep, numChannels - first);
            int64_t const bytes = k * bytesPerSample;
            int64_t const got = source.next(buffer, bytes);
            std::memset(buffer + got, 0, static_cast<size_t>(bytes - got));
            convert(channels + first, destOffset + frame, k, buffer, k, 1);
            if (got < bytes) {
                zeroFrames(channels, destOffset + frame, destOffset + frame + 1, first + k);
                return frame + 1;
            }
        }
    }
    return numFrames;
}

void InterleavedSampleData::zeroFrames(int* const* channels, uint64_t from, uint64_t to, int firstChannel) const noexcept
{
    if (from >= to)
        return;
    for (int c = firstChannel; c < numChannels; ++c)
        if (channels[c] != nullptr)
            std::memset(channels[c] + from, 0, static_cast<size_t>(to - from) * sizeof(int));
}

} // namespace kvx
