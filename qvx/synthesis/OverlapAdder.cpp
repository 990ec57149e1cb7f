/*
 * Overlap-adds the samples of a queue's frames into a block and divides them by the summed squared
 * windows over that block. add sums each frame's part into mSignal and records that part as a
 * Piece. write then divides mSignal by mWeight into the caller's buffer. The weights are cached:
 * sumWeights reuses them when a block has the same length and the same pieces as the last one. A
 * block with more pieces than the reserved room sums its weights directly through spillWeights and
 * bypasses the cache.
 */
#include "synthesis/OverlapAdder.h"

#include <algorithm>
#include <atomic>

#include "fft/FloatBlocks.h"
#include "grelm/DeferredWarnings.h"
#include "grelm/LangMessages.h"
#include "synthesis/SynthFrame.h"

namespace {

// Once per process, whichever channel gets there first.
std::atomic<bool> weakOverlapWarned{false};

} // namespace

void OverlapAdder::setup(std::vector<SWindow> const& windows, int fftSize)
{
    mSquaredWindows.clear();
    for (SWindow const& w : windows) {
        FloatVector squared(w.window().size());
        w.sqr(squared.data());
        squared.setColumn(w.window().isColumn());
        mSquaredWindows.push_back(squared);
    }
    mSignal.resize(fftSize);
    mWeight.resize(fftSize);
    reservePieces(64);
    // The squared windows have just changed, so -1 stops the next block from reusing weights
    // summed from the old ones.
    mWeightLength = -1;
}

void OverlapAdder::reservePieces(int frames)
{
    // Both lists alike: they trade places after every new layout.
    mPieces.reserve(static_cast<std::size_t>(std::max(frames, 1)));
    // Giving both lists the same capacity means the swap in sumWeights never leaves mPieces with
    // less room than was asked for.
    mWeightPieces.reserve(mPieces.capacity());
}

void OverlapAdder::add(qvx_2_99_94::QVXQueue<SynthFrame*>& frames, long long outPos, int n)
{
    // Only the first n samples are cleared and summed, so n must not exceed the fftSize given to
    // setup.
    std::fill(mSignal.begin(), mSignal.begin() + n, 0.f);
    mPieces.clear();
    bool spilled = false;
    for (auto it = frames.begin(); it != frames.end();) {
        SynthFrame* frame = *it;
        if (frame->mCode != 0x1000 && frame->mUse)
            break;
        if (frame->mPastSamples == -1) {
            ++it;
            // Used up: only the oldest frame goes back to the pool; others wait their turn.
            if (frame == frames.front())
                frames.pop_front();
            continue;
        }
        // p counts the frame's samples already emitted; s is where its next sample lands in the
        // block, 0 when the frame started before outPos.
        long long const p = frame->mPastSamples;
        long long const s = std::max<long long>(0, frame->mStartPos - outPos);
        int const L = frame->mWinSize;
        if (s < n) {
            // k is what fits in both the rest of the block and the rest of the window: n = 512, s
            // = 0, L = 1024 and p = 24 give k = 512, and the frame resumes at 536 next block.
            long long const k = std::min<long long>(n - s, L - p);
            if (frame->mUse) {
                libfft::addInPlace(mSignal.data() + s, frame->mBD.data() + p, k);
                Piece const piece {frame->mWinIndex, s, p, k};
                // Once the list is full, the pieces so far are summed into mWeight and every later
                // piece goes there directly, so add never grows the list.
                if (!spilled && mPieces.size() == mPieces.capacity()) {
                    spillWeights(n);
                    spilled = true;
                }
                if (spilled)
                    addWeight(piece);
                else
                    mPieces.push_back(piece);
            }
            // A frame out of use, or whose window ends inside this block, is marked -1 and is
            // popped once it reaches the front.
            frame->mPastSamples = frame->mUse && k < L - p ? p + k : -1;
        }
        ++it;
    }
    if (!spilled) {
        sumWeights(n);
        return;
    }
    // mWeight no longer matches mWeightPieces, so -1 keeps the next block from reusing it.
    libfft::minMax(mWeight.data(), n, mMinWeight, mMaxWeight);
    mWeightLength = -1;
}

void OverlapAdder::sumWeights(int n)
{
    // The summed squared windows depend on the layout alone: at a steady hop
    // every block repeats the last one's.
    if (n == mWeightLength && mPieces == mWeightPieces)
        return;
    std::fill(mWeight.begin(), mWeight.begin() + n, 0.f);
    for (Piece const& piece : mPieces)
        addWeight(piece);
    libfft::minMax(mWeight.data(), n, mMinWeight, mMaxWeight);
    mWeightPieces.swap(mPieces);
    mWeightLength = n;
}

void OverlapAdder::spillWeights(int n)
{
    std::fill(mWeight.begin(), mWeight.begin() + n, 0.f);
    for (Piece const& piece : mPieces)
        addWeight(piece);
}

void OverlapAdder::addWeight(Piece const& piece)
{
    libfft::addInPlace(mWeight.data() + piece.at, mSquaredWindows[piece.window].data() + piece.from, piece.count);
}

bool OverlapAdder::write(float* out, int n)
{
    bool const fading = mParams.ramp && mRampGain < 1.0 - static_cast<double>(mRampStep);
    if (n <= 0)
        return true;
    if (fading) {
        for (int i = 0; i < n; ++i) {
            // Each sample uses the gain before it is stepped, and the gain is held in [0, 1]:
            // starting from 0 with step 0.25, samples get 0, 0.25, 0.5 and 0.75.
            out[i] = mRampGain * mSignal[i] / mWeight[i];
            mRampGain = std::min(1.f, std::max(0.f, mRampGain + mRampStep));
        }
    } else {
        // A gain of 1 times the sum is the sum itself.
        libfft::divide(out, mSignal.data(), mWeight.data(), n);
    }
    if (mMinWeight <= 0)
        return false;
    // A largest-to-smallest weight ratio above 20 marks thin overlap; exchange lets only the first
    // such block in the process warn.
    if (mMaxWeight / mMinWeight > 20 && !weakOverlapWarned.exchange(true))
        qvx_internal::warnWhilePlaying(qvx_internal::WarningSink::report, "\n*** WARNING: %s\n",
                                       LookupMessage("synthese:weaksynwinoverlap"));
    return true;
}

void OverlapAdder::startFadeIn(float step)
{
    if (!mParams.ramp)
        return;
    mRampStep = step;
    mRampGain = 0;
}

bool OverlapAdder::fadingIn() const { return mParams.ramp && mRampStep > 1.1920929e-07f; }
