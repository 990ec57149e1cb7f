#include "synthesis/SynthFrame.h"

#include <algorithm>
#include <cmath>

#include "analysis/CartoFreq.h"
#include "fft/libfft.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"
#include "synthesis/Module_Synthese.h"
#include "synthesis/SynthDecodeContext.h"
#include "synthesis/SynthFrameKernels.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kHalfPiF = 1.5707963705062866f;

// A remix with a negative level leaves negative amplitudes: the bin sounds
// as its magnitude turned by pi. Zero and NaN give nothing.
float signedAmplitude(float a) { return a > 0.f || a < 0.f ? a : 0.f; }

// x − 2π·n with n the integer nearest to x / 2π (ties to even).
double wrapPhase(double x) { return x - kTwoPi * std::nearbyint(x / kTwoPi); }

// The phase one bin reaches at the analysis hop. The analysis may have moved
// its frequency f by whole turns of that hop (turn = sr / hop): the advance
// stays the same modulo 2 pi, but not its rounding. Of the values equal to f
// modulo a turn, the one the analysis made its phase reference of advances
// the previous phase to the phase it recorded: f itself when unmoved, else
// f taken back to within half a turn of its bin's centre (exact, unless the
// move went up across powers of two and dropped the original's last bits:
// then the values those bits allow, the nearest first). When none does (the
// phases no longer follow the analysis', after a change of hop), f is taken
// back all the same.
float phaseAtAnalysisHop(float previous, float f, double centre, float turn, float factor, float recorded)
{
    float const unmoved = qvx_internal::wrapRint(previous + f * factor);
    if (unmoved == recorded)
        return unmoved;
    float const turns = static_cast<float>(std::nearbyint((f - centre) / turn));
    if (turns == 0.f)
        return unmoved;
    float const back = f - turns * turn;
    float const folded = qvx_internal::wrapRint(previous + back * factor);
    // A zero or non-finite frequency has no bits to lose (and no exponent to
    // compare); a step of no time makes the fold itself non-finite.
    if (folded == recorded || f == 0.f || back == 0.f || !std::isfinite(f) || !std::isfinite(back))
        return folded;
    int const lost = std::ilogb(f) - std::ilogb(back);
    if (lost <= 0)
        return folded;
    float const ulp = std::ldexp(1.f, std::ilogb(back) - 23);
    int const span = 1 << std::min(lost, 6);
    for (int j = 1; j < span; ++j) {
        for (float const candidate : {back - j * ulp, back + j * ulp}) {
            float const p = qvx_internal::wrapRint(previous + candidate * factor);
            if (p == recorded)
                return p;
        }
    }
    return folded;
}

// The phase advance per Hz of one decoding step and, when the step is the
// analysis hop, what phaseAtAnalysisHop needs: the hop's turn and the bin width.
struct FreqStep {
    float factor;
    bool atAnalysisHop;
    float turn;
    double binWidth;
};

// A frame without numbers (its spectrum overflowed, or held a NaN sample)
// sounds as silence, but the frequencies it leaves would keep every phase
// advanced from them without a number for good: such a bin starts again from
// its analysis phase, as the first frame of a sound does.
void restartLostPhases(DataFrame const& in, SynthFrame::FloatVector& phase)
{
    int const n = std::min<int>(phase.size(), in.mPha.size());
    for (int k = 0; k < n; ++k)
        if (std::isnan(phase[k]))
            phase[k] = in.mPha[k];
}

FreqStep freqStep(DataFrame const& in, double sr, double hop, int M)
{
    double const analysisHop = std::fabs(in.mHop2);
    bool const at = analysisHop > 0 && hop == analysisHop && in.mPha.size() >= M - 1;
    return {static_cast<float>(kTwoPi * hop / sr), at, at ? static_cast<float>(in.mSampleRate / analysisHop) : 0.f,
            sr / (2.0 * (M - 1))};
}

} // namespace

SynthFrame::SynthFrame(Module_Synthese* module, int winSize, int frameSize, int fftSize, double sampleRate,
                       Allocator const& alloc)
    // Made as a block of samples: a spectral frame would set room aside for
    // the per-bin side vectors, which a synthesis frame never fills.
    : DataFrame(fftSize + 2, 0x1000, false, alloc), mSynth(module), mWinSize(winSize)
{
    mFrameKind = 4;
    mCode = 0;
    mWriterType = 0x400;
    mSampleRate = sampleRate;
    mWindowLen = frameSize;
    deriveWindowIndex();
    // A run holds hundreds of frames at its lowest stretch and transposition:
    // each keeps its samples and the header's values, while what decoding
    // alone reads (bin maps, sync data, the extended header's vectors) stays
    // with the channel. Nor is the header's room for warp points needed.
    grelm::Container::MultiArray(alloc).swap(mExtData);
}

SynthFrame::SynthFrame(Allocator const& alloc) : DataFrame(true, alloc) { mFrameKind = 4; }

SynthFrame::SynthFrame(SynthFrame const& other) : DataFrame(true, Allocator{})
{
    mFrameKind = 4;
    mSynth = other.mSynth;
    SynthFrame::assignTo(other);
}

SynthFrame::SynthFrame(DataFrame const& other) : DataFrame(true, Allocator{})
{
    mFrameKind = 4;
    SynthFrame::assignTo(other);
}

DataFrame* SynthFrame::clone() const { return new SynthFrame(*this); }

DataFrame& SynthFrame::assignTo(DataFrame const& src)
{
    if (&src == this)
        return *this;
    DataFrame::assignTo(src);
    mFrameKind = 4;
    if (src.mFrameKind == 4) {
        auto const& s = static_cast<SynthFrame const&>(src);
        mWinSize = s.mWinSize;
        mWindowLen = s.mWindowLen;
        mPastSamples = s.mPastSamples;
        mUse = s.mUse;
    } else {
        if (!src.mHasExt)
            src.throwError("SynthFrame::assignTo", "cannot retrieve extended header info\n");
        mWinSize = src.mWindowSize;
        mPastSamples = 0;
        mUse = true;
    }
    deriveWindowIndex();
    return *this;
}

void SynthFrame::deriveWindowIndex()
{
    // A frame without an owning module keeps index 0 until one adopts it.
    if (mSynth)
        mWinIndex = mSynth->getWindowIndex(mWinSize);
}

void SynthFrame::decode(Module_Synthese* m, DataFrame* in, long long startPos, bool phaseOnly, bool use,
                        double hop)
{
    m->decodeFrame(*this, in, startPos, phaseOnly, use, hop);
}

bool SynthFrame::decodeSpectrum(SynthDecodeContext& ctx, DataFrame* in, long long startPos, bool phaseOnly,
                                bool use, double hop)
{
    bool const P = use ? phaseOnly : true;
    mHop = hop;
    FrameHeaderBase::copyScalars(*in);
    if (in->mHasExt) {
        FrameHeaderExt::copyScalars(*in);
        ctx.binMap = in->mInfoInts;
        mVuf = in->mVuf;
    } else {
        // The channel's map is the frame before's: it must not move these bins.
        ctx.binMap.clear();
    }
    ctx.alignment.clear();
    mWriterType = 0x400;
    mStartPos = startPos;
    mUse = use;
    mPastSamples = ctx.outPos > startPos ? ctx.outPos - startPos : 0;

    if (in->mSilent) {
        decodeSilence(ctx, *in, P);
        return P;
    }
    mSilent = false;
    switch (in->mCode) {
    case 0x100:
        decodeComplex(ctx, *in, P);
        break;
    case 0x200:
        decodePolar(ctx, *in, P);
        break;
    case 0x400:
    case 0x800:
        decodeFrequencies(ctx, *in, P);
        break;
    default:
        MessageDie("\n*** ERROR: %s\n", LookupMessage("synthese:badffttype"));
    }
    return P;
}

void SynthFrame::decodeSilence(SynthDecodeContext& ctx, DataFrame const& in, bool phaseOnly)
{
    mSilent = true;
    for (float& v : mBD)
        v = 0.f;
    for (float& v : ctx.runningPhase)
        v = 0.f;
    mCode = phaseOnly && in.mCode != 0x100 ? 0x200 : 0x100;
}

void SynthFrame::decodeComplex(SynthDecodeContext& ctx, DataFrame const& in, bool phaseOnly)
{
    if (in.mBD.size() != mBD.size())
        MessageDie("synthese-util:: newframe size mismatch \n");
    if (mVuf >= 0) {
        ctx.polarSpectrum.resize(in.mBD.size());
        libfft::carpactopol(in.mBD.data(), in.mBD.data() + in.mBD.size(), ctx.polarSpectrum.data());
        int const bins = ctx.fftSize / 2 + 1;
        ctx.runningPhase.resize(bins);
        for (int k = 0; k < bins; ++k)
            ctx.runningPhase[k] = ctx.polarSpectrum[2 * k + 1];
    }
    if (phaseOnly)
        throw qvx_2_99_94::InternalError(
            "<<SynthFrame::decode()>>\ncannot use phase only decoding for QVX_COMPLEX encoded input "
            "spectrum\n",
            -1);
    // Nothing reads the turned spectrum: it goes straight to windowed samples.
    ctx.transform.detrendInvertAndWindow(in.mBD.data(), mBD.data(), mWinIndex, mWinSize);
    mCode = 0x1000;
}

void SynthFrame::decodePolar(SynthDecodeContext& ctx, DataFrame const& in, bool phaseOnly)
{
    takeAnalysisPhases(ctx, in);
    ctx.runningPhase.setColumn(in.mPha.isColumn());
    mapAndPolToCarPac(ctx, in, ctx.runningPhase, ctx.phaseWork);
    if (phaseOnly)
        throw qvx_2_99_94::InternalError(
            "<<SynthFrame::decode()>>\ncannot use phase only decoding for AMPPHASE encoded input spectrum\n", -1);
    mCode = 0x100;
}

void SynthFrame::decodeFrequencies(SynthDecodeContext& ctx, DataFrame const& in, bool phaseOnly)
{
    if (in.mCode == 0x800 && ctx.forceOrigPhases) {
        takeAnalysisPhases(ctx, in);
        if (!phaseOnly)
            mapAndPolToCarPac(ctx, in, ctx.runningPhase, ctx.phaseWork);
    } else {
        freqtocarRedirector(ctx, in, ctx.runningPhase, in.mCode == 0x800, phaseOnly);
    }
    if (!phaseOnly) {
        mCode = 0x100;
        return;
    }
    mCode = 0x200;
    mBD = in.mBD;
    rebuildViews();
}

void SynthFrame::takeAnalysisPhases(SynthDecodeContext& ctx, DataFrame const& in)
{
    int const bins = in.mPha.size();
    ctx.runningPhase.resize(bins);
    for (int k = 0; k < bins; ++k)
        ctx.runningPhase[k] = in.mPha[k];
}

void SynthFrame::toWindowedSamples(SynthTransform const& transform)
{
    if (!mSilent)
        transform.invertAndWindow(mBD.data(), mWinIndex);
    mCode = 0x1000;
}

void SynthFrame::freqtocarRedirector(Module_Synthese* m, DataFrame const& in, FloatVector& phase, bool withSync,
                                     bool phaseOnly)
{
    SynthDecodeContext ctx = m->decodeContext();
    freqtocarRedirector(ctx, in, phase, withSync, phaseOnly);
}

void SynthFrame::freqtocarRedirector(SynthDecodeContext& ctx, DataFrame const& in, FloatVector& phase,
                                     bool withSync, bool phaseOnly)
{
    if (ctx.vectorPath)
        vec_decodeFreq(in, in.mFreq, phase, mHop);
    else
        decodeFreq(in, in.mFreq, phase, mHop);
    restartLostPhases(in, phase);
    if (withSync)
        syncPhasesInFrame(ctx, in, phase, phaseOnly, false);
    else if (!phaseOnly)
        mapAndPolToCarPac(ctx, in, phase, ctx.phaseWork);
}

void SynthFrame::decodeFreq(DataFrame const& in, grelm::Container::GrelmVectorDC<float> const& freq,
                            FloatVector& phase, double hop)
{
    int const M = in.mBD.size() / 2;
    if (phase.size() != M)
        phase.resize(M);
    FreqStep const step = freqStep(in, mSampleRate, hop, M);
    // The analysis made each frequency from its own phase reference,
    // advanced and wrapped in single precision: only the same steps follow
    // that reference. Wrapping with the exact 2 pi instead leaves
    // m (6.2831855f - 2 pi) behind per frame, m the turns of the advance, and
    // the phases drift apart for as long as the sound lasts.
    //
    // The analysis also moves the frequency of a bin inside a wide peak by a
    // whole turn of its hop when it strays from its neighbours: at that hop
    // the advance stays the same modulo 2 pi, but its rounding may differ by
    // an ulp of the advance (a few hundred radians), and the synthesis would
    // keep every such step: at hop L/4 the error grew with the square root
    // of the length. At the analysis hop each bin takes the frequency the
    // reference was made of (phaseAtAnalysisHop).
    if (step.atAnalysisHop) {
        for (int k = 1; k < M - 1; ++k)
            phase[k] = phaseAtAnalysisHop(phase[k], freq[k], k * step.binWidth, step.turn, step.factor, in.mPha[k]);
    } else {
        for (int k = 1; k < M - 1; ++k)
            phase[k] = qvx_internal::wrapRint(phase[k] + freq[k] * step.factor);
    }
    decodeFreqEnds(in, freq, phase, hop);
}

void SynthFrame::vec_decodeFreq(DataFrame const& in, grelm::Container::GrelmVectorDC<float> const& freq,
                                FloatVector& phase, double hop)
{
    int const M = in.mBD.size() / 2;
    if (!fourWide(M)) {
        decodeFreq(in, freq, phase, hop);
        return;
    }
    if (phase.size() != M)
        phase.resize(M);
    FreqStep const step = freqStep(in, mSampleRate, hop, M);
    // Bin 0 runs as lane 0 of the first step; the DC rule rewrites it.
    if (!step.atAnalysisHop) {
        qvx_internal::advancePhases4(M - 1, freq.data(), phase.data(), step.factor);
        decodeFreqEnds(in, freq, phase, hop);
        return;
    }
    for (int k = 0; k < M - 1; k += 4) {
        float const previous[4] = {phase[k], phase[k + 1], phase[k + 2], phase[k + 3]};
        qvx_internal::advancePhases4(4, freq.data() + k, phase.data() + k, step.factor);
        // A bin that misses its recorded phase was moved by the analysis.
        for (int j = 0; j < 4; ++j) {
            int const bin = k + j;
            if (bin > 0 && phase[bin] != in.mPha[bin])
                phase[bin] = phaseAtAnalysisHop(previous[j], freq[bin], bin * step.binWidth, step.turn, step.factor,
                                                in.mPha[bin]);
        }
    }
    decodeFreqEnds(in, freq, phase, hop);
}

void SynthFrame::decodeFreqEnds(DataFrame const& in, grelm::Container::GrelmVectorDC<float> const& freq,
                                FloatVector& phase, double hop) const
{
    int const M = phase.size();
    double const sr = mSampleRate;
    phase[0] = std::fabs(wrapPhase(in.mPha[0])) > 3.141592653589793 / 2 ? static_cast<float>(3.141592653589793)
                                                                          : 0.f;
    double const x = static_cast<double>(phase[M - 1]) + (freq[M - 1] >= sr / 2 - 0.001 ? 0.0 : 3.141592653589793) +
                     (hop - mHop2) * 3.141592653589793;
    phase[M - 1] = std::fabs(wrapPhase(x)) > kHalfPiF ? static_cast<float>(3.141592653589793) : 0.f;
}

void SynthFrame::mapAndPolToCarPac(DataFrame const& in, FloatVector& phase, FloatVector& tmpPhase)
{
    SynthDecodeContext ctx = mSynth->decodeContext();
    mapAndPolToCarPac(ctx, in, phase, tmpPhase);
}

void SynthFrame::mapAndPolToCarPac(SynthDecodeContext& ctx, DataFrame const& in, FloatVector& phase,
                                   FloatVector& tmpPhase)
{
    int const bins = in.mAmp.size();
    for (int k = 0; k < bins; ++k)
        mAmp[k] = in.mAmp[k];
    FloatVector const& use = post_process_unmapped_phases(ctx, in, phase, tmpPhase, ctx.outPhase);
    bool const vector = ctx.vectorPath;
    if (ctx.binMap.empty()) {
        if (vector)
            vec_amppha_to_carpac(mAmp, use, mWinSize);
        else
            amppha_to_carpac(mAmp, use, mWinSize);
        return;
    }
    if (vector)
        vec_amppha_to_carpac(mAmp, use);
    else
        amppha_to_carpac(mAmp, use);
    mapBins(ctx.binMap, ctx.movedBins);
    ctx.transform.detrend(mBD.data(), mBD.data() + mBD.size(), mBD.data(), mWinIndex, mWinSize, mBD.size() - 2);
}

void SynthFrame::amppha_to_carpac(grelm::Container::VectorSlice<float> const& amp, FloatVector const& phase)
{
    polarToPacked(amp, phase, 1);
}

void SynthFrame::amppha_to_carpac(grelm::Container::VectorSlice<float> const& amp, FloatVector const& phase,
                                  int winSize)
{
    polarToPacked(amp, phase, winSize);
}

void SynthFrame::vec_amppha_to_carpac(grelm::Container::VectorSlice<float> const& amp, FloatVector const& phase)
{
    polarToPacked4(amp, phase, 1);
}

void SynthFrame::vec_amppha_to_carpac(grelm::Container::VectorSlice<float> const& amp, FloatVector const& phase,
                                      int winSize)
{
    polarToPacked4(amp, phase, winSize);
}

void SynthFrame::polarToPacked(grelm::Container::VectorSlice<float> const& amp, FloatVector const& phase, int winSize)
{
    int const M = amp.size();
    float* data = mBD.data();
    double const step = (winSize - 1) * 3.141592653589793 / (2 * M - 2);
    float const nyqAmp = signedAmplitude(amp[M - 1]);
    float const a0 = amp[0];
    data[0] = a0 * std::cos(phase[0]);
    double c = 0.0;
    for (int k = 1; k < M - 1; ++k) {
        c += step;
        if (c > kTwoPi)
            c -= kTwoPi;
        float const a = amp[k];
        if (signedAmplitude(a) != 0.f) {
            float const p = static_cast<float>(phase[k] - c);
            data[2 * k] = a * std::cos(p);
            data[2 * k + 1] = a * std::sin(p);
        } else {
            data[2 * k] = 0.f;
            data[2 * k + 1] = 0.f;
        }
    }
    data[1] = std::fabs(wrapPhase(phase[M - 1])) > kHalfPiF ? -nyqAmp : nyqAmp;
}

void SynthFrame::polarToPacked4(grelm::Container::VectorSlice<float> const& amp, FloatVector const& phase,
                                int winSize)
{
    int const M = amp.size();
    if (!fourWide(M)) {
        polarToPacked(amp, phase, winSize);
        return;
    }
    float* data = mBD.data();
    double const step = (winSize - 1) * 3.141592653589793 / (2 * M - 2);
    float const nyqAmp = signedAmplitude(amp[M - 1]);
    float const nyqPhase = phase[M - 1];
    // Blocks of bins gathered from the (possibly strided, possibly aliased)
    // amplitudes before their pairs are written; the window-centre term runs
    // in double as in the portable form, so that only sine and cosine differ.
    constexpr int kBlock = 64;
    float a[kBlock], p[kBlock];
    double c = 0.0;
    for (int first = 0; first < M - 1; first += kBlock) {
        int const count = std::min(kBlock, M - 1 - first);
        for (int j = 0; j < count; ++j) {
            int const k = first + j;
            if (k > 0) {
                c += step;
                if (c > kTwoPi)
                    c -= kTwoPi;
            }
            a[j] = amp[k];
            p[j] = static_cast<float>(phase[k] - c);
        }
        // A negative DC amplitude is its magnitude turned by pi.
        if (first == 0 && a[0] < 0.f) {
            a[0] = -a[0];
            p[0] += static_cast<float>(3.141592653589793);
        }
        qvx_internal::polarToPairs4(count, a, p, data + 2 * first);
    }
    data[1] = std::fabs(wrapPhase(nyqPhase)) > kHalfPiF ? -nyqAmp : nyqAmp;
}

void SynthFrame::mapBins(grelm::Container::GrelmVectorDC<int> const& binMap, CplxVector& work)
{
    // n pairs below Nyquist; a bin sent to n is dropped with work[n].
    int const n = mBD.size() / 2 - 1;
    work.resize(n + 1);
    for (Cplx& w : work)
        w = Cplx(0.f, 0.f);
    auto* pairs = reinterpret_cast<Cplx*>(mBD.data());
    for (int i = 0; i < n; ++i)
        work[i + binMap[i]] += pairs[i];
    for (int i = 0; i < n; ++i)
        pairs[i] = work[i];
    mBD[1] = 0.f;
    rebuildViews();
}

char const* version_synthese_util() { return "synthese-util 1.0"; }
char const* version_synthese_fft() { return "synthese-fft 1.0"; }
char const* version_synthframe() { return "synthframe 1.0"; }
