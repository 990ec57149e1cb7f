#pragma once

// A signal analysed frame by frame through an FftChain: each step copies
// the next window of the signal into the rig's source frame, with the
// frame's time at its window centre.

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/AnaFrame.h"

#include "FftChain.h"

namespace qvx_test {

struct TransientSignal {
    std::vector<float> samples;

    static TransientSignal silence(double seconds, double sr)
    {
        return {std::vector<float>(static_cast<std::size_t>(seconds * sr), 0.0f)};
    }
    TransientSignal& sine(double a, double f, double sr)
    {
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] += static_cast<float>(a * std::sin(2 * M_PI * f * double(i) / sr));
        return *this;
    }
    // A burst of deterministic noise of the given length starting at t.
    TransientSignal& burst(double t, double seconds, double a, double sr)
    {
        unsigned state = 12345;
        std::size_t const first = static_cast<std::size_t>(t * sr);
        for (std::size_t i = first; i < first + static_cast<std::size_t>(seconds * sr) && i < samples.size(); ++i) {
            state = state * 1103515245u + 12345u;
            samples[i] += static_cast<float>(a * ((state >> 16 & 0x7fff) / 16384.0 - 1.0));
        }
        return *this;
    }
    TransientSignal& click(double t, double a, double sr)
    {
        std::size_t const i = static_cast<std::size_t>(t * sr);
        if (i < samples.size())
            samples[i] += static_cast<float>(a);
        return *this;
    }

    // Frame i of the signal into the source; the analysis module's status.
    int step(FftChain& chain, int i, int hop) const
    {
        AnalysisRig& rig = chain.rig;
        long const first = static_cast<long>(i) * hop;
        for (int j = 0; j < rig.L; ++j) {
            long const k = first + j;
            rig.source.mBD[j] = k >= 0 && k < static_cast<long>(samples.size()) ? samples[k] : 0.0f;
        }
        double const centre = (first + (rig.L - 1) / 2.0) / rig.sr;
        rig.source.mTime = centre;
        rig.source.mRunningTime = centre;
        rig.source.mHop = hop;
        rig.source.mEndOfData = false;
        // A window that reaches past the end counts the samples before it, as
        // the memory input does once the end is known.
        long const end = static_cast<long>(samples.size());
        rig.source.mFillCount = first + rig.L > end ? static_cast<int>(std::max(end - first, 0L)) : -1;
        return chain.step(hop);
    }
    int frames(int L, int hop) const { return static_cast<int>((static_cast<long>(samples.size()) - L) / hop) + 1; }

    // What a frame given out by the analysis says of transients.
    struct Output {
        double time = 0;
        bool marked = false;
        float start = 0, end = 0, strength = 0, level = 0;
        bool afterSilence = false;
        std::vector<signed char> lockOffsets;
        std::vector<bool> transientBins;
        std::vector<int> peaks;
    };

    // The whole signal through the chain, with the given number of frames
    // past its end, then the end of the data; every frame given out, in order.
    std::vector<Output> run(FftChain& chain, int hop, int pastEnd = 0) const
    {
        std::vector<Output> out;
        auto collect = [&](int status) {
            while (status == 0 || status == 2) {
                AnaFrame const& f = chain.output();
                Output o;
                o.time = f.mRunningTime;
                o.marked = f.mInfoKind == 1 && f.mInfoValues.size() == 4;
                if (o.marked) {
                    o.start = f.mInfoValues[0];
                    o.end = f.mInfoValues[1];
                    o.strength = f.mInfoValues[2];
                    o.level = f.mInfoValues[3];
                }
                o.afterSilence = f.mTransState[AnaFrame::kAfterSilence];
                o.lockOffsets.assign(f.mSyncOffset.begin(), f.mSyncOffset.end());
                for (int k = 0; k < f.mTransBins.size(); ++k)
                    o.transientBins.push_back(f.mTransBins[k]);
                o.peaks.assign(f.mPeakPos.begin(), f.mPeakPos.end());
                out.push_back(std::move(o));
                if (status == 0)
                    break;
                status = chain.module->run(false);
            }
        };
        int const n = frames(chain.rig.L, hop) + pastEnd;
        for (int i = 0; i < n; ++i)
            collect(step(chain, i, hop));
        chain.rig.source.mEndOfData = true;
        int status = chain.step(hop);
        for (int guard = 0; status != -1 && guard < 10000; ++guard) {
            collect(status);
            status = chain.module->run(false);
        }
        return out;
    }
};

} // namespace qvx_test
