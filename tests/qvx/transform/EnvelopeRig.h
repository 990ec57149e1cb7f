#pragma once

// A run record, the analysis parameters of its first track and envelope
// processors built from them, with analysis frames of one FFT size whose
// amplitudes, envelopes and time maps the tests set.

#include <cmath>
#include <memory>

#include "QvxTestSupport.h"
#include "analysis/PeakProcessor.h"
#include "framework/DataFrameAna.h"
#include "framework/Globals.h"
#include "transform/EnvelopeProcessor.h"

namespace qvx_test {

struct EnvelopeRig {
    explicit EnvelopeRig(int n = 1024, double rate = 44100.0) : globals(0, nullptr), N(n), sr(rate)
    {
        static bool const loaded = (loadBuiltCatalogue(), true);
        (void)loaded;
    }

    ParametresAnalyseur& params() { return globals.analyseur[0]; }

    std::unique_ptr<qvx_internal::EnvelopeProcessor> make(bool shapeInvariance = false, bool sized = true)
    {
        auto p = std::make_unique<qvx_internal::EnvelopeProcessor>(&globals, 0, 0);
        p->setParams(params(), shapeInvariance);
        if (sized)
            p->setup(qvx_internal::EnvelopeStage::Setup::sized(N, sr));
        return p;
    }

    PeakProcessor& peaks()
    {
        if (!peakProcessor)
            peakProcessor = std::make_unique<PeakProcessor>(&globals, params(), 0, 0);
        return *peakProcessor;
    }

    // An amplitude/phase frame of N/2 + 1 bins at transposition tau, whose
    // spectrum normalisation factor is set.
    std::unique_ptr<DataFrameAna> frame(double tau = 1.0)
    {
        auto f = std::make_unique<DataFrameAna>(N + 2, 0x200, DataFrame::Allocator());
        f->mSampleRate = sr;
        f->mTransposition = tau;
        f->mTranspMap.resize(2);
        f->mTranspMap[0] = f->mTranspMap[1] = tau;
        f->mMapTimes.resize(2);
        f->mMapTimes[0] = 0.0;
        f->mMapTimes[1] = 0.01;
        f->mWinEnergyNorm = 0.5f;
        for (int k = 0; k < f->mAmp.size(); ++k) {
            f->mAmp[k] = 1.0f;
            f->mPha[k] = 0.0f;
        }
        return f;
    }

    // Gives the frame a complete log envelope (and, when asked, a zero phase envelope).
    template <class F>
    static void setEnvelope(DataFrameAna& frame, F const& value, bool withPhase = false)
    {
        int const bins = frame.mAmp.size();
        grelm::Container::GrelmVectorDC<float> v;
        v.resize(bins);
        v.setColumn(false);
        for (int k = 0; k < bins; ++k)
            v[k] = value(k);
        frame.mEnv.assignComponent(v, 15, true, frame.mWinEnergyNorm);
        if (withPhase) {
            for (int k = 0; k < bins; ++k)
                v[k] = 0.0f;
            frame.mEnvPha.assignComponent(v, 15);
        }
    }

    Globals globals;
    int N;
    double sr;
    std::unique_ptr<PeakProcessor> peakProcessor;
};

} // namespace qvx_test
