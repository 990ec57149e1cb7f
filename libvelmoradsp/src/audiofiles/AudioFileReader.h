#pragma once

#include "audiofiles/AudioData.h"
#include "audiofiles/AudioFilesManager.h"
#include "audiofiles/DeinterleavingKernels.h"
#include "audiofiles/InterleavedSampleData.h"
#include "common/StringArray.h"
#include "containers/Vector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace kvx {

class File;
class FileReader;
template <typename T>
class AudioBufferBase;

// One opened sound file that delivers its samples as 32-bit floats, channel by
// channel, from any frame. The concrete readers keep the file open for their
// whole life; one thread uses a reader at a time.
class AudioFileReader : public AudioFilesManager {
public:
    ~AudioFileReader() override;

    // The reader of the first kind that accepts the file (AIFF, WAVE, MP3,
    // then the system's audio-file service), null for an empty path. Throws
    // NoSuchFile for a missing file, the open's refusal for a file that cannot
    // be opened or is no regular file (a named pipe, a device), the reader's
    // own exception for a damaged header, and "File ... is not a valid audio
    // file." when no reader gives usable metadata. The mapping applies to the
    // AIFF and WAVE readers.
    static std::unique_ptr<AudioFileReader> CreateReaderFor(
        File const& file, InterleavedSampleData::Mapping mapping = InterleavedSampleData::Mapping::whenPossible);

    // numSamples frames from fileStartSample into the buffer's first channels
    // from destStartSample on. False when the buffer is too short or has fewer
    // channels than the file; frames past the end of the file come out as zeros.
    bool ReadSamples(AudioBufferBase<float>& buffer, size_t destStartSample, uint64_t numSamples,
                     uint64_t fileStartSample);
    // The same into one array per file channel (none null), each of at least
    // numSamples floats; allocates nothing.
    bool ReadSamples(float* const* channels, uint64_t numSamples, uint64_t fileStartSample);

    String GetFileName() const;
    // The frames the header announces beyond the end of the file (a file cut
    // short, or a header written before its data was): the length leaves
    // them out, so that the file ends where its data does.
    uint64_t GetMissingFrames() const noexcept { return missingFrames; }
    // What the reader found amiss in the file, one line each, to follow the
    // file's quoted path: why the header leaves the file silent (an encoding
    // not read, a chunk running past the end, no sound data), or what the
    // reader skips or silences of it; the player posts them when it opens
    // the file.
    StringArray const& GetWarnings() const noexcept { return warnings; }

    // Converts interleaved stored samples into one slot array per channel.
    // Destination channels beyond the source's are zeroed, null ones skipped.
    template <typename Dest, typename Source, typename Endianness>
    struct ReadHelper {
        static void read(int* const* dest, uint64_t destOffset, int numDestChannels, void const* source,
                         int numSourceChannels, uint64_t numSamples) noexcept;

    private:
        // The vector kernel that does the same conversion, if there is one.
        static constexpr DeinterleavingKernels::Encoding kernelEncoding() noexcept;
    };

protected:
    AudioFileReader() = default;

    // One pointer per file channel, each to numSamples 32-bit slots, into
    // which every reader writes the samples as floats: integer encodings
    // already normalised (AudioData::NormalisedFloat32), in the same pass that
    // decodes them.
    virtual bool readSamples(int* const* destSamples, uint64_t numSamples, uint64_t startSampleInFile) = 0;
    // Limits the length to the whole frames the file holds from the first
    // sample byte on, and adds the frames left out to the missing ones.
    void endWhereTheDataEnds(int64_t dataStart, int64_t frameSize) noexcept;
    // The same for a reader that counts the frames held itself.
    void endAfter(uint64_t heldFrames) noexcept;
    void warn(String const& text) { warnings.PushBack(text); }

    std::unique_ptr<FileReader> input;

private:
    Vector<int*> channelPointers;
    uint64_t missingFrames = 0;
    StringArray warnings;
};

template <typename Dest, typename Source, typename Endianness>
constexpr DeinterleavingKernels::Encoding AudioFileReader::ReadHelper<Dest, Source, Endianness>::kernelEncoding() noexcept
{
    using namespace AudioData;
    using Encoding = DeinterleavingKernels::Encoding;
    constexpr bool big = std::is_same_v<Endianness, BigEndian>;
    if constexpr (!std::is_same_v<Dest, NormalisedFloat32>)
        return Encoding::none;
    else if constexpr (std::is_same_v<Source, Int16>)
        return big ? Encoding::int16Big : Encoding::int16Little;
    else if constexpr (std::is_same_v<Source, Int24>)
        return big ? Encoding::int24Big : Encoding::int24Little;
    else if constexpr (std::is_same_v<Source, Int32>)
        return big ? Encoding::int32Big : Encoding::int32Little;
    else if constexpr (std::is_same_v<Source, Float32>)
        return big ? Encoding::float32Big : Encoding::float32Little;
    else
        return Encoding::none;
}

template <typename Dest, typename Source, typename Endianness>
void AudioFileReader::ReadHelper<Dest, Source, Endianness>::read(int* const* dest, uint64_t destOffset,
                                                                  int numDestChannels, void const* source,
                                                                  int numSourceChannels, uint64_t numSamples) noexcept
{
    constexpr size_t sampleSize = Source::bytesPerSample;
    size_t const stride = sampleSize * static_cast<size_t>(numSourceChannels);
    auto const* frames = static_cast<unsigned char const*>(source);
    int const numConverted = numDestChannels < numSourceChannels ? numDestChannels : numSourceChannels;
    bool inPlace = false;
    for (int i = 0; i < numDestChannels; ++i) {
        if (dest[i] == nullptr)
            continue;
        if (i >= numSourceChannels)
            std::memset(dest[i] + destOffset, 0, numSamples * sizeof(int));
        else if (static_cast<void const*>(dest[i] + destOffset) == static_cast<void const*>(frames + sampleSize * i))
            inPlace = true;
    }

    if (inPlace) {
        // Channel by channel, the last sample first, so that no source byte
        // is overwritten before it is read.
        for (int i = 0; i < numConverted; ++i) {
            if (dest[i] == nullptr)
                continue;
            int* const slots = dest[i] + destOffset;
            for (uint64_t n = numSamples; n-- > 0;)
                Dest::store(slots + n, Source::template decode<Endianness>(frames + n * stride + sampleSize * i));
        }
        return;
    }

    // A tile of frames at a time, channel by channel, each channel's slots
    // written in order. Where the processor has the vector kernels, groups of
    // eight channels go through them straight from the block, which they read
    // in file order, 512 frames a tile so that each channel's slots are
    // written in long runs; the other channels, and the frames the kernels
    // leave, decode one sample at a time. Without the kernels, 32 frames a
    // tile stay in the first-level cache across the channels' passes, and
    // frames of up to 256 bytes are first copied in file order, which streams
    // from memory far faster than passes that jump across the frames; the
    // copy keeps one byte beyond the tile where the block has one, for the
    // single-load decoding below.
    constexpr auto encoding = kernelEncoding();
    bool const useKernels = encoding != DeinterleavingKernels::Encoding::none && DeinterleavingKernels::available();
    constexpr uint64_t framesPerCopiedTile = 32;
    constexpr size_t maxCopiedStride = 256;
    alignas(64) unsigned char tile[framesPerCopiedTile * maxCopiedStride + 1];
    bool const copied = stride <= maxCopiedStride && !(useKernels && numConverted >= 8);
    uint64_t const framesPerTile = copied ? framesPerCopiedTile : 512;
    for (uint64_t first = 0; first < numSamples; first += framesPerTile) {
        uint64_t const count = first + framesPerTile < numSamples ? framesPerTile : numSamples - first;
        bool const isLastTile = first + count == numSamples;
        unsigned char const* tileFrames = frames + first * stride;
        if (copied) {
            std::memcpy(tile, tileFrames, count * stride + (isLastTile ? 0 : 1));
            tileFrames = tile;
        }
        // One channel's samples from frame `from` of the tile on.
        auto decodeChannel = [&](int i, uint64_t from) noexcept {
            int* const slots = dest[i] + destOffset + first;
            unsigned char const* samples = tileFrames + sampleSize * i;
            if constexpr (requires { Source::template decodeBeforeMore<Endianness>(samples); }) {
                // Every sample but the block's very last has a byte after it to spare.
                uint64_t const wide = i + 1 < numSourceChannels || !isLastTile ? count : count - 1;
                for (uint64_t n = from; n < wide; ++n)
                    Dest::store(slots + n, Source::template decodeBeforeMore<Endianness>(samples + n * stride));
                for (uint64_t n = from > wide ? from : wide; n < count; ++n)
                    Dest::store(slots + n, Source::template decode<Endianness>(samples + n * stride));
            } else {
                for (uint64_t n = from; n < count; ++n)
                    Dest::store(slots + n, Source::template decode<Endianness>(samples + n * stride));
            }
        };
        for (int i = 0; i < numConverted;) {
            if (useKernels && i + 8 <= numConverted
                && std::all_of(dest + i, dest + i + 8, [](int const* d) { return d != nullptr; })) {
                uint64_t const done = DeinterleavingKernels::convertEightChannels(
                    encoding, dest + i, destOffset + first, tileFrames + sampleSize * i, stride, count);
                for (int k = i; k < i + 8; ++k)
                    decodeChannel(k, done);
                i += 8;
                continue;
            }
            if (dest[i] != nullptr)
                decodeChannel(i, 0);
            ++i;
        }
    }
}

} // namespace kvx
