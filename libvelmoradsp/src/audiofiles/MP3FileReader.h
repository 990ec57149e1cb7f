#pragma once

#include "audiofiles/AudioFileReader.h"
#include "audiofiles/MP3FrameDecoder.h"

#include <memory>

namespace kvx {

// The reader of MPEG audio files. JUCE's frame decoder reads the file through
// the reader's own file reader; the reader serves any range of frames from one
// decoded block, repositioning through the decoder's table of frame positions
// when a read does not continue the last one. Where the Info frame carries
// the encoder's delay and padding (the LAME tag), frame 0 is the first encoded
// sample and the length is the source's: the delay, the decoder's own delay
// and the padding are left out. Without that tag, frame 0 is the first decoded
// sample and the length counts whole frames.
class MP3FileReader : public AudioFileReader {
public:
    // Throws the file reader's exceptions or "file ... is not a valid MP3 file".
    explicit MP3FileReader(File const& file);
    // Reads through a file already open.
    explicit MP3FileReader(std::unique_ptr<FileReader> file);
    ~MP3FileReader() override;

    static bool CanHandleThisFile(File const& file);
    static StringArray const& GetListOfPossibleExtensions();
    String GetDefaultFileExtensionForThisFormat() const override;

protected:
    bool readSamples(int* const* destSamples, uint64_t numSamples, uint64_t startSampleInFile) override;

private:
    void skipID3();
    uint64_t findLength(int64_t audioStart) const;
    // The encoder's delay and padding from the LAME tag of the Info frame at
    // the start of the audio; false when there is no such tag.
    bool readEncoderDelays(int64_t audioStart, int& delay, int& padding);
    // Decodes from a sample of the decoder's own count.
    bool decodeSamples(float* const* channels, uint64_t numSamples, uint64_t firstDecodedSample);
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
    // The decoded samples before frame 0, and whether the length leaves the
    // padding out: both from the LAME tag.
    uint64_t leadingSamples = 0;
    bool trimmed = false;
};

} // namespace kvx
