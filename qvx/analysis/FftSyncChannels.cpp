// Several channels analysed together: transient detection runs in every
// channel in step and the channels agree on one transient state per frame
// position; phase locking runs in every channel; and in a stereo run the
// weaker channel's bins around a peak shared by both channels follow the
// stronger channel's phase, the louder channel of each frame position being
// the shape master of the synthesis.

#include <algorithm>
#include <iterator>

#include "analysis/Fft.h"
#include "analysis/Module_Analyseur.h"
#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

// Unknown-time marker: -kNoTime lies below and kNoTime above every real time, so the min and max
// searches start from them.
constexpr double kNoTime = 4611686018427387904.0;

using Position = Fft::Position;

bool has(AnaFrame const* f, AnaFrame::TransFlag flag) { return f->trans(flag); }

// Reset into a fading transient whose times are not known.
void resetReleasing(AnaFrame* f)
{
    f->resetState();
    f->mTransTime = -kNoTime;
    f->mTransMax = -kNoTime;
    f->mTransMin = kNoTime;
    f->setTrans(AnaFrame::kRelease, true);
}

// Reset into a new transient starting at the frame, its onset kept.
void resetAttacking(AnaFrame* f)
{
    // The onset is saved because resetState clears it; the new transient starts at the frame's
    // running time and takes the candidate bins.
    double const onset = f->mTransMax;
    f->resetState();
    f->mTransTime = f->mRunningTime;
    f->mTransMax = onset;
    f->mTransMin = kNoTime;
    f->mTransBins = f->mTransBinsC;
    f->setTrans(AnaFrame::kAttack, true);
}

// The frame after position p in its channel, if any.
AnaFrame* successor(Fft::FrameQueue const& frames, Position p)
{
    Position const n = std::next(p);
    return n == frames.end() ? nullptr : *n;
}

} // namespace

// Makes the frames at every channel's synchronisation position agree on one
// transient state, adjusting their successors to match.
void Fft::syncTransientFrames(std::vector<Fft*>& channels)
{
    // completes counts frames closing a transient, restarts those that also attack, attacks every
    // attacking frame; the shared span takes the earliest start and the latest minimum among
    // channels that are ending.
    int completes = 0, restarts = 0, attacks = 0;
    bool allEnding = true;
    double start = kNoTime, end = -kNoTime;
    for (Fft* c : channels) {
        AnaFrame const* f = *c->mPos[kSync];
        bool const complete = has(f, AnaFrame::kComplete), release = has(f, AnaFrame::kRelease);
        completes += complete;
        restarts += complete && has(f, AnaFrame::kAttack);
        attacks += has(f, AnaFrame::kAttack);
        allEnding = allEnding && (complete || release);
        if (complete || release) {
            if (f->mTransTime > -kNoTime)
                start = std::min(start, f->mTransTime);
            if (f->mTransMin < kNoTime)
                end = std::max(end, f->mTransMin);
        }
    }
    // Every channel ends and one completes: all become complete with the shared span. Example: A
    // complete with times 1.2 and 1.5, B releasing with 1.0 and 1.6, leave both complete with 1.0
    // and 1.6; successors are cleared without restarts, otherwise reset into release or a new
    // attack by their own attack flag.
    if (allEnding && completes > 0) {
        for (Fft* c : channels) {
            AnaFrame* f = *c->mPos[kSync];
            AnaFrame* next = successor(c->mFrames, c->mPos[kSync]);
            f->mTransTime = start;
            f->mTransMin = end;
            if (!has(f, AnaFrame::kComplete) && restarts == 0)
                f->setTrans(AnaFrame::kAttack, false);
            if (next) {
                if (restarts == 0)
                    next->resetState();
                else if (!has(next, AnaFrame::kAttack))
                    resetReleasing(next);
                else
                    resetAttacking(next);
            }
            f->setTrans(AnaFrame::kRelease, false);
            f->setTrans(AnaFrame::kComplete, true);
        }
    } else if (restarts == 0 && attacks > 0) {
        // Attacks without restarts: unflagged channels are put into release and their successors
        // copy that state without attack or bins, while channels that had completed go back to
        // releasing and extend their state into the successor.
        for (Fft* c : channels) {
            AnaFrame* f = *c->mPos[kSync];
            AnaFrame* next = successor(c->mFrames, c->mPos[kSync]);
            if (!has(f, AnaFrame::kAttack) && !has(f, AnaFrame::kRelease) && !has(f, AnaFrame::kComplete)) {
                resetReleasing(f);
                f->mTransBins.resize(f->mTransBinsC.size(), false);
                if (next) {
                    for (AnaFrame::TransFlag flag :
                         {AnaFrame::kComplete, AnaFrame::kRelease, AnaFrame::kSynchronised, AnaFrame::kAfterSilence})
                        next->setTrans(flag, f->trans(flag));
                    next->setTrans(AnaFrame::kAttack, false);
                    next->mTransTime = f->mTransTime;
                    next->mTransMin = f->mTransMin;
                    next->mTransMax = f->mTransMax;
                    next->mTransLevelA = f->mTransLevelA;
                    next->mTransLevelB = f->mTransLevelB;
                    for (int k = 0; k < next->mTransBins.size(); ++k)
                        next->mTransBins[k] = false;
                }
            } else if (has(f, AnaFrame::kComplete)) {
                // A complete frame that also attacks would count as a restart, which this branch
                // excludes.
                if (has(f, AnaFrame::kAttack))
                    throw qvx_2_99_94::InternalError(
                        "Fft::afpSyncAllChannels",
                        "the impossible happened currFrame is attack/restart frame and numAttackAndRestart is == 0?",
                        -1);
                f->setTrans(AnaFrame::kRelease, true);
                f->setTrans(AnaFrame::kComplete, false);
                f->setTrans(AnaFrame::kSynchronised, false);
                if (next)
                    next->extendState(f, c->mTransient.transDetBand(), false, !c->mPhaseLocking.params().transientAware);
            }
        }
    } else if (restarts > 0) {
        // With a restart, unflagged frames cannot occur: releasing frames complete and reset their
        // successor into release, attacking ones are marked synchronised, and complete ones adjust
        // their successor's release state.
        for (Fft* c : channels) {
            AnaFrame* f = *c->mPos[kSync];
            AnaFrame* next = successor(c->mFrames, c->mPos[kSync]);
            bool const attack = has(f, AnaFrame::kAttack), release = has(f, AnaFrame::kRelease);
            if (!attack && !release && !has(f, AnaFrame::kComplete))
                throw qvx_2_99_94::InternalError(
                    "Fft::afpSyncAllChannels::The impossible happended -- detected AttackAndRestartwith out a valid restart",
                    -1);
            if (!has(f, AnaFrame::kComplete)) {
                if (release) {
                    f->setTrans(AnaFrame::kRelease, false);
                    f->setTrans(AnaFrame::kComplete, true);
                    if (next)
                        resetReleasing(next);
                } else {
                    f->setTrans(AnaFrame::kSynchronised, true);
                }
            } else if (next) {
                if (!attack)
                    resetReleasing(next);
                next->setTrans(AnaFrame::kRelease, false);
            }
        }
    }
}

void Fft::pairStereoPeaks(std::vector<Fft*>& channels)
{
    // Runs one frame from each channel per pass through the stereo locking and stops as soon as
    // any channel's stereo position reaches its phase position or the queue's end, so only frames
    // every channel has phase-locked are paired; mStereoFrames must already hold a slot per
    // channel.
    for (;;) {
        for (Fft* c : channels)
            if (c->mPos[kStereo] == c->mPos[kPhase] || c->mPos[kStereo] == c->mFrames.end())
                return;
        for (int c = 0; c < static_cast<int>(channels.size()); ++c) {
            AnaFrame* f = *channels[c]->mPos[kStereo];
            mStereoFrames[c] = f;
            // The frame's channel-sync data is cleared before the locker fills it.
            f->mChanSync.clear();
        }
        mChannelLocking.process(mStereoFrames);
        for (Fft* c : channels)
            ++c->mPos[kStereo];
    }
}

void Fft::syncPhaseStereoPeaks(grelm::grelm_indices::Range<int> const& bins, PeakId const& master,
                               PeakId const& slave, VectorDC<AnaFrame*> const& frames)
{
    mChannelLocking.syncPhaseStereoPeaks(bins, master, slave, frames);
}

Fft::Position Fft::afpSyncAllChannels(Position& movePosition)
{
    Globals& g = *globals();
    auto& table = g.channelAnalyses[track()];
    // The default is the frame just before the phase position, or the phase position itself when
    // it is the first frame, end() or an end-of-data frame.
    auto defaultResult = [this]() {
        Position p = mPos[kPhase];
        if (p == mFrames.begin() || p == mFrames.end() || (*p)->mEndOfData)
            return p;
        return std::prev(p);
    };
    // Only the last channel's call synchronises the whole track; earlier channels return at once
    // and their frames are advanced when the last channel runs.
    if (mChannel != g.channels - 1) {
        movePosition = mPos[kMove];
        return defaultResult();
    }
    mSyncChannels.clear();
    for (int c = 0; c < g.channels; ++c)
        mSyncChannels.push_back(table[c]);
    auto& channels = mSyncChannels;
    // 1. Detection in step, one frame per channel and pass, while a pass
    // moves some channel: a channel waiting for look-ahead does not move.
    for (;;) {
        // Each pass runs detection for one frame per channel; passes repeat until none moves,
        // since a channel waiting for look-ahead stays put.
        bool moved = false;
        for (Fft* c : channels) {
            Position const before = c->mPos[kDetect];
            c->afpTransdetect(true);
            moved = moved || c->mPos[kDetect] != before;
        }
        // With detection off, all detection-related positions jump to the peak position and one
        // pass is enough.
        if (!mDetectTransients) {
            for (Fft* c : channels)
                c->mPos[kDetect] = c->mPos[kSync] = c->mPos[kTransientCopy] = c->mPos[kTransPeaks];
            break;
        }
        auto ready = [](Fft* c) {
            return c->mPos[kSync] != c->mPos[kDetect] && c->mPos[kSync] != c->mFrames.end();
        };
        // Synchronisation runs while every channel has a detected frame not yet synchronised; the
        // state merge is skipped for channel 0's end-of-data frame, but positions still advance.
        while (std::all_of(channels.begin(), channels.end(), ready)) {
            if (!(*channels[0]->mPos[kSync])->mEndOfData)
                syncTransientFrames(channels);
            for (Fft* c : channels) {
                ++c->mPos[kSync];
                c->mPos[kTransientCopy] = c->mPos[kSync];
            }
            moveSyncFrameTransDet(channels);
        }
        if (!moved)
            break;
    }
    // Without detection each channel moves its current frame itself, since moveSyncFrameTransDet
    // never ran.
    if (!mDetectTransients)
        for (Fft* c : channels)
            c->afpMoveCurrFrameTransDet();
    // 2.
    Position result = defaultResult();
    // Phase sync runs for each channel; this channel's own result replaces the default.
    for (Fft* c : channels) {
        Position const p = c->afpPhaseSync();
        c->mPos[kPhaseCopy] = c->mPos[kPhase];
        if (c == this)
            result = p;
    }
    // 3.
    if (!mChannelLocking.active()) {
        for (Fft* c : channels)
            c->mPos[kStereo] = c->mPos[kPhase];
    } else {
        mStereoFrames.resize(static_cast<int>(channels.size()));
        pairStereoPeaks(channels);
    }
    movePosition = mPos[kMove];
    return result;
}
