/*
 * Phase-locks peaks shared between channels at one frame position. setParams must run before
 * setup, which turns the limit frequency into a bin count. Per frame position, process hands each
 * pair of group channels to pairChannels, once and in group order. pairChannels walks both
 * channels' peaks below the limit together, and for each shared peak it narrows the overlap of
 * their regions and passes it to syncPhaseStereoPeaks, which marks the slave's bins in mChanSync.
 * process also flags, through mExtFlag, the group channel with the largest amplitude sum.
 */
#include "analysis/ChannelPeakLocking.h"

#include <algorithm>
#include <cmath>

#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

bool has(AnaFrame const* f, AnaFrame::TransFlag flag) { return f->trans(flag); }

} // namespace

void ChannelPeakLocking::setParams(Globals const& g)
{
    mParams.maxFrequency = g.parametres.icpsMaxFreq;
    mParams.shapeInvariance = g.parametres.shapeInvariance != 0;
    auto const& list = g.parametres.icpsChannelList;
    auto& channels = mParams.channels;
    // When no channels are named, a positive limit puts every channel in the group; with no limit
    // the group stays empty.
    if (list.empty() && mParams.maxFrequency > 0.0) {
        channels.resize(g.channels);
        for (int c = 0; c < g.channels; ++c)
            channels[c] = c;
        return;
    }
    channels.resize(list.size());
    // smallest starts at 0, so only a negative entry lowers it.
    int largest = -1, smallest = 0;
    for (int i = 0; i < list.size(); ++i) {
        channels[i] = list[i];
        largest = std::max(largest, list[i]);
        smallest = std::min(smallest, list[i]);
    }
    // The message reports the offending entry one-based: with 2 channels, the list {0, 3} reports
    // 4 against the range 1 to 2.
    if (!list.empty() && (largest >= g.channels || smallest < 0)) {
        std::string text;
        CreateMessageString(text, LookupMessage("leccmd:parameterrangei"), 1, g.channels, "-icps channel list",
                            (smallest < 0 ? smallest : largest) + 1);
        throw qvx_2_99_94::ParameterError("leccmd::\n", text, -1);
    }
}

void ChannelPeakLocking::setup(Globals const& g, int fftSize, double sampleRate)
{
    double const f = mParams.maxFrequency;
    // Rounds the limit to a bin, caps it at fftSize / 2 and adds one so that bins 0 to the limit
    // count. For 1000 Hz, 1024 points and 44100 Hz: 23.2 rounds to 23, giving 24.
    mBins = (f > 0.0 && g.channels == 2 && !g.crossChannelOff)
                ? std::min(static_cast<int>(std::nearbyint(f * fftSize / sampleRate)), fftSize / 2) + 1
                : 0;
}

void ChannelPeakLocking::process(VectorDC<AnaFrame*> const& frames)
{
    auto const& group = mParams.channels;
    AnaFrame* loudest = nullptr;
    double largest = 0.0;
    // If any frame has ended, nothing is paired and no flag changes.
    bool const anyEnd = std::any_of(frames.begin(), frames.end(), [](AnaFrame* f) { return f->mEndOfData; });
    for (int i = 0; i < group.size() && !anyEnd; ++i) {
        int const a = group[i];
        AnaFrame* fa = frames[a];
        if (!fa->mHasExt)
            fa->throwError("reset shape master", "cannot retrieve extended header info\n");
        // Every group member's flag is cleared before the loudest is set, so at most one group
        // channel carries it. The strict comparison keeps the first of equal sums and flags none
        // when all sums are 0.
        fa->mExtFlag = false;
        double sum = 0.0;
        for (int k = 0; k < fa->mAmp.size(); ++k)
            sum += fa->mAmp[k];
        if (sum > largest) {
            largest = sum;
            loudest = fa;
        }
        // Each unordered pair is paired once, with the earlier member as a.
        for (int j = i + 1; j < group.size(); ++j)
            pairChannels(frames, a, group[j], mBins);
    }
    if (loudest) {
        if (!loudest->mHasExt)
            loudest->throwError("set shape master", "cannot retrieve extended header info\n");
        loudest->mExtFlag = true;
    }
}

void ChannelPeakLocking::pairChannels(VectorDC<AnaFrame*> const& frames, int a, int b, int limit)
{
    AnaFrame* fa = frames[a];
    AnaFrame* fb = frames[b];
    auto const& pa = fa->mPeakPos;
    auto const& pb = fb->mPeakPos;
    auto const& ra = fa->regionBounds();
    auto const& rb = fb->regionBounds();
    // The low band runs from bin 1 to limit, leaving DC out.
    auto lowSum = [limit](AnaFrame const* f) {
        double s = 0.0;
        for (int k = 1; k <= limit && k < f->mAmp.size(); ++k)
            s += f->mAmp[k];
        return s;
    };
    // In a frame with an attack or release flag, a shared range is dropped if any of its bins is a
    // transient bin in either channel.
    bool const transient = has(fa, AnaFrame::kAttack) || has(fa, AnaFrame::kRelease) || has(fb, AnaFrame::kAttack) ||
                           has(fb, AnaFrame::kRelease);
    auto transientBin = [](AnaFrame const* f, int k) { return k < f->mTransBins.size() && f->mTransBins[k]; };
    // j only moves forward, so b's peaks are walked once across all of a's; region i spans bins
    // ra[i] to ra[i + 1] - 1.
    int j = 0;
    for (int i = 0; i < pa.size() && i + 1 < ra.size(); ++i) {
        int const p = pa[i];
        if (p >= limit)
            break;
        // Skips b's regions that end at or before p.
        while (j < pb.size() && j + 1 < rb.size() && rb[j + 1] <= p)
            ++j;
        if (j >= pb.size() || j + 1 >= rb.size())
            break;
        int const q = pb[j];
        int const sa = ra[i], ea = ra[i + 1], sb = rb[j], eb = rb[j + 1];
        // A lone sinusoid's region spans most of the spectrum, so lying in
        // each other's regions does not make two peaks one: only a peak both
        // channels have at the same bin is shared, and any other keeps its
        // channel's own phase advance (and so its frequency).
        if (q != p || q >= limit || !(sb < p && p < eb) || !(sa < q && q < ea))
            continue;
        int U = std::max(sa, sb), O = std::min(ea, eb) - 1;
        if (U > O)
            continue;
        if (transient) {
            bool blocked = false;
            for (int k = U; k <= O && !blocked; ++k)
                blocked = transientBin(fa, k) || transientBin(fb, k);
            if (blocked)
                continue;
        }
        // With equal peaks and no shape invariance, b leads.
        bool const aMaster = fa->mAmp[p] > fb->mAmp[q] || (mParams.shapeInvariance && lowSum(fb) < lowSum(fa));
        AnaFrame* master = aMaster ? fa : fb;
        AnaFrame* slave = aMaster ? fb : fa;
        // The lower end is dropped where the master is not louder, or where it starts a region
        // whose previous peak is at least as loud; the upper end is dropped where the master is
        // not louder.
        if (master->mAmp[U] <= slave->mAmp[U] || (U == sb && j > 0 && fb->mAmp[pb[j - 1]] >= fb->mAmp[q]) ||
            (U == sa && i > 0 && fa->mAmp[pa[i - 1]] >= fa->mAmp[p]))
            ++U;
        if (master->mAmp[O] <= slave->mAmp[O])
            --O;
        if (U > O)
            continue;
        PeakId const m{aMaster ? a : b, aMaster ? p : q};
        PeakId const s{aMaster ? b : a, aMaster ? q : p};
        syncPhaseStereoPeaks(grelm::grelm_indices::Range<int>(U, O), m, s, frames);
    }
}

void ChannelPeakLocking::syncPhaseStereoPeaks(grelm::grelm_indices::Range<int> const& bins, PeakId const& master,
                                              PeakId const& slave, VectorDC<AnaFrame*> const& frames)
{
    AnaFrame* fm = frames[master.channel];
    AnaFrame* fs = frames[slave.channel];
    if (fm->mSyncOffset.empty() || fs->mSyncOffset.empty())
        throw qvx_2_99_94::InternalError("syncPhaseStereoPeaks::error intra channel phase synchronization is required "
                                         "for inter channel phase syncronization.",
                                         "please report the command line that produced this error\n", -1);
    // Grows the lock arrays to reach bins.end; new bins are 0, meaning unlocked.
    for (AnaFrame* f : {fm, fs})
        if (f->mChanSync.size() < bins.end + 1)
            f->mChanSync.resize(bins.end + 1, 0);
    if (!fm->mWriter || !fs->mWriter)
        throw qvx_2_99_94::InternalError("Fft::syncPhaseStereoPeaks::error Writer pointer is undefined\n", -1);
    // Any bin already locked in the slave stops the whole range; with a group of exactly two
    // channels it is an internal error.
    for (int k = bins.start; k <= bins.end; ++k) {
        if (fs->mChanSync[k] == 0)
            continue;
        if (mParams.channels.size() == 2)
            throw qvx_2_99_94::InternalError("Error while encoding interchannel phase differences,  slave already encoded\n",
                                             -1);
        // A channel named twice: the range keeps the locks it has.
        return;
    }
    // Only bins with no intra-channel offset are locked, and only where the master's offset is 0
    // or stays inside the range. The mark is master minus slave channel: master 0 and slave 1
    // store -1.
    for (int k = bins.start; k <= bins.end; ++k) {
        if (fs->mSyncOffset[k] != 0)
            continue;
        int const to = fm->mSyncOffset[k];
        if (to == 0 || (k + to >= bins.start && k + to <= bins.end))
            fs->mChanSync[k] = static_cast<signed char>(master.channel - slave.channel);
    }
}

