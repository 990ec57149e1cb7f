#pragma once

// The overlap-add of a channel's decoded frames into blocks of output
// samples, each sample divided by the sum of the squared windows that cover
// it, so that any hop and any mix of window lengths keeps the level. With the
// ramp the output fades in from the first block and out over the last.

#include <vector>

#include "fft/SWindow.h"
#include "grelm/GrelmVector.h"
#include "grelm/QVXQueue.h"

class SynthFrame;

class OverlapAdder {
public:
    using FloatVector = grelm::Container::GrelmVector<float>;

    struct Params {
        // Fade in at the start and out at the end.
        bool ramp = false;
    };

    void setParams(Params const& params) { mParams = params; }
    // The squared windows of the set and the block buffers of fftSize samples.
    void setup(std::vector<SWindow> const& windows, int fftSize);
    // Room to remember the layout of blocks that this many frames overlap;
    // blocks that more overlap sum their weights afresh, without the room.
    void reservePieces(int frames);

    // Sums into the block the samples of the frames of the queue that fall in
    // its n samples from outPos, oldest first, up to the first frame not yet
    // decoded; frames used up go back to the queue's pool from the front.
    void add(qvx_2_99_94::QVXQueue<SynthFrame*>& frames, long long outPos, int n);
    // The block normalised into out (n samples). False when a sample has no
    // window over it; a weak overlap is warned of once per process.
    bool write(float* out, int n);

    // The fade-in of the first block, by step per sample.
    void startFadeIn(float step);
    // Still fading in: a flush turns the ramp down over its remaining samples.
    bool fadingIn() const;
    void startFadeOut(float step) { mRampStep = step; }

    int blockCapacity() const { return mSignal.size(); }
    FloatVector const& squaredWindow(int index) const { return mSquaredWindows[index]; }
    int squaredWindowCount() const { return static_cast<int>(mSquaredWindows.size()); }

private:
    // One frame's part in a block: its window, where the part starts in the
    // block, where in the window, and how many samples.
    struct Piece {
        int window;
        long long at, from, count;
        bool operator==(Piece const&) const = default;
    };
    // The summed squared windows of the block's pieces, unless the last block had the same.
    void sumWeights(int n);
    // The pieces so far summed into the weights, which the remaining pieces
    // of a block with more pieces than room are added to as they come.
    void spillWeights(int n);
    void addWeight(Piece const& piece);

    Params mParams;
    std::vector<FloatVector> mSquaredWindows;
    FloatVector mSignal;
    FloatVector mWeight;
    // This block's pieces, and those whose squared windows mWeight holds the
    // sum of over mWeightLength samples (-1: none yet), with its smallest and
    // largest value: a block laid out as the last reuses them.
    std::vector<Piece> mPieces;
    std::vector<Piece> mWeightPieces;
    int mWeightLength = -1;
    float mMinWeight = 0.0f;
    float mMaxWeight = 0.0f;
    float mRampStep = 0.0f;
    float mRampGain = 0.0f;
};
