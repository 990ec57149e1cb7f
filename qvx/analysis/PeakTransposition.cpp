// The two ways a frame's peaks follow a transposition, shared by the
// analysis-side peak stage and its synthesis-side twin: remixed in place
// when the resampler transposes afterwards, shifted along the frequency axis
// when the spectrum itself is transposed.

#include <algorithm>
#include <string>

#include "analysis/PeakProcessor.h"
#include "fft/libfft.h"
#include "framework/DataFrameAna.h"
#include "grelm/QVXError.h"

void PeakProcessor::openFrame(DataFrameAna* frame, char const* place, Vector<float>& phaseMemory,
                              Vector<float>& phaseChangeMemory)
{
    if (!frame->mHasExt)
        frame->throwError(place, "cannot retrieve extended header info\n");
    // The frame's info integers are emptied for this stage.
    frame->mInfoInts.clear();
    frame->mInfoInts.setText(false);
    // The phase memories are sized to the frame's bins and zeroed only on first use, when
    // phaseMemory is empty.
    if (phaseMemory.empty()) {
        phaseMemory.resize(frame->mPha.size(), 0.0f);
        phaseChangeMemory.resize(frame->mPha.size(), 0.0f);
    }
}

void PeakProcessor::centreSpectrum(DataFrameAna* frame, int fftSize, char const* stage)
{
    // mOriCplxRefPos 1 marks a spectrum that is already centred, and 0 marks one that was never
    // initialised. Any other value is converted once.
    if (frame->mOriCplxRefPos == 1)
        return;
    if (frame->mOriCplxRefPos == 0)
        throw qvx_2_99_94::InternalError(std::string(stage) + ":: uninitialized ana->mOriCplxRefPos\n", -1);
    // The complex bins are handed to phdetrendc in place, as interleaved floats with two per bin.
    auto* data = reinterpret_cast<float*>(frame->mCplx.data());
    libfft::phdetrendc(data, data + 2 * frame->mCplx.size(), data, frame->mWindowLen, fftSize, 1);
    frame->mOriCplxRefPos = 1;
}

void PeakProcessor::remixFrame(DataFrameAna* frame, int windowSet, int fftSize, double sampleRate,
                               Remix const& remix, Vector<float>& phaseMemory, Vector<float>* phaseChangeMemory,
                               char const* stage)
{
    bool const silent = frame->mSilent;
    // Centring is needed only when residual use with a sinusoid mix applies to a non-silent frame
    // that has bin classes.
    if (remix.sinMix.mValid && remix.useResidual && !silent && !frame->mBinClass.empty())
        centreSpectrum(frame, fftSize, stage);
    // prepareTransientRemix returns on silent frames by itself.
    prepareTransientRemix(frame);
    if (!silent) {
        // limit bounds the frequencies that scalePeaks treats. It is the sample rate by default;
        // otherwise it is the frame's mVuf, or belowHarmonic times the fundamental (2.5 with F0
        // 200 Hz gives 500 Hz), and never below 0.
        double limit = sampleRate;
        if (remix.belowVuf)
            limit = std::max(0.0, frame->mVuf);
        else if (remix.belowHarmonic != 0.0f)
            limit = std::max(0.0, remix.belowHarmonic * frame->mF0);
        bool const set = remix.sinMix.mValid;
        // A mix that is not set defaults to a gain of 1.
        float const gs = set ? remix.sinMix(frame->mTime, frame->mRtParams) : 1.0f;
        float const gn = remix.noiseMix.mValid ? remix.noiseMix(frame->mTime, frame->mRtParams) : 1.0f;
        scalePeaks(frame, windowSet, set, gs, gn, remix.useResidual, limit, phaseMemory, phaseChangeMemory);
    } else if (phaseChangeMemory) {
        std::fill(phaseMemory.begin(), phaseMemory.end(), 0.0f);
        std::fill(phaseChangeMemory->begin(), phaseChangeMemory->end(), 0.0f);
    }
}

void PeakProcessor::shiftFrame(DataFrameAna* frame, PeakSLInfo2<float> const* est, int fftSize, float f,
                               Remix const& remix, Vector<float>& phaseMemory, Vector<float>& phaseChangeMemory,
                               bool vectorPaths, char const* stage)
{
    bool const silent = frame->mSilent;
    if (!silent)
        centreSpectrum(frame, fftSize, stage);
    // On the first call the outputs are sized, with the shifted spectrum one bin longer than the
    // frame, and the current factor becomes the previous one. Later calls zero them.
    if (mShiftedSpectrum.empty()) {
        mPrevTransFactor = f;
        mShiftedSpectrum.resize(frame->mCplx.size() + 1);
        mApfSpectrum.resize(frame->mInfoCplx.size());
    } else {
        std::fill(mShiftedSpectrum.begin(), mShiftedSpectrum.end(), Cplx());
        // A frame whose sinusoid spectrum differs in size from the first one's
        // would be written past the output's end: the output follows it
        // (within the capacity that the processor's sizing reserved).
        mApfSpectrum.resize(frame->mInfoCplx.size());
        std::fill(mApfSpectrum.begin(), mApfSpectrum.end(), Cplx());
    }
    float const gn = remix.noiseMix.mValid ? remix.noiseMix(frame->mTime, frame->mRtParams) : 1.0f;
    float const gs = remix.sinMix.mValid ? remix.sinMix(frame->mTime, frame->mRtParams) : 1.0f;
    // Silent frames pass their phases on and return before the transient remix, so they leave
    // mFirstFrame set.
    if (silent) {
        phaseMemory = frame->mPha;
        std::fill(phaseChangeMemory.begin(), phaseChangeMemory.end(), 0.0f);
        return;
    }
    prepareTransientRemix(frame);
    // The first frame shifts with no change of factor.
    if (mFirstFrame)
        mPrevTransFactor = f;
    // The DC bin is not shifted: its real part is scaled by the noise gain and its imaginary part
    // is dropped.
    mShiftedSpectrum[0] = Cplx(frame->mCplx[0].re * gn, 0.0f);
    shiftPeaksAS(frame, est, f, static_cast<float>(mPrevTransFactor), gn, gs, remix.useResidual,
                 Flags(frame->mTransBins.data(), frame->mTransBins.size()));
    // Only the frame's own bins are copied back, so the extra shifted bin is left behind.
    int const n = frame->mCplx.size();
    for (int i = 0; i < n; ++i)
        frame->mCplx[i] = mShiftedSpectrum[i];
    frame->mCplx.setColumn(mShiftedSpectrum.isColumn());
    reconstructAPF(frame, phaseMemory, phaseChangeMemory, true, vectorPaths);
    mFirstFrame = false;
}
