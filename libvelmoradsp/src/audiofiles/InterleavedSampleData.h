#pragma once

#include <cstdint>
#include <memory>

namespace kvx {

class File;
class FileReadAhead;
class FileReader;
class MemoryMappedFile;

// The sample data of an uncompressed file: interleaved frames of one
// encoding, from a byte offset on. Reads convert straight from a memory map
// of the whole file when one could be made, else through a staging buffer
// that belongs to the reader, made when the file is opened, so reading never
// allocates. Bytes that lie beyond the end of the file read as zeros on both
// paths.
class InterleavedSampleData {
public:
    // A member of the AudioFileReader::ReadHelper family.
    using Converter = void (*)(int* const* dest, uint64_t destOffset, int numDestChannels, void const* source,
                               int numSourceChannels, uint64_t numSamples) noexcept;

    enum class Mapping { whenPossible, never };

    InterleavedSampleData();
    ~InterleavedSampleData();
    InterleavedSampleData(InterleavedSampleData const&) = delete;
    InterleavedSampleData& operator=(InterleavedSampleData const&) = delete;

    // The layout a header gave, then the map of the whole file through the
    // reader's open handle. frameSize is what the header says a frame takes;
    // when the samples' whole bytes do not fill it exactly, or no conversion
    // exists for them (floats of other than 32 and 64 bits), the frames read
    // as silence.
    void open(FileReader const& input, Mapping mapping, int64_t dataStart, int64_t frameSize, uint32_t numChannels,
              uint32_t bitsPerSample, bool isFloatingPoint, bool littleEndian, bool unsignedBytes);
    bool isMapped() const noexcept;

    // numSamples frames from startSample into one slot array per channel; the
    // frames past length, or past the end of the file, are zeros.
    void read(FileReader& input, int* const* channels, uint64_t numSamples, uint64_t startSample,
              uint64_t length) noexcept;

    // The staging buffer holds 128 frames, within these bounds; frames wider
    // than the smallest go through it a group of channels at a time.
    static constexpr int64_t stagingSize = 32768;
    static constexpr int64_t maxStagingSize = 262144;
    // Without a map, reads of at most a quarter of this many bytes are served
    // from a window of the file read this large at a time: a player's blocks
    // of a few dozen frames then take one system call per many blocks. Once
    // the reads go through the file in order, the next windows are read on
    // another thread while this one is converted; each starts a quarter of a
    // window before the one before it ends, so that it holds the read that
    // crosses that end. The windows are fresh memory in every process: they
    // share one block that the system can give as a single large page (a
    // block of 512 channels of 24 bits still fits a quarter window).
    static constexpr int64_t readAheadSize = 1 << 19;
    // Where a window starts after the one before it.
    static constexpr int64_t readAheadStep = readAheadSize - readAheadSize / 4;
    static constexpr int windowsReadAhead = 3;

private:
    // The conversion for a stored width and kind; null when there is none.
    static Converter converterFor(uint32_t bitsPerSample, bool isFloatingPoint, bool littleEndian,
                                  bool unsignedBytes) noexcept;

    template <typename ByteSource>
    uint64_t readThroughStaging(ByteSource& source, int* const* channels, uint64_t destOffset,
                                uint64_t numFrames) noexcept;
    void zeroFrames(int* const* channels, uint64_t from, uint64_t to, int firstChannel = 0) const noexcept;
    // Frames converted from the window, read again from offset unless it holds
    // all the frames' bytes already.
    uint64_t readThroughWindow(FileReader& input, int* const* channels, int64_t offset, uint64_t numFrames) noexcept;

    int64_t dataStart = 0;
    int64_t frameSize = 0;
    int numChannels = 0;
    int64_t bytesPerSample = 0;
    Converter convert = nullptr;
    std::unique_ptr<MemoryMappedFile> map;
    std::unique_ptr<unsigned char[]> staging;
    int64_t stagingBytes = 0;
    // The window the read-ahead's caller holds: bytes of the file from
    // windowStart on, windowBytes of them.
    std::unique_ptr<FileReadAhead> windows;
    int64_t windowStart = 0;
    int64_t windowBytes = 0;
};

} // namespace kvx
