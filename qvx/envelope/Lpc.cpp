/*
 * Implements the LPC analysis method of an analysis module. Each frame's signal is fitted with an
 * all-pole model and replaced by the model's magnitude and phase spectrum, or by its inverse.
 * new_lpc builds the module and hands it the method, and init reads the order, output and inverse
 * settings. fct_connect sizes the output frame and the buffers; after a raw FFT module, it also
 * lets that module do the windowing. run_analysis then takes each frame through the window choice,
 * the silence test, the order, the prediction error, the coefficient output and the model
 * spectrum, with an optional envelope stage rescaling the result.
 */
#include "envelope/Lpc.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>

#include "analysis/EnvelopeStage.h"
#include "analysis/Fft.h"
#include "analysis/Module_Analyseur.h"
#include "analysis/RunSlots.h"
#include "fft/LinearPrediction.h"
#include "fft/SWindow.h"
#include "fft/libfft.h"
#include "framework/CodeE.h"
#include "framework/Connexion.h"
#include "framework/DataFrame.h"
#include "framework/FftFrame.h"
#include "framework/Globals.h"
#include "framework/Module.h"
#include "framework/ParametresAnalyseur.h"
#include "grelm/LangMessages.h"
#include "grelm/Phase.h"
#include "grelm/QVXError.h"
#include "grelm/vec_fun.h"

// Shared by every Lpc instance; exchange lets only the first caller, across threads too, print the
// warning.
std::atomic<bool> Lpc::sZeroWarnedEnvelope{false};
std::atomic<bool> Lpc::sZeroWarnedInverse{false};

namespace {

// The info kind written with the coefficient table.
constexpr int kLpcCoefficients = 2;
// Floor for |A| in the envelope division; the plain envelope path multiplies it by g, so the ratio
// there stays below 1/kTinyAmp.
constexpr float kTinyAmp = 1.1754944e-37f;
// Tolerance for comparing scaling factors, and the floor before the wide log.
constexpr float kEpsilon = 1.1920929e-07f;
// The smallest prediction error, relative to the signal power, that the
// recursion resolves from single-precision samples. A signal predicted better
// (a few exact sinusoids, the order above twice their count) leaves an error
// at rounding level, of either sign, and coefficients of no meaning; a white
// floor of this power added to the autocorrelation keeps the poles inside the
// unit circle, so the envelope stays finite and follows the partials.
constexpr double kWhiteFloor = 1e-9;

// The energy factor of the window the raw FFT module applied.
float windowEnergy(DataFrame const& in)
{
    // Only an FFT frame carries a window energy; any other input counts as energy 1.
    auto const* spectrum = dynamic_cast<FftFrame const*>(&in);
    return spectrum ? spectrum->mWinEnergyNorm : 1.0f;
}

void warnZeroOnce(std::atomic<bool>& flag)
{
    if (!flag.exchange(true))
        ComplexWarning("\n*** WARNING: %s\n", LookupMessage("analyse-lpc:invertingzero"));
}

} // namespace

Lpc::Lpc(Module_Analyseur* module, int channel) : mModule(module), mChannel(channel) {}

Lpc::~Lpc() = default;

Module* new_lpc(ParametresAnalyseur* params, Globals* globals, int channel, int track)
{
    // The generic module is made first; if anything below throws, it is deleted here, so the
    // caller never receives a half-built module.
    Module_Analyseur* module = new_analyseur(params, globals, channel, track, ANA_LPC);
    try {
        auto method = std::make_unique<Lpc>(module, channel);
        module->mName = "LPC analysis module";
        module->mRunName = "run_lpc";
        module->mKind = MODULE_HETERO;
        Lpc* lpc = method.get();
        // The method is handed to the module before init runs; lpc keeps a plain pointer for that
        // call.
        module->mMethod = method.release();
        lpc->init(params);
    } catch (std::bad_alloc const& e) {
        delete module;
        // An allocation failure becomes a fatal message naming new_lpc; any other exception
        // propagates after the cleanup.
        MessageDie(LookupMessage("analyse:modallocerror"), "new_lpc", e.what());
    } catch (...) {
        delete module;
        throw;
    }
    return module;
}

void Lpc::init(ParametresAnalyseur* params)
{
    // The FFT size serves as the LPC window size L throughout.
    mWindowSize = params->fftSize;
    auto slots = runSlots(*mModule->mGlobals);
    mOrder.mText = params->lpcOrder;
    // The order parameter may bind to run slots, which are published back once it is initialised.
    mOrder.init_from_local(slots, mChannel, 30.0f);
    publishSlots(*mModule->mGlobals, slots);
    mTrueLpc = params->trueLpc != 0;
    // The coefficient table output ("-OE" without line spectral frequencies).
    mCoefficientOutput = mModule->mGlobals->outputEnvelopeTable && !params->lsfOutput;
    mCode = eLINAMPPHASE;
    // The inverse output is chosen by the method name lpc_inv.
    mInverse = params->kind == "lpc_inv";
    mEnvProc = qvx_internal::makeEnvelopeStage(mModule->mGlobals, mChannel, mModule->mTrack);
    if (mEnvProc)
        mEnvProc->setParams(*params, false);
    // The library's start-up installs the processor's factory; only a
    // program that skipped it gets here without one.
    if (!mEnvProc && !params->envScale.empty())
        throw qvx_2_99_94::InternalError("internal error: Lpc::init: no envelope processor factory installed\n", -1);
}

void Lpc::reset()
{
    if (mEnvProc)
        mEnvProc->reset();
}

DataFrame* Lpc::fct_connect(Module_Analyseur* module, DataFrame* in)
{
    int const L = mWindowSize;
    // The output holds L + 2 values, a magnitude and a phase for each bin 0 .. L/2.
    DataFrame* out = new_connexion(L + 2, mCode, true, DataFrame::Allocator());
    // Replaces any previous output frame, so connecting again keeps only the newest one.
    delete module->mOutput;
    module->mOutput = out;
    out->mWriter = module;
    out->mFreq.resize(L / 2 + 2);
    // Bin frequency i × sampleRate / L; one entry more than the bins is filled.
    for (int i = 0; i < L / 2 + 2; ++i)
        out->mFreq[i] = static_cast<float>(i * (in->mSampleRate / L));
    if (mCoefficientOutput) {
        if (!out->mHasExt)
            out->throwError("Lpc::fct_connect", "cannot retrieve extended header info\n");
        out->mInfoKind = kLpcCoefficients;
    }
    // After a raw FFT module, the input is already windowed, so this method stops windowing and
    // switches the module kind to MODULE_BI.
    if (in->mCode == eMULTI_REP) {
        // The raw FFT module windows the signal; it must deliver it.
        Globals& g = *module->mGlobals;
        // The track's raw-analysis mode is shared with the raw FFT module, so it is changed under
        // that track's window mutex.
        std::lock_guard<std::mutex> const lock(g.windowMutex[module->mTrack]);
        // Sets the lowest bit and clears 0x200, keeping the other bits.
        g.rawAnalysisMode[module->mTrack] = (g.rawAnalysisMode[module->mTrack] | 1) & ~0x200;
        mWindowing = false;
        module->mKind = MODULE_BI;
    }
    // Reservations made up front keep the per-frame resizes from allocating; mAux gets 4 L for the
    // autocorrelation.
    mSignal.reserve(L);
    mCoeffs.reserve(L);
    mAux.reserve(4 * L);
    mLogWork.reserve(L / 2 + 1);
    mPolynomialSpectrum.reserve(L + 2);
    if (mEnvProc)
        mEnvProc->setup(qvx_internal::EnvelopeStage::Setup::sized(L, in->mSampleRate));
    return out;
}

int Lpc::order(DataFrame const& in) const
{
    // The frame carries the run's real-time values (no copy of them per frame).
    int const p = static_cast<int>(mOrder(in.mTime, in.mRtParams));
    // Clamped to 0 .. L-1; for example, an order of 2000 with L = 1024 gives 1023.
    return std::max(std::min(p, mWindowSize - 1), 0);
}

int Lpc::run_analysis(DataFrame* in, DataFrame* out)
{
    if (!out->mHasExt)
        out->throwError("Lpc::run_analysis::out", "cannot retrieve extended header info\n");
    // 1.
    SWindow const* window = analysisWindow(*in);
    // analysisWindow has just set mNormalisation, so the amplitude scale matches this frame's
    // window.
    out->mAmpScale = mNormalisation;
    out->mSilent = false;
    // 2.
    bool const silent = silentInput(*in);
    // 3.
    int const p = order(*in);
    // 4.
    if (silent)
        return silentOutput(out, p);
    // 5. and 6.
    double const G = predictionError(*in, window, p);
    // gain = sqrt(L G); for example, L = 1024 and G = 0.01 give 3.2. A non-positive or NaN error
    // gives 0.
    double const gain = G > 0.0 ? std::sqrt(mWindowSize * G) : 0.0;
    // 7.
    writeCoefficients(out, p, gain);
    // 8. to 12.
    return modelSpectrum(*in, out, window, G, gain);
}

SWindow const* Lpc::analysisWindow(DataFrame const& in)
{
    // With its own windowing, the method takes the track's window for the frame length and its
    // normalisation. Otherwise it uses the input's amplitude scale and applies no window.
    if (mWindowing) {
        SWindow const* window = mModule->mGlobals->getWindow(mModule->mTrack, in.mBD.size());
        mNormalisation = window->normfact();
        return window;
    }
    if (!in.mHasExt)
        in.throwError("Lpc::run_analysis::in", "cannot retrieve extended header info\n");
    mNormalisation = in.mAmpScale;
    return nullptr;
}

bool Lpc::silentInput(DataFrame const& in)
{
    // An empty frame throws rather than counting as silent.
    if (in.mBD.size() == 0)
        throw grelm::error("min/max_elem called for empty expression \n");
    float peak = 0.0f;
    for (float v : in.mBD)
        peak = std::max(peak, std::fabs(v));
    // A frame flagged silent, or one whose peak is not above 0, is treated as silent.
    return in.mSilent || !(peak > 0.0f);
}

int Lpc::silentOutput(DataFrame* out, int p) const
{
    auto& X = out->mBD;
    // A plain envelope of silence is all zeros and flagged silent, with a zero coefficient table
    // of p + 1 entries. Inverse or true-LPC output instead gets unit magnitude and zero phase in
    // every bin and stays active.
    if (!mInverse && !mTrueLpc) {
        std::fill(X.begin(), X.end(), 0.0f);
        out->mSilent = true;
        if (mCoefficientOutput) {
            out->mInfoKind = kLpcCoefficients;
            out->mInfoValues.resize(p + 1);
            std::fill(out->mInfoValues.begin(), out->mInfoValues.end(), 0.0f);
        }
        return ISZERO;
    }
    for (int k = 0; k <= mWindowSize / 2; ++k) {
        X[2 * k] = 1.0f;
        X[2 * k + 1] = 0.0f;
    }
    return ISACTIV;
}

double Lpc::predictionError(DataFrame const& in, SWindow const* window, int p)
{
    // 5.
    int const n = std::min<int>(in.mBD.size(), mWindowSize);
    mSignal.resize(n);
    if (window) {
        auto const& w = window->window();
        // At most L samples are taken, and samples past the window's length are zeroed.
        int const len = std::min<int>(n, w.size());
        for (int i = 0; i < n; ++i)
            mSignal[i] = i < len ? static_cast<double>(in.mBD[i]) * w[i] : 0.0;
    } else {
        for (int i = 0; i < n; ++i)
            mSignal[i] = in.mBD[i];
    }
    // 6.
    double G = grelm::sig_proc::lpc(mSignal, p, mCoeffs, mAux, nullptr);
    // When the error is not above kWhiteFloor times the signal power mAux[0], the zero lag is
    // raised by that fraction and the recursion is rerun on the stored autocorrelation. For
    // example, a power of 2.0 becomes 2.000000002.
    if (!(G > kWhiteFloor * mAux[0])) {
        mAux[0] *= 1.0 + kWhiteFloor;
        G = grelm::sig_proc::levinson(mAux, mCoeffs);
    }
    return G;
}

void Lpc::writeCoefficients(DataFrame* out, int p, double gain) const
{
    if (!mCoefficientOutput)
        return;
    out->mInfoKind = kLpcCoefficients;
    // p + 1 entries: the coefficients, with entry 0 replaced by the gain.
    out->mInfoValues.resize(p + 1);
    for (int i = 0; i <= p; ++i)
        out->mInfoValues[i] = static_cast<float>(mCoeffs[i]);
    out->mInfoValues[0] = static_cast<float>(gain);
}

int Lpc::modelSpectrum(DataFrame const& in, DataFrame* out, SWindow const* window, double G, double gain)
{
    int const L = mWindowSize;
    auto& X = out->mBD;
    // 8. |A| and arg A per bin.
    mPolynomialSpectrum.resize(L + 2);
    // The output is filled from the polynomial spectrum; even entries are read as |A| and odd
    // entries as arg A for each bin.
    grelm::sig_proc::polynomialSpectrum(mCoeffs, L, mPolynomialSpectrum.data(), nullptr);
    for (int i = 0; i < L + 2; ++i)
        X[i] = static_cast<float>(mPolynomialSpectrum[i]);
    bool const normalised = mModule->mNormalise && mModule->mAnalysisOnly;
    // The smallest |A| over all bins decides the zero warning, since a bin where A vanishes would
    // make the envelope unbounded.
    float smallest = X[0];
    for (int k = 1; k <= L / 2; ++k)
        smallest = std::min(smallest, X[2 * k]);
    if (!mInverse) {
        // 9.
        if (!(smallest > 0.0f))
            warnZeroOnce(sZeroWarnedEnvelope);
        // The model 1/A takes the negated phase of A.
        for (int k = 0; k <= L / 2; ++k)
            X[2 * k + 1] = -X[2 * k + 1];
        // True-LPC output is 1/|A| without gain or envelope stage, floored at kTinyAmp so a zero
        // bin stays finite.
        if (mTrueLpc) {
            for (int k = 0; k <= L / 2; ++k) {
                X[2 * k] = 1.0f / std::max(X[2 * k], kTinyAmp);
                X[2 * k + 1] = grelm::sig_proc::detail::wrapOne(X[2 * k + 1]);
            }
            return ISACTIV;
        }
        // The envelope gain sqrt(L G) is multiplied by the window normalisation only when the
        // module normalises an analysis-only run.
        float const g = static_cast<float>(gain) * (normalised ? mNormalisation : 1.0f);
        // Without prediction error the envelope is 0 in every bin (never 0 / 0).
        for (int k = 0; k <= L / 2; ++k)
            X[2 * k] = g > 0.0f ? g / std::max(X[2 * k], kTinyAmp * g) : 0.0f;
    } else {
        // 10.
        if (mTrueLpc) {
            // The true-LPC inverse is the bare polynomial spectrum, with only its phase wrapped;
            // inverse output keeps A's own phase.
            for (int k = 0; k <= L / 2; ++k)
                X[2 * k + 1] = grelm::sig_proc::detail::wrapOne(X[2 * k + 1]);
            return ISACTIV;
        }
        if (!(smallest > 0.0f))
            warnZeroOnce(sZeroWarnedInverse);
        // The inverse is |A| / sqrt(L G), the reciprocal of the envelope; its normalisation
        // divides where the envelope's multiplies.
        float g = G > 0.0 ? static_cast<float>(1.0 / std::sqrt(L * G)) : 0.0f;
        if (normalised)
            g /= mNormalisation;
        for (int k = 0; k <= L / 2; ++k)
            X[2 * k] *= g;
    }
    // 11.
    if (mEnvProc && mEnvProc->scalesEnvelopes())
        scaleEnvelope(out, window ? window->normfactEnergy() : windowEnergy(in));
    // 12.
    for (int k = 0; k <= L / 2; ++k)
        X[2 * k + 1] = grelm::sig_proc::detail::wrapOne(X[2 * k + 1]);
    return ISACTIV;
}

void Lpc::scaleEnvelope(DataFrame* out, float x)
{
    if (!out->mHasExt)
        out->throwError("Lpc::scaleEnvelope", "cannot retrieve extended header info\n");
    int const bins = mWindowSize / 2 + 1;
    auto& X = out->mBD;
    // 1.
    qvx_internal::EnvelopeStage::Scaling const scaling = mEnvProc->envelopeScalingAt(*out);
    float const s = scaling.contrast, c = scaling.level;
    bool const normalised = mModule->mNormalise && mModule->mAnalysisOnly;
    // n removes the output's amplitude scale only when the module normalises an analysis-only run.
    float const n = normalised ? out->mAmpScale : 1.0f;
    // 2. A static scaling of contrast and level alike changes only the level.
    if (!scaling.dynamic && std::fabs(s - c) <= kEpsilon) {
        // In the closed forms, 1 multiplies by sqrt(x)/n, -1 gives n/(sqrt(x) X), and 0 gives 1 in
        // every bin; any other factor falls through to the log path.
        bool done = true;
        if (std::fabs(s - 1.0f) <= kEpsilon) {
            for (int k = 0; k < bins; ++k)
                X[2 * k] = X[2 * k] * std::sqrt(x) / n;
        } else if (std::fabs(s + 1.0f) <= kEpsilon) {
            for (int k = 0; k < bins; ++k)
                X[2 * k] = n / std::sqrt(x) / X[2 * k];
        } else if (std::fabs(s) <= kEpsilon) {
            for (int k = 0; k < bins; ++k)
                X[2 * k] = 1.0f;
        } else {
            done = false;
        }
        if (done)
            return;
    }
    // 3.
    mLogWork.resize(bins);
    // The first vector-path switch selects the wide log, which works on magnitudes floored at
    // kEpsilon.
    bool const vector = mModule->mGlobals->vectorPaths[0];
    for (int k = 0; k < bins; ++k)
        mLogWork[k] = vector ? grelm::vec_fun::wideLog(std::max(X[2 * k], kEpsilon)) : std::log(X[2 * k]);
    // 4.
    mEnvProc->scaleLogEnvelope(mLogWork, scaling, x, out->mAmpScale, normalised);
    // 5. and 6.
    for (int k = 0; k < bins; ++k) {
        // The phase is multiplied by the contrast, and the magnitude is rebuilt from the scaled
        // log envelope.
        X[2 * k + 1] = X[2 * k + 1] * s;
        X[2 * k] = std::exp(mLogWork[k]);
    }
}

void Lpc::fct_print(Module_Analyseur* module)
{
    int const L = mWindowSize;
    ComplexMessage("\n%s\n", LookupMessage("analyse-lpc:moduletype"));
    Globals const& g = *module->mGlobals;
    auto const& windows = g.windows[module->mTrack];
    // The window name is the track's latest window, or the analyser's configured name when no
    // window has been made yet.
    ComplexParamMess(LookupMessage("window:windowtype"),
                     windows.empty() ? g.analyseur[module->mTrack].windowName.c_str() : windows.back().name());
    ComplexParamMess(LookupMessage("analyse:windowsize"), L);
    ComplexParamMess(LookupMessage("analyse-fft:nchans"), L / 2 + 1);
    // The order is printed as its parameter text, or as off when the parameter is invalid.
    ComplexParamMess(LookupMessage("analyse-lpc:ncoeff"), mOrder.mValid ? mOrder.mText.c_str() : "off");
    ComplexParamMess(LookupMessage("analyse-fft:analdatatype"), getCodeName(static_cast<CodeE>(mCode)));
    if (mEnvProc)
        mEnvProc->print();
}

char const* version_lpc() { return "analyse-lpc 2.99.94"; }
