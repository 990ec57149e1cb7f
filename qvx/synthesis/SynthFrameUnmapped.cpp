// The randomisation of the phases of noise-like regions is the channel's
// PhaseRandomizer; these are the frame's entries to it, and the filling of
// the holes that moving bins leaves.

#include <cmath>
#include <complex>

#include "synthesis/Module_Synthese.h"
#include "synthesis/SynthDecodeContext.h"

// Asks the channel's phase randomizer, given the frame's time ratio and the analysis frame,
// whether this frame's phases get randomised.
bool SynthFrame::needPhaseRandomization(double timeRatio, DataFrame const& in) const
{
    return mSynth->phaseRandomizer().needed(timeRatio, in);
}

SynthFrame::FloatVector const& SynthFrame::post_process_unmapped_phases(DataFrame const& in, FloatVector& phase,
                                                                        FloatVector& tmpPhase, FloatVector& outPhase)
{
    // Builds a decode context from the owning module and forwards to the overload below, for
    // callers that hold no context.
    SynthDecodeContext ctx = mSynth->decodeContext();
    return post_process_unmapped_phases(ctx, in, phase, tmpPhase, outPhase);
}

SynthFrame::FloatVector const& SynthFrame::post_process_unmapped_phases(SynthDecodeContext& ctx, DataFrame const& in,
                                                                        FloatVector& phase, FloatVector& tmpPhase,
                                                                        FloatVector& outPhase)
{
    // The randomizer gets the frame's own VUF, time ratio and window size with the context's
    // first-frame flag and VUF gap; the returned reference is whatever process() hands back.
    PhaseRandomizer::FrameFacts const facts{mVuf, mTimeRatio, mWinSize, ctx.firstFrame, ctx.vufGap};
    return ctx.randomizer.process(in, mAmp, phase, tmpPhase, outPhase, facts);
}

void SynthFrame::randomize_phase_in_amppha_frame(FloatVector& phase, FloatVector& tmp,
                                                 grelm::Container::VectorSlice<float>& amp, FloatVector& out,
                                                 FloatVector& pred, int lo, float cVal, float sinAlpha,
                                                 float belowAlpha, int hi, FloatVector const& prev,
                                                 grelm::Container::GrelmVectorDC<float> const& freq,
                                                 FloatVector const& gains,
                                                 grelm::Container::GrelmVector<unsigned char> const& flags, float gap,
                                                 bool withPred)
{
    // Goes to the randomizer in the context the module hands out at this call; every argument
    // passes through unchanged.
    mSynth->decodeContext().randomizer.randomizeRegions(phase, tmp, amp, out, pred, lo, cVal, sinAlpha, belowAlpha, hi,
                                                        prev, freq, gains, flags, gap, withPred);
}

// Fills runs of exactly-zero bins between two non-zero bins by interpolating amplitude and phase
// linearly from the two neighbours. Zeros before the first or after the last non-zero bin stay
// zero, and pair n is never scanned.
void SynthFrame::fillAfterMapping()
{
    // Pair 0 holds DC and, in its imaginary slot, Nyquist: DC is the real value there.
    int const n = mBD.size() / 2 - 1;
    float* d = mBD.data();
    auto value = [d](int k) {
        return k == 0 ? std::complex<float>(d[0], 0.f) : std::complex<float>(d[2 * k], d[2 * k + 1]);
    };
    int last = -1;
    for (int b = 0; b < n; ++b) {
        std::complex<float> const vb = value(b);
        if (vb == std::complex<float>(0.f, 0.f))
            continue;
        // Only a real gap is filled. With last = 2 and b = 5, bins 3 and 4 get t = 1/3 and 2/3.
        if (last >= 0 && b > last + 1) {
            std::complex<float> const va = value(last);
            float const ampA = std::abs(va), ampB = std::abs(vb);
            // The phases are arg() values in (-pi, pi], interpolated as they come, with no
            // unwrapping between them.
            float const phaA = std::arg(va), phaB = std::arg(vb);
            for (int i = last + 1; i < b; ++i) {
                float const t = static_cast<float>(i - last) / static_cast<float>(b - last);
                float const amp = ampA + t * (ampB - ampA);
                float const pha = phaA + t * (phaB - phaA);
                d[2 * i] = amp * std::cos(pha);
                d[2 * i + 1] = amp * std::sin(pha);
            }
        }
        last = b;
    }
}
