#pragma once

#include "audiofiles/AudioFileReader.h"
#include "audiofiles/MP3FrameDecoder.h"

#include <memory>

namespace kvx {

// The reader of MPEG audio files. JUCE's frame decoder reads the file through
// the reader's own file reader; the reader serves any range of frames from one
// decoded block, repositioning through the decoder's table of frame positions
// when a read does not continue the last one. The decoder keeps the encoder's
// delay and padding: frame 0 is the first decoded sample.
class MP3FileReader : public AudioFileReader {
public:
    // Throws the file reader's exceptions or "file ... is not a valid MP3 file".
    explicit MP3FileReader(File const& file);
    ~MP3FileReader() override;

    static bool CanHandleThisFile(File const& file);
    static StringArray const& GetListOfPossibleExtensions();
    String GetDefaultFileExtensionForThisFormat() const override;

protected:
    bool readSamples(int* const* destSamples, uint64_t numSamples, uint64_t startSampleInFile) override;

private:
    void skipID3();
    uint64_t findLength(int64_t audioStart) const;
    bool readNextBlock();
    void createEmptyDecodedData() noexcept;
    void reposition(uint64_t startSample);

    std::unique_ptr<MP3FrameDecoder> decoder;
    float decodedLeft[MP3FrameDecoder::maxSamplesPerFrame] = {};
    float decodedRight[MP3FrameDecoder::maxSamplesPerFrame] = {};
    int32_t decodedStart = 0;
    int32_t decodedEnd = 0;
    int64_t currentPosition = 0;
    // The last block is the silence that ends the stream.
    bool endOfStream = false;
    // From the first frame's header: a stream keeps its layer and version.
    int samplesPerFrame = MP3FrameDecoder::maxSamplesPerFrame;
    int seekPrerollFrames = 1;
};

} // namespace kvx
