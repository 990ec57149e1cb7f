#pragma once

// An input channel that cuts frames from a stream along the run's time map.
// Between two frames it plans the segment of the time map that the next
// frame covers: its points with their transposition and stretch values,
// spaced so that neither the analysis nor the synthesis falls below its
// oversampling (the segment displacement). Positions are in input samples,
// times in seconds, transpositions as factors.

#include <cstdint>
#include <vector>

#include "framework/FichierPosition.h"
#include "framework/Module_Canal_Base.h"
#include "grelm/BPF.h"
#include "grelm/BreakPointDesc.h"
#include "grelm/GrelmVector.h"

class FrameHeaderBase;
class MBPF;
class ModulationState;
struct Module_Horloge;

class Module_Canal : public Module_Canal_Base {
public:
    using Vector = grelm::Container::GrelmVector<double>;

    static ModuleID mCanalID;
    // An end, length or break point that does not exist (yet).
    static constexpr std::int64_t kUndetermined = std::int64_t{1} << 62;
    static constexpr double kUndeterminedTime = 4.611686018427388e18;

    // Registers the channel's cursors with the stretch and transposition functions.
    Module_Canal(Globals* globals, int channel, int track);
    ~Module_Canal() override;

    Module* matchesType(ModuleID const& id) override;
    void print() override;
    bool is_forward() override { return true; }
    // Plans the segment to the next frame; displacement is how far the read position moves.
    virtual int get_depl(double& displacement) = 0;

    // The available window length nearest to the track's window-length function at t.
    int getWindowLength(double t);
    void updatePosAndDis(double displacement, double hop);

    // The segment from t, ending no later than tLimit; other's window lengths also bound its step.
    void adapt_segdisplacement(Module_Canal* other, double t, FichierPosition::enFreeDir dir, double tLimit);
    void add_subsegdisplacement(int M, int N, FichierPosition::enFreeDir dir, double tLimit, bool timeDomain, double g);
    // The first break point after t of the stretch and transposition functions, or 2^62.
    double getNextBPFTime(double t, bool forward, bool dropPassed);
    // Time-weighted mean of 1/v over the points t.
    static double getMeanDilate(Vector const& t, Vector const& v);
    // The same over n points whose times are scaled by timeScale first: frames carry their map
    // times in seconds, and the weighting is taken in samples without copying the map.
    static double getMeanDilate(double const* t, double const* v, int n, double timeScale);
    // A frame's transposition map, its times in seconds at sampleRate.
    static double getMeanDilate(FrameHeaderBase const& frame, double sampleRate);
    // Time-weighted mean of v over t, v piecewise linear.
    static double getMeanPL(Vector const& t, Vector const& v);

    Module_Horloge* mClock = nullptr;
    bool mFirstStep = true;
    double mStartTime = 0;
    std::int64_t mStartSample = 0;
    double mEndTime = kUndeterminedTime;
    std::int64_t mEndSample = kUndetermined;
    std::int64_t mEffLength = kUndetermined;
    std::int64_t mTotalLength = kUndetermined;
    bool mCentred = true;
    bool mStartCentred = true;
    bool mAutoStep = true;
    bool mSyncParamChanges = false;
    bool mOneMoreFrame = true;
    int mNumChannels = 0;
    int mSampleFormat = 0;
    int mBytesPerSample = 4;
    std::int16_t mSelectedChannel = 0;
    bool mOneChannel = false;
    std::vector<Module_Canal*>* mChannelList = nullptr;
    char const* mF0File = nullptr;
    char const* mVufFile = nullptr;
    float mConstF0 = -1.0f;
    MBPF* mF0Bpf;
    MBPF* mVufBpf;
    bool mKeepMulti = false;
    bool mPassive = false;
    bool mStartAtWindow = false;
    double mHop = 0;
    double mLastDispl = 0;
    double mReadPos = 0;
    double mMapPos = 0;
    int mWinLength = 0;
    int mLastCount = 0x7fffffff;
    int mSubSegments = 1;
    Vector mTimes;
    Vector mTransp;
    Vector mEnvTransp;
    Vector mTransp2;
    Vector mStretchPts;
    Vector mStretch;
    ModulationState* mModulation = nullptr;
    BPTypeE mWinType;
    // Cursors into the functions 3, 0, 2 and 1, in this order.
    BPF::const_iterator* mCursors[4];

protected:
    // Frames are windows centred on the read position (not chunks).
    bool isWindowed() const { return mCentred && !mPassive; }
    bool isLastChannel() const;
    // x rounded to the nearest integer, plus 0.5 for a window of even length.
    double centreRound(double x) const;
    // A break-point function's value; transpositions as factors.
    double value(BPTypeE type, double t, bool left = false) const;
    double factor(BPTypeE type, double t, bool left = false) const;
    // Divides the stretch by the mean transposition when transposition is done by resampling.
    template <class V, class P>
    void applyTranspositionMode(V& stretch, P const& transp) const;
    double anaOversampling() const;
    double synOversampling() const;
    int transpositionMode() const;
    // The entry of the track's window lengths nearest to n (the earlier one on a tie).
    int nearestWindowLength(int track, int n) const;
    void dueRandomDraws();

private:
    // The smallest window length that a step from t could meet, in samples.
    int minSegmentWindow(double t, FichierPosition::enFreeDir dir) const;
};

template <class V, class P>
void Module_Canal::applyTranspositionMode(V& stretch, P const& transp) const
{
    double const m = 2.0 / (transp[0] + transp[transp.size() - 1]);
    int const mode = transpositionMode();
    if (mode == 0 || (mode == 1 && m > 0.99999988079071044921875))
        for (int i = 0; i < stretch.size(); ++i)
            stretch[i] /= m;
}
