#pragma once

#include <cstdint>
#include <memory>

namespace kvx {

class FileReader;

// JUCE's MP3 frame decoder, fed from one of our file readers one frame at a
// time, at offsets its owner has found and checked. The decoder keeps a
// position of its own in the file, so it may share the open file with its
// owner. Everything of the decoder that the MP3 reader relies on passes
// through here; JUCE stays inside this class's source.
class MP3FrameDecoder {
public:
    // The most sample frames one MPEG audio frame decodes to.
    static constexpr int maxSamplesPerFrame = 1152;

    explicit MP3FrameDecoder(FileReader& file);
    ~MP3FrameDecoder();
    MP3FrameDecoder(MP3FrameDecoder const&) = delete;
    MP3FrameDecoder& operator=(MP3FrameDecoder const&) = delete;

    // Forgets everything carried from frame to frame (the bytes of the
    // frames before, the filters' memories); the next frame starts at offset.
    void Restart(int64_t offset);
    // Takes in the frame that starts where the last one ended (or at the
    // restart's offset) and ends at frameEnd, and decodes it into the blocks
    // of maxSamplesPerFrame floats each, unless left is null. Returns the
    // sample frames decoded, fewer than the frame holds when the decoder gave
    // up on it, and -1 when the decoder did not end where the frame does:
    // a restart must come before the next frame.
    int DecodeFrame(float* left, float* right, int64_t frameEnd);

private:
    struct Pimpl;
    FileReader& file;
    std::unique_ptr<Pimpl> pimpl;
    // Whether the decoder has found and taken in a frame, and whether it has
    // been given any since it was made or restarted.
    bool foundFrame = false;
    bool used = false;
};

} // namespace kvx
