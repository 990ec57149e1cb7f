#pragma once

// A synthesis module with shape invariance on, wired by hand to one analysis
// frame of harmonic partials on bin centres: the partials' analysis phases
// lag the previous synthesis phases by delta samples. The shape invariance
// stage is built on its own with the settings the module read and driven
// directly over the module's memories.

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
        shape.delaySearch().setParams(module->shapeSearch().params());
        shape.setup(globals.windows[0], N, frame->mSampleRate);
        shape.shapeFrame().mSynth = module.get();
    }

    ShapeDelaySearch& delaySearch() { return shape.delaySearch(); }
    ShapeDelayInfo& record() { return shape.delaySearch().record(); }

    // The channel's phase track rebuilt beside the running phases.
    SynthFrame::FloatVector& phaseWork() { return module->decodeContext().phaseWork; }
    // The running phases and the kept sinusoid spectrum with its last bin.
    ShapeInvariance::Memories memories() { return module->shapeMemories(); }
    // Partials every k0 bins below bin L, amplitude 1/j, random analysis phases.
    void harmonics(int k0, int L, double delta, unsigned seed = 3)
    {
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
        delaySearch().lastSinAmp().resize(L + 1);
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
                delaySearch().lastSinAmp()[n] = 0.f;
        }
        for (int j = 1; k0 * j < L; ++j) {
            int const b = k0 * j;
            float const a = 1.f / j;
            f.mInfoCplx[b] = SynthFrame::Cplx(a * std::cos(f.mEnvA[b]), a * std::sin(f.mEnvA[b]));
            delaySearch().lastSinAmp()[b] = a;
            f.mPeakPos.push_back(b);
            f.mPeakBounds.push_back(b - k0 / 2);
        }
        f.mPeakBounds.push_back(f.mPeakPos[f.mPeakPos.size() - 1] + k0 / 2);
    }

    // The last frame's sinusoids all silent: no delay can be found.
    void forgetLastSinusoids()
    {
        auto& amps = delaySearch().lastSinAmp();
        for (int n = 0; n < amps.size(); ++n)
            amps[n] = 0.f;
    }

    // A search of the frame in a record still open from the last one (only
    // started with search false), as a second pass over a frame makes it.
    bool searchAgain(double nominal, bool transient = false, bool search = true)
    {
        return shape.search(
            ShapeInvariance::searchFrame(*frame, 0, nominal, transient, module->getLastSinBin(*frame), memories()),
            search);
    }
    // The search and the preparation of the frame in a new record, as each input starts one.
    bool search(double nominal, bool transient = false)
    {
        record().clearFlags();
        return searchAgain(nominal, transient);
    }
    double prepare(double nominal, bool transient = false)
    {
        record().clearFlags();
        SynthDecodeContext decode = module->decodeContext();
        return shape.prepare(*frame, 0, nominal, transient, module->getLastSinBin(*frame), memories(), decode,
                             globals.shapeInvState);
    }

    Globals globals;
    int N;
    std::unique_ptr<Module_Synthese> module;
    std::unique_ptr<DataFrameAna> frame;
    // The stage's jitter draws from a source seeded as the channel's.
    grelm::random::rand48 random{1};
    ShapeInvariance shape{random};
};

} // namespace qvx_test
