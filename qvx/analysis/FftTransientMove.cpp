// Between transient detection and phase locking the frames pass through a
// thinning of the transient markers: a marker stays only when it is strong
// enough and no stronger marker lies within the minimum distance; each frame
// gets its transient record; frames are held back for as long as those
// comparisons and the run's keep time need them.

#include <algorithm>
#include <iterator>

#include "analysis/Fft.h"
#include "analysis/Module_Analyseur.h"
#include "framework/Globals.h"

namespace {

// Sentinel time, as in detection: kNoTime marks an unknown time and -kNoTime no frame seen yet.
constexpr double kNoTime = 4611686018427387904.0;
constexpr double kDoubleEps = 2.220446049250313e-16;

// A frame carries a marker when it is complete or synchronised.
bool marked(AnaFrame const* F)
{
    return F->trans(AnaFrame::kComplete) || F->trans(AnaFrame::kSynchronised);
}

void writeRecord(AnaFrame* F, bool isMarked, double start, double end, float strength, float level)
{
    F->mInfoKind = 1;
    if (!isMarked) {
        F->mInfoValues.clear();
        return;
    }
    double const V = F->mRunningTime;
    F->mInfoValues.resize(4);
    F->mInfoValues[0] = static_cast<float>(start - V);
    F->mInfoValues[1] = static_cast<float>(end - V);
    F->mInfoValues[2] = strength;
    F->mInfoValues[3] = level;
}

// The minimum strength and peak level, evaluated only while frames are kept.
struct Minimums {
    // Both stay 0 unless a keep time above 0 and valid parameters set them, and they carry over
    // from frame to frame within one call.
    float strength = 0.0f;
    float level = 0.0f;
};

} // namespace

// Tells whether marker X outranks marker Y. A synchronised marker beats an unsynchronised one, and
// between synchronised ones the later wins. Otherwise bits 8 and 16 of evalStrength choose level
// B, the product of both levels, or level A. A marker after silence compares level B unless bit 32
// is set.
bool Fft::markerBeats(AnaFrame const* X, AnaFrame const* Y) const
{
    bool const xs = X->trans(AnaFrame::kSynchronised), ys = Y->trans(AnaFrame::kSynchronised);
    if (xs != ys)
        return ys;
    if (xs)
        return X->mRunningTime > Y->mRunningTime;
    int const measure = mTransient.params().evalStrength & 24;
    bool const afterSilence = !(mTransient.params().evalStrength & 32) &&
                              (X->trans(AnaFrame::kAfterSilence) || Y->trans(AnaFrame::kAfterSilence));
    if (afterSilence || measure == 8)
        return X->mTransLevelB > Y->mTransLevelB;
    if (measure == 16)
        return X->mTransLevelA * X->mTransLevelB > Y->mTransLevelA * Y->mTransLevelB;
    return X->mTransLevelA > Y->mTransLevelA;
}

bool Fft::markerQualifies(AnaFrame const* F, float minStrength, float minLevel) const
{
    // Both the strength and the peak level must reach their minimums.
    return F->mTransLevelA >= minStrength && F->mTransLevelB >= minLevel;
}

// Clears the marker. For an unsynchronised one it also walks back toward the output position,
// clearing attack and release on the frames leading to it. The walk stops at a frame that had
// neither flag, or after clearing a complete frame.
void Fft::dropMarker(Position at)
{
    AnaFrame* F = *at;
    bool const wasSynchronised = F->trans(AnaFrame::kSynchronised);
    F->setTrans(AnaFrame::kComplete, false);
    F->setTrans(AnaFrame::kSynchronised, false);
    if (wasSynchronised)
        return;
    Position const out = mPos[kMove];
    for (Position p = at; p != out;) {
        --p;
        AnaFrame* G = *p;
        if (!G->trans(AnaFrame::kAttack) && !G->trans(AnaFrame::kRelease))
            break;
        G->setTrans(AnaFrame::kAttack, false);
        G->setTrans(AnaFrame::kRelease, false);
        if (G->trans(AnaFrame::kComplete))
            break;
    }
}

// Visits the frames from mPos[kMove] to mPos[kTransientCopy] whose time lies within m0 of V,
// skipping end-of-data frames. The break assumes times rise along the list, and a visitor
// returning false ends the walk.
template <class Visit>
void Fft::visitNeighbours(double V, double m0, Visit visit)
{
    Position const D = mPos[kTransientCopy];
    for (Position p = mPos[kMove]; p != D && p != mFrames.end(); ++p) {
        double const v = (*p)->mRunningTime;
        if (v < V - m0 - kDoubleEps)
            continue;
        if (v - (V + m0) >= kDoubleEps)
            break;
        if ((*p)->mEndOfData)
            continue;
        if (!visit(*p))
            break;
    }
}

// The output position moves on by at most two frames, held back by the
// keep time until the end of the data has passed: after it no later frame
// would come to release the last ones.
void Fft::releaseMoved(double lastTime, bool endSeen)
{
    mMoveEndSeen = mMoveEndSeen || endSeen;
    endSeen = mMoveEndSeen;
    double const K = globals()->maxLookahead;
    Position& out = mPos[kMove];
    Position const mv = mPos[kMoveNext];
    // While kept, only frames earlier than the last time less K are released: K = 0.5 and last =
    // 3.0 release frames before 2.5.
    bool const keep = K >= kDoubleEps && !endSeen;
    double const limit = lastTime - K;
    for (int i = 0; i < 2 && out != mv && out != mFrames.end(); ++i) {
        if (keep && !((*out)->mRunningTime < limit - kDoubleEps))
            break;
        ++out;
    }
}

Fft::Position Fft::afpMoveCurrFrameTransDet()
{
    Position const D = mPos[kTransientCopy];
    Position& mv = mPos[kMoveNext];
    if (!mDetectTransients) {
        mv = D;
        mPos[kMove] = D;
        return D;
    }
    // tD is kNoTime when the bound is at the list's start or end; dFrame is then false, so no
    // break by time occurs.
    double const tD = D == mFrames.begin() || D == mFrames.end() ? kNoTime : (*D)->mRunningTime;
    TransientDetector::Params const& td = mTransient.params();
    double const m0 = std::max(0.0f, td.minOffset);
    double const limit = tD - m0;
    double const K = globals()->maxLookahead;
    bool const dFrame = D != mFrames.begin() && D != mFrames.end() && !(*D)->mEndOfData;
    bool endSeen = false;
    double last = -kNoTime;
    Minimums mins;
    while (mv != D && mv != mFrames.end()) {
        AnaFrame* F = *mv;
        if (F->mEndOfData) {
            endSeen = true;
            ++mv;
            continue;
        }
        double const V = F->mRunningTime;
        last = V;
        if (dFrame && limit - V < kDoubleEps)
            break;
        if (K > 0.0) {
            if (td.minAmpLevel.mValid)
                mins.level = td.minAmpLevel(F->mTime, F->mRtParams);
            if (td.minRelLevel.mValid)
                mins.strength = td.minRelLevel(F->mTime, F->mRtParams);
        }
        bool const wasMarked = marked(F);
        // A marker stays only if it qualifies and no qualifying marked neighbour outranks it.
        bool keep = wasMarked && markerQualifies(F, mins.strength, mins.level);
        if (keep) {
            visitNeighbours(V, m0, [&](AnaFrame* G) {
                if (G != F && marked(G) && markerQualifies(G, mins.strength, mins.level) && markerBeats(G, F)) {
                    keep = false;
                    return false;
                }
                return true;
            });
        }
        if (wasMarked && !keep)
            dropMarker(mv);
        // Every frame passed gets its record, written after any drop.
        writeRecord(F, marked(F), F->mTransTime, F->mTransMin, F->mTransLevelA, F->mTransLevelB);
        ++mv;
    }
    // Detection's bound stays on the end-of-data frame, which this stage
    // therefore meets as its own bound rather than as a frame to pass.
    if (mv == D && D != mFrames.end() && (*D)->mEndOfData)
        endSeen = true;
    releaseMoved(last, endSeen);
    return mPos[kMove];
}

// Runs all channels in lockstep on the lead channel's frames and minimums. A step is marked or
// unmarked in every channel alike, and the loop ends as soon as any channel reaches its bound.
void moveSyncFrameTransDet(std::vector<Fft*>& channels)
{
    if (channels.empty())
        return;
    Fft& lead = *channels[0];
    using Position = Fft::Position;
    Position const D = lead.mPos[Fft::kTransientCopy];
    double const tD = D == lead.mFrames.begin() || D == lead.mFrames.end() ? kNoTime : (*D)->mRunningTime;
    TransientDetector::Params const& td = lead.mTransient.params();
    double const m0 = std::max(0.0f, td.minOffset);
    double const limit = tD - m0;
    double const K = lead.mOwner->mGlobals->maxLookahead;
    bool const dFrame = D != lead.mFrames.begin() && D != lead.mFrames.end() && !(*D)->mEndOfData;
    bool endSeen = false;
    double last = -kNoTime;
    Minimums mins;
    auto atEnd = [&](Fft* c) {
        return c->mPos[Fft::kMoveNext] == c->mPos[Fft::kTransientCopy] || c->mPos[Fft::kMoveNext] == c->mFrames.end();
    };
    auto advanceAll = [&]() {
        for (Fft* c : channels)
            ++c->mPos[Fft::kMoveNext];
    };
    while (std::none_of(channels.begin(), channels.end(), atEnd)) {
        AnaFrame* F0 = *lead.mPos[Fft::kMoveNext];
        if (F0->mEndOfData) {
            endSeen = true;
            advanceAll();
            continue;
        }
        double const V = F0->mRunningTime;
        last = V;
        if (dFrame && limit - V < kDoubleEps)
            break;
        if (K > 0.0) {
            if (td.minAmpLevel.mValid)
                mins.level = td.minAmpLevel(F0->mTime, F0->mRtParams);
            if (td.minRelLevel.mValid)
                mins.strength = td.minRelLevel(F0->mTime, F0->mRtParams);
        }
        // The step's decision over all channels.
        bool stepMarked = false;
        double stepStart = kNoTime, stepEnd = -kNoTime;
        if (marked(F0)) {
            AnaFrame const* bestNeighbour = nullptr;
            AnaFrame const* bestCurrent = nullptr;
            for (Fft* c : channels) {
                AnaFrame* Fc = *c->mPos[Fft::kMoveNext];
                if (Fc->trans(AnaFrame::kComplete)) {
                    stepStart = Fc->mTransTime;
                    stepEnd = Fc->mTransMin;
                }
                c->visitNeighbours(Fc->mRunningTime, m0, [&](AnaFrame* G) {
                    if (G == Fc || !lead.markerQualifies(G, mins.strength, mins.level))
                        return true;
                    // The first qualifying neighbour is taken even if unmarked; a later one
                    // replaces it only when marked and outranking it.
                    if (!bestNeighbour || (marked(G) && lead.markerBeats(G, bestNeighbour)))
                        bestNeighbour = G;
                    return true;
                });
                if (lead.markerQualifies(Fc, mins.strength, mins.level) &&
                    (!bestCurrent || (marked(Fc) && lead.markerBeats(Fc, bestCurrent))))
                    bestCurrent = Fc;
            }
            // The step is marked when some channel's current frame qualifies and no marked
            // neighbour outranks the best of them.
            stepMarked = bestCurrent && (!bestNeighbour || !marked(bestNeighbour) ||
                                         !lead.markerBeats(bestNeighbour, bestCurrent));
        }
        for (Fft* c : channels) {
            Position const at = c->mPos[Fft::kMoveNext];
            AnaFrame* Fc = *at;
            // Any channel whose marked state differs from the step's goes through dropMarker,
            // which only clears, so no marker is added to a channel.
            if (marked(Fc) != stepMarked)
                c->dropMarker(at);
            if (!Fc->mHasExt)
                Fc->throwError("moveSyncFrameTransDet", "cannot retrieve extended header info\n");
            // Synchronised frames record the step's start and end with zero strength and level.
            if (!marked(Fc))
                writeRecord(Fc, false, 0, 0, 0, 0);
            else if (Fc->trans(AnaFrame::kSynchronised))
                writeRecord(Fc, true, stepStart, stepEnd, 0.0f, 0.0f);
            else
                writeRecord(Fc, true, Fc->mTransTime, Fc->mTransMin, Fc->mTransLevelA, Fc->mTransLevelB);
        }
        advanceAll();
    }
    Position const mv = lead.mPos[Fft::kMoveNext];
    if (mv == D && D != lead.mFrames.end() && (*D)->mEndOfData)
        endSeen = true;
    // Every channel is released against the lead channel's last time.
    for (Fft* c : channels)
        c->releaseMoved(last, endSeen);
}
