/*
 * Turns each input frame of a channel into one FftFrame that holds only the outputs the track's
 * request word asks for. connect must run first: it sizes the phase memory and work buffers,
 * resolves the FFT plans and builds the output frame. run copies the header, checks the window
 * length, decodes the request into Flags and hands the frame to one of three paths: zeros for a
 * silent frame, copying and completing the spectra of an input that is already an FFT frame, or a
 * full analysis. The analysis path calls calcSpecs, which puts the transform X into the store
 * analyse picked through mX, and then converts X into the other outputs. mPrevPhase and
 * mFirstFrame carry state from one frame to the next, and reset clears both.
 */
#include "analysis/Fft_Module.h"

#include <emmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>
#include <limits>

#include "analysis/CartoFreq.h"
#include "fft/SWindow.h"
#include "fft/libfft.h"
#include "framework/CodeE.h"
#include "framework/FftFrame.h"
#include "framework/Globals.h"
#include "grelm/CodeNames.h"
#include "grelm/LangMessages.h"

namespace {

// The float machine epsilon: decode treats a transposition farther than this from 1 as scaled.
constexpr float kFloatEps = 1.1920929e-07f;

// The localised text for on or off, used by print and by the mismatch message.
char const* onOff(bool on) { return LookupMessage(on ? "general:on" : "general:off"); }

// Zeroes each element in place and keeps the size.
template <class V>
void fillZero(V& v)
{
    for (int i = 0; i < v.size(); ++i)
        v[i] = 0;
}

// The fill also clears the elements that were already there before the resize.
template <class V>
void sizeZero(V& v, int n)
{
    v.resize(n);
    fillZero(v);
}

// Bins 1 to half - 1 of the time-reassignment terms from the spectrum X and
// that of the time-weighted window Y (both interleaved): the cross term d
// where it is no larger than the bin's power times h (0 elsewhere) into
// time, and d^2 + e^2 into energy; either may be null. Four bins at a time,
// each lane with the operations of the one-bin loop in its order.
void timeReassignmentTerms(float const* X, float const* Y, float h, int half, float* time, float* energy)
{
    // h in all four lanes, for the test against power times h.
    __m128 const hv = _mm_set1_ps(h);
    // A mask with every bit set except the sign bit, so an AND with it gives the absolute value,
    // as fabs does.
    __m128 const magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    int k = 1;
    // Stops before any group would reach bin half, so bin half is never written. Example: for half
    // = 10, the groups start at k = 1 and k = 5 (bins 1 to 8), and the tail loop does bin 9.
    for (; k + 4 <= half; k += 4) {
        // Four interleaved bins take eight floats, starting at float 2k.
        __m128 const x0 = _mm_loadu_ps(X + 2 * k), x1 = _mm_loadu_ps(X + 2 * k + 4);
        __m128 const y0 = _mm_loadu_ps(Y + 2 * k), y1 = _mm_loadu_ps(Y + 2 * k + 4);
        // The even floats of the pair of registers are the real parts, and the odd floats are the
        // imaginary parts.
        __m128 const re = _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(2, 0, 2, 0));
        __m128 const im = _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(3, 1, 3, 1));
        __m128 const yr = _mm_shuffle_ps(y0, y1, _MM_SHUFFLE(2, 0, 2, 0));
        __m128 const yi = _mm_shuffle_ps(y0, y1, _MM_SHUFFLE(3, 1, 3, 1));
        // d is the real part and e the imaginary part of Y times the conjugate of X.
        __m128 const d = _mm_add_ps(_mm_mul_ps(yr, re), _mm_mul_ps(yi, im));
        if (time) {
            __m128 const power = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)), hv);
            // A NaN on either side fails the compare and stores 0, as the scalar loop does.
            __m128 const within = _mm_cmple_ps(_mm_and_ps(d, magnitude), _mm_and_ps(power, magnitude));
            _mm_storeu_ps(time + k, _mm_and_ps(within, d));
        }
        if (energy) {
            __m128 const e = _mm_sub_ps(_mm_mul_ps(yi, re), _mm_mul_ps(yr, im));
            _mm_storeu_ps(energy + k, _mm_add_ps(_mm_mul_ps(d, d), _mm_mul_ps(e, e)));
        }
    }
    // The bins left over when fewer than four remain, each with the same formula.
    for (; k < half; ++k) {
        float const re = X[2 * k], im = X[2 * k + 1];
        float const d = Y[2 * k] * re + Y[2 * k + 1] * im;
        float const e = Y[2 * k + 1] * re - Y[2 * k] * im;
        if (time)
            time[k] = std::fabs(d) <= std::fabs((re * re + im * im) * h) ? d : 0.0f;
        if (energy)
            energy[k] = d * d + e * e;
    }
}

} // namespace

// One field per requested output, with S for the windowed signal. any leaves out S because copying
// the signal needs no transform.
struct Fft_Module::Flags {
    bool S, C, T, AP, F, FR, TR, DD;
    bool any() const { return C || T || AP || F || FR || TR || DD; }
};

// Example: 1000 gives 1024, 1024 gives 1024, and 1 gives 2. Because of the bound, n doubles up to
// 2^30 at most and never overflows an int.
int rawFftSize(int requested)
{
    if (requested > (1 << 30))
        MessageDie(LookupMessage("analyse-fft:fftsizetoobig"), requested);
    int n = 2;
    while (n < requested)
        n *= 2;
    return n;
}

// Rounds the requested size up to a power of two and warns when it changed. The rounded size is
// stored in the globals for the track, so modules that read fftSize from there see the size this
// module uses.
Fft_Module::Fft_Module(Globals* globals, int channel, int track, ParametresAnalyseur& params, bool passThrough)
    : Module(globals, RAW, eMULTI_REP, channel, track), mFftSize(rawFftSize(params.fftSize)), mPassThrough(passThrough)
{
    mName = "fft preprocessing module";
    mKind = MODULE_BI;
    if (mFftSize != params.fftSize)
        ComplexWarning(LookupMessage("analyse-fft:notpower"), params.fftSize, mFftSize);
    globals->fftSize[track] = mFftSize;
}

Fft_Module::~Fft_Module() = default;

// Any std::exception thrown while building the module becomes a fatal message naming it.
Module* new_raw_fft(Globals* globals, int channel, int track, ParametresAnalyseur& params, bool passThrough)
{
    try {
        return new Fft_Module(globals, channel, track, params, passThrough);
    } catch (std::exception const& e) {
        MessageDie(LookupMessage("analyse:modallocerror"), "new_fft_preprocessor", e.what());
    }
}

char const* version_raw_fft() { return "fft preprocessing 2.99.94"; }

// Must run before run: it sizes mPrevPhase to one entry per bin (n/2 + 1), reserves room for two
// spectra of n + 2 floats each and resolves the plans for n. It also replaces any earlier output
// frame.
DataFrame* Fft_Module::connect(DataFrame* input)
{
    mSampleRate = input->mSampleRate;
    mGlobals->initWindows(mTrack, mSampleRate);
    int const n = mFftSize;
    mPrevPhase.resize(n / 2 + 1);
    fillZero(mPrevPhase);
    mWork.reserve(2 * (n + 2));
    mWorkSpec.reserve(2 * (n + 2));
    mPlans.resolve(n);
    auto* out = new FftFrame(n + 2, FrameHeaderBase::Allocator());
    delete mOutput;
    mOutput = out;
    out->reserveSpectra(n);
    mGlobals->reserveHeader(*out);
    out->mWriter = this;
    out->mCode = eMULTI_REP;
    out->mSampleRate = mSampleRate;
    // The kind of the input has to match the pass-through setting. Either mismatch is fatal.
    bool const inputIsFft = input->mCode == eMULTI_REP;
    if (inputIsFft != mPassThrough)
        MessageDie(LookupMessage("analyse-pre-fft:partialmismatch"), onOff(mPassThrough));
    Module::connect(input);
    return mOutput;
}

// Without the zeroing, the next frame's frequencies would be worked out from the phases of the
// frame before the reset.
void Fft_Module::reset()
{
    mFirstFrame = true;
    fillZero(mPrevPhase);
}

void Fft_Module::print()
{
    int const request = mGlobals->rawAnalysisMode[mTrack];
    auto const& windows = mGlobals->windows[mTrack];
    // Before a window of the track has been built, the configured window name is shown.
    char const* windowName = windows.empty() ? mGlobals->analyseur[mTrack].windowName.c_str() : windows.back().name();
    ComplexMessage("\n%s\n", LookupMessage("analyse-pre-fft:moduletype"));
    ComplexParamMess(LookupMessage("window:windowtype"), windowName);
    ComplexParamMess(LookupMessage("analyse-fft:fftsize"), mFftSize);
    // The bin spacing: the sample rate divided by the FFT size, for example 44100 / 1024.
    ComplexParamMess(LookupMessage("analyse-fft:specdef"), mSampleRate / mFftSize);
    // kSignal shows as on. Otherwise kSignalScaled shows as conditional, since the signal is then
    // copied only for transposed frames.
    char const* copy = (request & kSignal)         ? LookupMessage("general:on")
                       : (request & kSignalScaled) ? LookupMessage("analyse-pre-fft:frame-cond")
                                                   : LookupMessage("general:off");
    ComplexParamMess(LookupMessage("analyse-pre-fft:copy-signal"), copy);
    ComplexParamMess(LookupMessage("analyse-pre-fft:complex"), onOff(request & kComplex));
    ComplexParamMess(LookupMessage("analyse-pre-fft:complex-trend"), onOff(request & kComplexTrend));
    ComplexParamMess(LookupMessage("analyse-pre-fft:amp"), onOff(request & kAmp));
    ComplexParamMess(LookupMessage("analyse-pre-fft:phase"), onOff(request & kPhase));
    ComplexParamMess(LookupMessage("analyse-pre-fft:freq"), onOff(request & kFreq));
    ComplexParamMess(LookupMessage("analyse-pre-fft:freass"), onOff(request & kFreqReass));
    ComplexParamMess(LookupMessage("analyse-pre-fft:treass"), onOff(request & kTimeReass));
    ComplexParamMess(LookupMessage("analyse-pre-fft:treass-d"), onOff(request & kTimeReassEnergy));
}

Fft_Module::Flags Fft_Module::decode(DataFrame const& input) const
{
    int const r = mGlobals->rawAnalysisMode[mTrack];
    // Example: a transposition of 1.0 is not scaled, and one of 1.5 is.
    bool const scaled = std::fabs(input.mTransposition - 1.0) > kFloatEps;
    // AP is set when either amplitude or phase is asked for, because both share one buffer.
    return Flags{(r & kSignal) || ((r & kSignalScaled) && scaled),
                 (r & kComplex) != 0,
                 (r & kComplexTrend) != 0,
                 (r & (kAmp | kPhase)) != 0,
                 (r & kFreq) != 0,
                 (r & kFreqReass) != 0,
                 (r & kTimeReass) != 0,
                 (r & kTimeReassEnergy) != 0};
}

// Returns -1 at end of data and 0 for a frame that was produced.
int Fft_Module::run(bool)
{
    auto& out = static_cast<FftFrame&>(*mOutput);
    DataFrame const& in = *mInput;
    // The base header is copied, and the extended header only when the output has one.
    static_cast<FrameHeaderBase&>(out) = in;
    if (out.mHasExt)
        static_cast<FrameHeaderExt&>(out) = in;
    // The scales are reset before the end check, so even an end frame does not carry the input's
    // values.
    out.mAmpScale = 1.0f;
    out.mWinEnergyNorm = 1.0f;
    out.mCode = eMULTI_REP;
    out.mWriterType = mType;
    out.mSilent = in.mSilent;
    // An end-of-data frame gets no spectra. It is only passed on through finish.
    if (out.mEndOfData) {
        finish(out);
        return -1;
    }

    // Only an analysed frame must bring exactly one window's length of samples.
    int const L = in.mWindowLen;
    if (!mPassThrough && L != in.mBD.size())
        MessageDie("\n*** ERROR: %s\n", "bug:Fft_Module::run windowSize is inconsistent\n");
    SWindow const& window = *mGlobals->getWindow(mTrack, L);
    // The transform has to hold the whole window. Example: a window of 2048 with an FFT size of
    // 1024 is fatal.
    if (mFftSize < L)
        MessageDie(LookupMessage("analyse-fft:windowtoobig"), L, mFftSize);
    out.mWindowLen = L;
    if (window.window().size() != L)
        MessageDie("\n*** ERROR: %s\n", "bug:Fft_Module::run windowSize does not match quantization\n");
    out.mAmpScale = window.normfact();
    out.mWinEnergyNorm = window.normfactEnergy();

    Flags const f = decode(in);
    out.mHasZeroBins = false;
    out.mNoUnwrap = false;
    // Silence takes priority over both pass-through and analysis.
    if (in.mSilent)
        emitSilence(out, f, L);
    else if (mPassThrough)
        passThrough(out, f, L);
    else
        analyse(out, f, window);
    finish(out);
    return 0;
}

// Mirrors the header to mHeaderOut, or only clears its map times at end of data. Clearing
// mFirstFrame lets later frames choose reassignment.
void Fft_Module::finish(FftFrame& out)
{
    if (mHeaderOut) {
        if (out.mEndOfData)
            mHeaderOut->mMapTimes.clear();
        else
            *mHeaderOut = out;
    }
    mFirstFrame = false;
}

namespace {

// Points the complex view at the first count entries of store.
void viewComplex(FftFrame& out, grelm::Container::GrelmVectorDC<DataFrame::Cplx>& store, int count)
{
    rebindView(out.mCplxView, store.data(), count, store.isColumn(), store.isText());
}

// Leaves the amplitude and phase views empty, with no storage behind them.
void emptyAmpPha(FftFrame& out)
{
    out.mAmpPha.clear();
    rebindView(out.mAmp, static_cast<float*>(nullptr), 0, 1, false, false);
    rebindView(out.mPha, static_cast<float*>(nullptr), 0, 1, false, false);
}

} // namespace

// Each requested output is sized and zeroed, and each unrequested one is cleared. Zeroing
// mPrevPhase means the next frame's phase differences start from zero phases, as after reset.
void Fft_Module::emitSilence(FftFrame& out, Flags const& f, int L)
{
    int const n = mFftSize, h = n / 2 + 1;
    if (f.S)
        sizeZero(out.mBD, L);
    else
        out.mBD.clear();
    if (f.C)
        sizeZero(out.mCplx, n / 2);
    else
        out.mCplx.clear();
    if (f.T)
        sizeZero(out.mCplxTrend, n / 2);
    else
        out.mCplxTrend.clear();
    viewComplex(out, out.mCplx, out.mCplx.size());
    if (f.AP) {
        out.initAmpPha(n, true, true);
        fillZero(out.mAmpPha);
    } else {
        emptyAmpPha(out);
    }
    if (f.F) {
        sizeZero(out.mFreq, h);
        out.mFreqValid = true;
    } else {
        out.mFreq.clear();
        out.mFreqValid = false;
    }
    auto term = [&](grelm::Container::GrelmVectorDC<float>& v, bool on) {
        if (on)
            sizeZero(v, h);
        else
            v.clear();
    };
    term(out.mAuxA, f.FR);
    term(out.mAuxB, f.TR);
    term(out.mAuxC, f.DD);
    fillZero(mPrevPhase);
}

// connect has checked that the input's code marks an FFT frame. A requested output that the input
// lacks is fatal, except the signal and amplitude/phase, which are rebuilt from the complex
// spectrum when it is there.
void Fft_Module::passThrough(FftFrame& out, Flags const& f, int L)
{
    auto const* src = dynamic_cast<FftFrame const*>(mInput);
    int const n = mFftSize;
    auto missing = [](char const* what, char const* source) {
        MessageDie(LookupMessage("analyse-pre-fft:partialcomplmissing"), what, source);
    };
    auto copyOrEmpty = [&](auto& dst, auto const& from, bool on, char const* what) {
        if (!on) {
            dst.clear();
            return;
        }
        if (from.empty())
            missing(what, what);
        dst = from;
    };
    if (f.S) {
        if (src->mBD.size() > 0) {
            out.mBD = src->mBD;
        } else {
            if (src->mCplx.empty())
                missing("signal", "complex");
            // Undo the window-centre rotation, then back to time, cut or padded to L.
            mWork.resize(n + 2);
            // The complex spectrum is read as interleaved floats, with the real and imaginary
            // parts of each bin next to each other.
            auto const* c = reinterpret_cast<float const*>(src->mCplx.data());
            libfft::phdetrendc(c, c + n, mWork.data(), L, n, -1);
            libfft::realfft(mWork.data(), mWork.data(), n, -1, mPlans.forSize(n));
            out.mBD.resize(L);
            // Keeps the first L time samples, and any sample past n is 0.
            for (int i = 0; i < L; ++i)
                out.mBD[i] = i < n ? mWork[i] : 0.0f;
        }
    } else {
        out.mBD.clear();
    }
    copyOrEmpty(out.mCplx, src->mCplx, f.C, "complex");
    viewComplex(out, out.mCplx, out.mCplx.size() > 0 ? n / 2 : 0);
    copyOrEmpty(out.mCplxTrend, src->mCplxTrend, f.T, "trend");
    if (f.AP) {
        out.initAmpPha(n, true, true);
        // A complete amplitude/phase buffer has n + 2 floats and is copied as it is. Otherwise it
        // is converted from the complex spectrum.
        if (src->mAmpPha.size() == n + 2) {
            for (int i = 0; i < n + 2; ++i)
                out.mAmpPha[i] = src->mAmpPha[i];
        } else {
            if (src->mCplx.empty())
                missing("amp/phase", "complex");
            auto const* c = reinterpret_cast<float const*>(src->mCplx.data());
            libfft::carpactopol(c, c + n, out.mAmpPha.data());
        }
    } else {
        emptyAmpPha(out);
    }
    copyOrEmpty(out.mFreq, src->mFreq, f.F, "freq");
    // The flag follows the request, because an unrequested frequency store has just been cleared.
    out.mFreqValid = f.F;
    copyOrEmpty(out.mAuxA, src->mAuxA, f.FR, "FR");
    copyOrEmpty(out.mAuxB, src->mAuxB, f.TR, "TR");
    copyOrEmpty(out.mAuxC, src->mAuxC, f.DD, "DD");
}

// A NaN fails every <= compare and infinity is above FLT_MAX, so both give false.
bool Fft_Module::spectrumInRange(float const* X, int n)
{
    // The first pair holds the real DC and Nyquist values, each its own amplitude.
    if (!(std::fabs(X[0]) <= FLT_MAX && std::fabs(X[1]) <= FLT_MAX))
        return false;
    for (int i = 2; i < n; i += 2) {
        float const re = std::fabs(X[i]), im = std::fabs(X[i + 1]);
        if (!(re <= FLT_MAX && im <= FLT_MAX))
            return false;
        // Below half the largest float no magnitude can pass it.
        if ((re > 0.5f * FLT_MAX || im > 0.5f * FLT_MAX) && std::hypot(double(re), double(im)) > FLT_MAX)
            return false;
    }
    return true;
}

// Writes into mWork, which the caller must have sized to n + 2 floats. Each call overwrites the
// windowed signal of the call before it.
float* Fft_Module::windowedInput(SWindow const& window, DataFrame const& input, float const* shape)
{
    int const n = mFftSize, L = window.window().size();
    float* w = mWork.data();
    float const* x = input.mBD.data();
    int i = 0;
    for (; i + 4 <= L; i += 4)
        _mm_storeu_ps(w + i, _mm_mul_ps(_mm_loadu_ps(x + i), _mm_loadu_ps(shape + i)));
    for (; i < L; ++i)
        w[i] = x[i] * shape[i];
    for (int i = L; i < n + 2; ++i)
        w[i] = 0.0f;
    return w;
}

// mX must already point at n + 2 floats of the store analyse chose. The time-weighted transform
// and the derivative transform both use mWorkSpec in turn, so each is fully used before the next
// one overwrites it.
void Fft_Module::calcSpecs(SWindow const& window, DataFrame const& input, FftFrame& out, bool timeReassign,
                           bool freqReassign, bool timeEnergy)
{
    int const n = mFftSize, half = n / 2, L = window.window().size();
    mWork.resize(n + 2);
    mWorkSpec.resize(n + 2);
    // Reuses the signal that analyse has already windowed into the output.
    if (out.mBD.size() == L && L > 0) {
        // The windowed signal is already there: pad it to n.
        for (int i = 0; i < L; ++i)
            mWork[i] = out.mBD[i];
        for (int i = L; i < n + 2; ++i)
            mWork[i] = 0.0f;
    } else {
        windowedInput(window, input, window.window().data());
    }
    libfft::realfft(mWork.data(), mX, n, 1, mPlans.forSize(n));
    // Finite samples whose spectrum passes the largest float give no number,
    // as a NaN or infinite sample does, and their frame is silenced alike:
    // also when only a bin's magnitude passes it, whose amplitude no float holds.
    if (!spectrumInRange(mX, n))
        std::fill(mX, mX + n, std::numeric_limits<float>::quiet_NaN());
    // The packed transform keeps the Nyquist value in X[1], so the pair at n is free and is
    // zeroed.
    mX[n] = mX[n + 1] = 0.0f;
    float const* X = mX;
    float* Y = mWorkSpec.data();

    if (timeReassign || timeEnergy) {
        libfft::realfft(windowedInput(window, input, window.timeWeighted().data()), Y, n, 1, mPlans.forSize(n));
        // Half the window length: for L = 1024, h = 512.
        float const h = static_cast<float>(L * 0.5);
        if (timeReassign)
            out.mAuxB.resize(half + 1);
        if (timeEnergy)
            out.mAuxC.resize(half + 1);
        timeReassignmentTerms(X, Y, h, half, timeReassign ? out.mAuxB.data() : nullptr,
                              timeEnergy ? out.mAuxC.data() : nullptr);
        if (timeReassign) {
            out.mAuxB[0] = 0.0f;
            out.mAuxB[half] = 0.0f;
        }
        if (timeEnergy) {
            // The DC bin of the energy term is set to h.
            out.mAuxC[0] = h;
            out.mAuxC[half] = 0.0f;
        }
    }
    if (!timeReassign)
        out.mAuxB.clear();
    if (!timeEnergy)
        out.mAuxC.clear();

    if (freqReassign) {
        libfft::realfft(windowedInput(window, input, window.derivative().data()), Y, n, 1, mPlans.forSize(n));
        out.mAuxA.resize(half + 1);
        // The imaginary part of the conjugate of X times the derivative spectrum, for each inner
        // bin.
        for (int k = 1; k < half; ++k)
            out.mAuxA[k] = X[2 * k] * Y[2 * k + 1] - X[2 * k + 1] * Y[2 * k];
        out.mAuxA[0] = 0.0f;
        out.mAuxA[half] = 0.0f;
    } else {
        out.mAuxA.clear();
    }
}

void Fft_Module::analyse(FftFrame& out, Flags const& f, SWindow const& window)
{
    DataFrame const& in = *mInput;
    int const n = mFftSize, L = window.window().size();
    // Chooses the vector or scalar version of the conversions.
    bool const vector = mGlobals->vectorPaths[0];

    // a. windowed signal
    if (f.S) {
        out.mBD.resize(L);
        for (int i = 0; i < L; ++i)
            out.mBD[i] = in.mBD[i] * window.window()[i];
    } else {
        out.mBD.clear();
    }
    if (f.any()) {
        // b. every target holds n + 2 floats, so conversions may read bin n/2 + 1
        if (f.T) {
            out.mCplxTrend.resize(n / 2 + 1);
            mX = reinterpret_cast<float*>(out.mCplxTrend.data());
            if (f.C)
                out.mCplx.resize(n / 2 + 1);
        } else if (!f.C) {
            out.initAmpPha(n, true, true);
            mX = out.mAmpPha.data();
        } else {
            out.mCplx.resize(n / 2 + 1);
            mX = reinterpret_cast<float*>(out.mCplx.data());
        }
        // c. reassignment only when the phase advance is ambiguous or unknown
        double const hop = std::fabs(in.mHop2);
        // Example with L = 1024: a hop of 0.5 or of 600 takes reassignment, and a hop of 256 takes
        // phase differences. On the first frame the phase-difference path runs against the zeroed
        // mPrevPhase.
        bool const reassign = f.F && !mFirstFrame && (hop <= 1.0 || hop > L / 2.0);
        out.mNoUnwrap = reassign;
        // d.
        calcSpecs(window, in, out, f.TR, f.FR || reassign, f.DD);
        float const* X = mX;
        // e.
        if (f.F) {
            out.initAmpPha(n, true, true);
            out.mFreq.resize(n / 2 + 1);
            out.mFreqValid = true;
            float* ap = out.mAmpPha.data();
            if (reassign) {
                out.mHasZeroBins = cartofreqR(L, n, mSampleRate, X, ap, out.mFreq.data(), out.mAuxA.data());
                // Keeps this frame's phases, so that a later frame taking the phase-difference
                // path differs from them.
                for (int k = 0; k <= n / 2; ++k)
                    mPrevPhase[k] = ap[2 * k + 1];
            } else if (vector) {
                out.mHasZeroBins = cartofreqVS(L, n, mSampleRate, X, in.mHop2, ap, out.mFreq.data(),
                                               mPrevPhase.data(), grelm::true_tag{});
            } else {
                out.mHasZeroBins = cartofreqVS(L, n, mSampleRate, X, in.mHop2, ap, out.mFreq.data(),
                                               mPrevPhase.data(), grelm::false_tag{});
            }
        }
        // f.
        float* complex = f.C ? reinterpret_cast<float*>(out.mCplx.data()) : nullptr;
        if (f.C) {
            // Removes the window position's phase trend from X into the complex store, which may
            // be X itself.
            libfft::phdetrendc(X, X + n, complex, L, n, 1);
            complex[n] = complex[n + 1] = 0.0f;
        }
        // g.
        if (f.AP && !f.F) {
            out.initAmpPha(n, true, true);
            float* ap = out.mAmpPha.data();
            if (!f.C)
                carToPolDetrend(L, n, X, ap);
            else if (vector)
                carToPol(n, f.T ? X : complex, ap, grelm::true_tag{});
            else
                carToPol(n, f.T ? X : complex, ap, grelm::false_tag{});
        }
    }
    // h. views over exactly the requested outputs
    if (!f.C)
        out.mCplx.clear();
    viewComplex(out, out.mCplx, f.C ? n / 2 : 0);
    if (!f.T)
        out.mCplxTrend.clear();
    if (!f.AP && !f.F)
        emptyAmpPha(out);
    if (!f.F) {
        out.mFreq.clear();
        out.mFreqValid = false;
    }
    if (!f.FR)
        out.mAuxA.clear();
    if (!f.TR)
        out.mAuxB.clear();
    if (!f.DD)
        out.mAuxC.clear();
}
