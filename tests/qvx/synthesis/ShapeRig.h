#pragma once

// A synthesis module with shape invariance on, wired by hand to one analysis
// frame of harmonic partials on bin centres: the partials' analysis phases
// lag the previous synthesis phases by delta samples.

#include <cmath>
#include <memory>

#include "QvxTestSupport.h"
#include "framework/DataFrameAna.h"
#include "grelm/random.h"
#include "synthesis/Module_Synthese.h"

namespace qvx_test {

inline constexpr double kShapeTwoPi = 6.283185307179586;

struct ShapeRig {
    // method: the search (-sh_ovmod), 1 scoring the partials, 0 the cross-spectrum.
    explicit ShapeRig(int S, int N = 1024, int method = 1) : globals(0, nullptr), N(N)
    {
        qvx_test::loadBuiltCatalogue();
        globals.channels = 1;
        globals.buildWindowSet(0, N, N);
        globals.windowsBuilt[0].markBuilt();
        globals.parametres.shapeInvariance = S;
        globals.parametres.shapeOverlapMode = method;
        frame = std::make_unique<DataFrameAna>(N + 2, 0x800, DataFrame::Allocator{});
        frame->mSampleRate = 16000;
        module = std::make_unique<Module_Synthese>(&globals, 0);
        module->connect(frame.get());
    }

    // The channel's phase track rebuilt beside the running phases.
    SynthFrame::FloatVector& phaseWork() { return module->decodeContext().phaseWork; }
    // The running phases and the kept sinusoid spectrum with its last bin.
    ShapeInvariance::Memories memories() { return module->shapeMemories(); }
    // Partials every k0 bins below bin L, amplitude 1/j, random analysis phases.
    void harmonics(int k0, int L, double delta, unsigned seed = 3)
    {
        Module_Synthese& m = *module;
        DataFrameAna& f = *frame;
        int const bins = N / 2 + 1;
        double const bw = 16000.0 / N;
        f.mVuf = (L - 0.3) * bw;
        f.mWindowSize = N;
        f.mHop = 400;
        f.mInfoCount = 1;
        f.mInfoCplx.resize(bins);
        f.mEnvA.resize(bins);
        f.mEnvB.resize(bins);
        phaseWork().resize(bins);
        m.shapeSearch().lastSinAmp().resize(L + 1);
        f.mPeakPos.clear();
        f.mPeakBounds.clear();
        grelm::random::rand48 engine(seed);
        for (int n = 0; n < bins; ++n) {
            f.mInfoCplx[n] = SynthFrame::Cplx(0.f, 0.f);
            f.mEnvA[n] = static_cast<float>((engine() * 4.656612873077393e-10 - 0.5) * kShapeTwoPi);
            f.mEnvB[n] = static_cast<float>(n * bw);
            f.mPha[n] = f.mEnvA[n];
            phaseWork()[n] = SynthFrame::wrap(static_cast<float>(f.mEnvA[n] - kShapeTwoPi * n / N * delta));
            if (n <= L)
                m.shapeSearch().lastSinAmp()[n] = 0.f;
        }
        for (int j = 1; k0 * j < L; ++j) {
            int const b = k0 * j;
            float const a = 1.f / j;
            f.mInfoCplx[b] = SynthFrame::Cplx(a * std::cos(f.mEnvA[b]), a * std::sin(f.mEnvA[b]));
            m.shapeSearch().lastSinAmp()[b] = a;
            f.mPeakPos.push_back(b);
            f.mPeakBounds.push_back(b - k0 / 2);
        }
        f.mPeakBounds.push_back(f.mPeakPos[f.mPeakPos.size() - 1] + k0 / 2);
    }

    // The last frame's sinusoids all silent: no delay can be found.
    void forgetLastSinusoids()
    {
        auto& amps = module->shapeSearch().lastSinAmp();
        for (int n = 0; n < amps.size(); ++n)
            amps[n] = 0.f;
    }

    bool search(double nominal, bool transient = false)
    {
        module->shapeSearch().record().clearFlags();
        return module->getShapeInvDelay(0, nominal, transient, 0, 1.0, true);
    }

    Globals globals;
    int N;
    std::unique_ptr<Module_Synthese> module;
    std::unique_ptr<DataFrameAna> frame;
};

} // namespace qvx_test
