#pragma once

#include <cstdint>
#include <memory>

namespace kvx {

class FileReader;

// JUCE's MP3 frame decoder, fed from one of our file readers. The decoder
// keeps a position of its own in the file, so it may share the open file with
// its owner. Everything of the decoder that the MP3 reader relies on passes
// through here; JUCE stays inside this class's source.
class MP3FrameDecoder {
public:
    // The most sample frames one MPEG audio frame decodes to.
    static constexpr int maxSamplesPerFrame = 1152;

    // Reads from the file reader's current position onwards.
    explicit MP3FrameDecoder(FileReader& file);
    ~MP3FrameDecoder();
    MP3FrameDecoder(MP3FrameDecoder const&) = delete;
    MP3FrameDecoder& operator=(MP3FrameDecoder const&) = delete;

    // 0 when a frame was decoded into the blocks (samplesDone set to its frame
    // count), positive when input was consumed without completing a frame,
    // negative when no further frame can be found. With null blocks the
    // frames are parsed without being decoded.
    int DecodeNextBlock(float* left, float* right, int& samplesDone);

    // Moves to the stored frame group start at or before frameIndex, parsing
    // ahead as far as needed, and forgets the state carried from frame to
    // frame. False when no further frame can be found.
    bool Seek(int frameIndex);
    // The index of the frame at which the decoder was last positioned. Frames
    // are counted as found in the file, a leading Xing or Info frame included.
    int GetCurrentFrameIndex() const;

    // The last frame header.
    int GetSampleRate() const;
    int GetNumChannels() const;
    // The frame's length in bytes less its four header bytes.
    int GetFrameSizeWithoutHeader() const;
    // 384 for Layer I, 576 for Layer III of MPEG-2 and 2.5, else 1152.
    int GetSamplesPerFrame() const;
    // The frames to decode before a target frame after a jump, for the target
    // to come out as in a straight run: those its bit reservoir may reach
    // back into at the lowest bit rate, the one whose overlap it adds, and one
    // for the synthesis filter's memory.
    int GetSeekPrerollFrames() const;

    // The frame count of a Xing or Info header, 0 when there is none.
    int GetVBRFrameCount() const noexcept { return vbrFrameCount; }
    // True once a Xing or Info frame was found at the start: it is frame 0 of
    // the decoder's count but holds no audio.
    bool HasInfoFrame() const noexcept { return infoFrame; }

    // The decoder's own view of the file.
    int Read(void* destination, int count);
    int64_t GetPosition() const;
    bool SetPosition(int64_t position);
    void SkipNextBytes(int64_t count);
    bool IsExhausted() const;
    int64_t GetTotalLength() const;

private:
    struct Pimpl;
    std::unique_ptr<Pimpl> pimpl;
    int vbrFrameCount = 0;
    bool infoFrame = false;
};

} // namespace kvx
