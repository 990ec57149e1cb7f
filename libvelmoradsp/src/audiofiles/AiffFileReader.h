#pragma once

#include "audiofiles/AudioFileReader.h"
#include "audiofiles/InterleavedSampleData.h"
#include "audiofiles/SoundDataSearch.h"

namespace kvx {

// The reader of AIFF files and of AIFC files whose samples are uncompressed:
// big-endian integers ("NONE", "twos"), little-endian integers ("sowt") and
// big-endian 32-bit floats ("fl32", "FL32"). The markers of the MARK chunk
// become the metadata's markers.
class AiffFileReader : public AudioFileReader {
public:
    // Throws the file reader's exceptions or "file ... is not a valid AIFF file".
    explicit AiffFileReader(File const& file,
                            InterleavedSampleData::Mapping mapping = InterleavedSampleData::Mapping::whenPossible);
    // The same on a file already open, read from its start.
    AiffFileReader(std::unique_ptr<FileReader> file, InterleavedSampleData::Mapping mapping);
    ~AiffFileReader() override;

    static bool CanHandleThisFile(File const& file);
    static StringArray const& GetListOfPossibleExtensions();
    String GetDefaultFileExtensionForThisFormat() const override;

    bool IsMemoryMapped() const noexcept { return samples.isMapped(); }

protected:
    bool readSamples(int* const* destSamples, uint64_t numSamples, uint64_t startSampleInFile) override;

private:
    void readHeader();
    // False when the chunk makes the file unreadable.
    bool readCommChunk(uint32_t size);
    void readSsndChunk(int64_t body, uint32_t size);
    // The length bounded by the frames the sound chunk holds.
    void endWithTheSoundChunk();
    // Only the markers the chunk holds; a name is cut at the chunk's end.
    void readMarkChunk(int64_t end);

    int64_t frameSize = 0;
    int64_t dataStart = 0;
    // The SSND chunk's offset where it skips past the chunk's end, else -1.
    int64_t offsetPastTheChunk = -1;
    // The bytes of the SSND chunk that hold frames.
    uint64_t soundBytes = 0;
    // The frames that play where COMM announces none.
    uint64_t uncountedFrames = 0;
    bool littleEndian = false;
    SoundDataSearch soundChunk;
    InterleavedSampleData samples;
};

} // namespace kvx
