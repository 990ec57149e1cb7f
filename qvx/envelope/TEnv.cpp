/*
 * Builds and runs the true-envelope analysis method on top of the FFT analysis. The factory makes
 * the analyser module, hands the method to it and swaps a complex frame code for amplitude and
 * phase. init switches the base envelope stage to analysis-only mode and reads the coefficient
 * options, and fct_connect tags the output frame's coefficient kind. Each run_analysis lets the
 * base fill the frame with the log envelope and its phase. It then fixes the phase and writes the
 * cepstrum or line spectral frequencies while the amplitudes are still logarithmic, and only after
 * that exponentiates them.
 */
#include "envelope/TEnv.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <numbers>

#include "analysis/EnvelopeStage.h"
#include "analysis/Module_Analyseur.h"
#include "envelope/TrueEnvData.h"
#include "fft/FftTransforms.h"
#include "fft/LinearPrediction.h"
#include "framework/CodeE.h"
#include "framework/Globals.h"
#include "framework/ParametresAnalyseur.h"
#include "grelm/LangMessages.h"
#include "grelm/LineSpectralFrequencies.h"
#include "grelm/Phase.h"
#include "grelm/QVXError.h"
#include "grelm/vec_fun.h"

TEnv::TEnv(Module_Analyseur* owner, int channel) : Fft(owner, channel) {}

TEnv::~TEnv() = default;

Module* new_tenv(ParametresAnalyseur* params, Globals* globals, int channel, int track)
{
    Module_Analyseur* module = new_analyseur(params, globals, channel, track, ANA_TENV);
    try {
        auto method = std::make_unique<TEnv>(module, channel);
        module->mName = "True Envelope analysis module";
        module->mRunName = "run_fft";
        TEnv* tenv = method.get();
        // Released before init, so from here on the module's mMethod is the only holder of the
        // method, including when init throws.
        module->mMethod = method.release();
        // Envelopes are estimated from amplitudes.
        if ((params->frameCode & eMULTI_REP) == eCOMPLEX)
            params->frameCode = (params->frameCode & ~eMULTI_REP) | eLINAMPPHASE;
        // init runs after the frame code rewrite above, so it reads the amplitude representation.
        tenv->init(params);
    } catch (std::bad_alloc const& e) {
        delete module;
        // An allocation failure ends in this message; any other exception is rethrown to the
        // caller after the module is deleted.
        MessageDie(LookupMessage("analyse:modallocerror"), "new_tenv", e.what());
    } catch (...) {
        delete module;
        throw;
    }
    return module;
}

void TEnv::init(ParametresAnalyseur* p)
{
    // 1. The base keeps its envelope processor in analysis-only mode.
    p->envKind = ANA_TENV;
    owner()->mAnalysisOnly = true;
    // Fft::init runs after both settings above, so it sees ANA_TENV and the analysis-only flag.
    Fft::init(p);
    // 2.
    mCoefficientOutput = owner()->mGlobals->outputEnvelopeTable;
    mLsfOutput = p->lsfOutput;
    mLsfOrder = p->lsfOrder;
    mLsfMethod = p->lsfMethod;
    // 3. Evenly spread starting points of the Newton search in (-2, 2).
    if (mLsfOutput) {
        int const h = mLsfOrder / 2;
        mStartP.resize(std::max(h, 0));
        // Each start is ((i + 0.5) * 2 / h - 1) / 0.5. With an LSF order of 4 (h = 2) the starts
        // are -1 and 1, the midpoints of the two equal halves of (-2, 2).
        for (int i = 0; i < h; ++i)
            mStartP[i] = static_cast<double>(static_cast<float>((i + 0.5f) * 2.0f / h - 1.0f)) / 0.5;
        mStartQ = mStartP;
        // One frequency per order; lineSpectralFrequencies copies at most mLsfOrder of them.
        mLsf.resize(std::max(mLsfOrder, 0), 0.0);
    }
    // 4. The estimator keeps the minimum phase whenever the processor asks
    // for the envelope phase (calcEnvelope configures it so).
    // 5.
    mInverse = p->kind == "tenv_inv" ? 1 : 0;
    // 6.
    if (trueEnvOrder() > fftSize() / 2)
        MessageDie(LookupMessage("analyse-tenv:ordertolarge"), trueEnvOrder(), fftSize() / 2);
}

DataFrame* TEnv::fct_connect(Module_Analyseur* module, DataFrame* in)
{
    Fft::fct_connect(module, in);
    DataFrame* out = module->mOutput;
    if (mCoefficientOutput) {
        if (!out->mHasExt)
            out->throwError("TEnv::fct_connect", "cannot retrieve extended header info\n");
        // The kind is set once at connection; cepstrum() and lineSpectralFrequencies() set it
        // again on every frame.
        out->mInfoKind = mLsfOutput ? kLsfKind : kCepstrumKind;
    }
    if (!envelopeStage())
        throw qvx_2_99_94::InternalError("TEnv::fct_connect::", "Fft envelope processor is not initialized!", -1);
    return out;
}

void TEnv::cepstrum(AnaFrame& frame)
{
    if (!frame.mHasExt)
        frame.throwError("TEnv::run_analysis", "cannot retrieve extended header info\n");
    frame.mInfoKind = kCepstrumKind;
    // An estimated cepstrum is published when the order is automatic or the frame carries signal.
    // A silent frame with a given order gets zeros instead.
    if (autoOrder() || !frame.mSilent) {
        if (auto const* cepstrum = envelopeStage()->trueEnvelopeCepstrum())
            frame.mInfoValues = *cepstrum;
        else
            frame.mInfoValues.resize(0);
        return;
    }
    // The empty frame's cepstrum has t values where an estimated one has t + 1.
    int const t = std::max(givenTrueEnvOrder(frame), 0);
    frame.mInfoValues.resize(t);
    std::fill(frame.mInfoValues.begin(), frame.mInfoValues.end(), 0.0f);
}

void TEnv::lineSpectralFrequencies(AnaFrame& frame)
{
    using namespace grelm::sig_proc;
    // q is the AR order: the output holds q frequencies followed by the gain, q + 1 values in all.
    int const q = mLsfOrder;
    // a.
    if (q + 1 > frame.mWindowLen)
        throw grelm::error("LSF computation: AR order cannot be bigger than the window length (try to reduce the "
                           "LSF order)");
    // b.
    if (!frame.mHasExt)
        frame.throwError("TEnv::run_analysis", "cannot retrieve extended header info\n");
    frame.mInfoKind = kLsfKind;
    auto& c = frame.mInfoValues;
    c.resize(q + 1);
    int const N = fftSize();
    int const half = N / 2;
    double largest = 0.0;
    if (!frame.mSilent) {
        // d. The autocorrelation of the envelope's power spectrum.
        auto const& l = frame.mAmp;
        mPower.resize(half + 1);
        // mAmp still holds the natural-log envelope here, so exp(2l) is the power. run_analysis
        // calls this method before it exponentiates.
        for (int k = 0; k <= half; ++k)
            mPower[k] = std::exp(2.0f * l[k]);
        mPacked.resize(half);
        // Packed real-spectrum layout: bin 0 carries the DC power as its real part and the Nyquist
        // power as its imaginary part. Every other bin is purely real, because a power spectrum is
        // real.
        mPacked[0] = {mPower[0], mPower[half]};
        for (int k = 1; k < half; ++k)
            mPacked[k] = {mPower[k], 0.0};
        for (int k = 0; k < half; ++k)
            largest = std::max(largest, std::hypot(mPacked[k].re, mPacked[k].im));
    }
    // c. An empty frame, or one whose every power underflows, has no model:
    // evenly spread frequencies and no gain.
    if (!(largest > 0.0)) {
        // Example: q = 3 gives pi/4, pi/2 and 3pi/4.
        for (int i = 0; i < q; ++i)
            c[i] = static_cast<float>(std::numbers::pi * (i + 1) / (q + 1));
        c[q] = 0.0f;
        return;
    }
    // Dividing by the largest magnitude keeps the autocorrelation near unit scale; the gain below
    // multiplies that scale back.
    for (int k = 0; k < half; ++k)
        mPacked[k] = {mPacked[k].re / largest, mPacked[k].im / largest};
    mAutocorrelation.resize(N);
    realifft_vec(mPacked, mAutocorrelation, N, nullptr);
    mArCoefficients.resize(q + 1);
    double const E = levinson(mAutocorrelation, mArCoefficients);
    // The prediction error E grows linearly with the autocorrelation it came from, so multiplying
    // by largest restores the frame's own level before the square root.
    double const gain = std::sqrt(largest * std::fabs(E));
    // Method 2 runs the Newton search from the starts built in init, and method 1 runs
    // poly2lsf_cm.
    if (mLsfMethod == 2)
        poly2lsf_newton(mArCoefficients, mLsf, mStartP, mStartQ, 1e-12, 64, true);
    else if (mLsfMethod == 1)
        poly2lsf_cm(mArCoefficients, mLsf);
    // n caps the copy at the frequencies produced; any of the first q slots past n are zeroed.
    int const n = std::min(q, mLsf.size());
    for (int i = 0; i < n; ++i)
        c[i] = static_cast<float>(mLsf[i]);
    std::fill(c.begin() + n, c.begin() + q, 0.0f);
    c[q] = static_cast<float>(gain);
}

int TEnv::run_analysis(DataFrame* in, DataFrame* outFrame)
{
    // 1.
    int const r = Fft::run_analysis(in, outFrame);
    // Any other status from the base is returned as it is, and the frame is left untouched.
    if (r != ISACTIV && r != ISLOOP && r != ISZERO)
        return r;
    auto& out = static_cast<AnaFrame&>(*outFrame);
    auto& amp = out.mAmp;
    auto& pha = out.mPha;
    int const bins = amp.size();
    // 2.
    if (envPhase()) {
        // For the inverse, negating the phase gives the phase of 1/envelope, just as negating the
        // log amplitude below gives its magnitude.
        if (mInverse)
            for (int k = 0; k < pha.size(); ++k)
                pha[k] = -pha[k];
        // The last phase value is forced to zero.
        if (pha.size() > 0)
            pha[pha.size() - 1] = 0.0f;
    } else {
        for (int k = 0; k < pha.size(); ++k)
            pha[k] = 0.0f;
    }
    // 3.
    if (mCoefficientOutput) {
        // Coefficients are computed while amp is still the log envelope and before mSilent is
        // cleared, because both helpers read those values.
        if (mLsfOutput)
            lineSpectralFrequencies(out);
        else
            cepstrum(out);
    }
    // 4.
    out.mSilent = false;
    // 5.
    float const sign = mInverse ? -1.0f : 1.0f;
    // vectorPaths[0] selects wideExp over std::exp. With sign -1 the amplitudes become the
    // reciprocal of the envelope.
    if (owner()->mGlobals->vectorPaths[0]) {
        for (int k = 0; k < bins; ++k)
            amp[k] = grelm::vec_fun::wideExp(sign * amp[k]);
    } else {
        for (int k = 0; k < bins; ++k)
            amp[k] = std::exp(sign * amp[k]);
    }
    // 6.
    if (envPhase())
        grelm::sig_proc::wrapPhase(pha);
    return r;
}

char const* version_analyse_tenv() { return "analyse-tenv 2.99.94"; }
