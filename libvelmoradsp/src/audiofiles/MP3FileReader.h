#pragma once

#include "audiofiles/AudioFileReader.h"
#include "audiofiles/MP3BitReservoir.h"
#include "audiofiles/MP3FrameDecoder.h"
#include "audiofiles/MP3FrameIndex.h"

#include <memory>

namespace kvx {

// The reader of MPEG audio files. The frames of the stream are found once,
// when the file is opened (see MP3FrameIndex); JUCE's frame decoder then
// decodes them one at a time through the reader's own file reader, and every
// frame gives its count of samples: the decoded ones, or silence for a frame
// that cannot be decoded (see MP3BitReservoir). Any range of frames is served
// from one decoded block, repositioning through the index when a read does
// not continue the last one. Where the Info frame carries the encoder's delay
// and padding (the LAME tag), frame 0 is the first encoded sample and the
// length is the source's: the delay, the decoder's own delay and the padding
// are left out; where the stream goes on past the frames the Info frame
// announces (streams joined end to end), all that follows the delays plays.
// Without that tag, frame 0 is the first decoded sample and the length counts
// whole frames.
class MP3FileReader : public AudioFileReader {
public:
    // Throws the file reader's exceptions, "file ... is a free-format MP3
    // stream, which is not read" or "file ... is not a valid MP3 file".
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
    int64_t skipID3();
    void setLength();
    void addWarnings();
    // The encoder's delay and padding from the LAME tag of the Info frame;
    // false when there is no such tag.
    bool readEncoderDelays(int& delay, int& padding);
    // Decodes from a sample of the decoder's own count.
    bool decodeSamples(float* const* channels, uint64_t numSamples, uint64_t firstDecodedSample);
    bool readNextBlock();
    // The frame into the decoded block: its samples, or silence.
    void decodeFrame(unsigned long frame);
    // The frames to decode before a target frame after a jump, for the target
    // to come out as in a straight run.
    unsigned long getPrerollStart(unsigned long target) const noexcept;
    void createEmptyDecodedData() noexcept;
    void reposition(uint64_t startSample);

    std::unique_ptr<MP3FrameIndex> frames;
    std::unique_ptr<MP3FrameDecoder> decoder;
    MP3BitReservoir reservoir;
    float decodedLeft[MP3FrameDecoder::maxSamplesPerFrame] = {};
    float decodedRight[MP3FrameDecoder::maxSamplesPerFrame] = {};
    int32_t decodedStart = 0;
    int32_t decodedEnd = 0;
    int64_t currentPosition = 0;
    // The frame the next block decodes; past the last one, the block of
    // silence that ends the stream, then nothing.
    unsigned long nextFrame = 0;
    // Where the decoder's last frame ended: the next frame continues it only
    // from there. -1 when the decoder must restart.
    int64_t decoderEnd = -1;
    // The same for every frame of a stream.
    int samplesPerFrame = MP3FrameDecoder::maxSamplesPerFrame;
    // The decoded samples before frame 0, and whether the length leaves the
    // padding out: both from the LAME tag.
    uint64_t leadingSamples = 0;
    bool trimmed = false;
};

} // namespace kvx
