/*
 * Creates, reads and changes the analysis frames (DataFrame) that a caller of the handle interface
 * works with. Frames of kind 1 or 3 are DataFrameAna objects that carry envelopes, peaks and
 * complex spectra, and each envelope routine checks this kind before it downcasts. Frames with
 * mHasExt also expose per-frame analysis values and user data. Filtering and zeroing first treat
 * the plain amplitudes and then the analysis parts, while transposition edits a frame's time map
 * (mMapTimes, mTranspMap) together with mTransposition and mStretch. Functions that take a handle
 * reach the run's Globals through the handle's QVXConfigInfo.
 */
#include "api/FrameAccess.h"

#include <algorithm>
#include <cmath>

#include "api/HandleFunctions.h"
#include "api/QVXConfigInfo.h"
#include "fft/FBpf_DynScale.h"
#include "fft/ScaleAmpEnvelope.h"
#include "framework/Globals.h"
#include "framework/Module_Canal.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace qvx_2_99_94 {

namespace {

// Upper bound for setUserData's count; getUserDataCapacity reports the same number so callers can
// size their arrays.
constexpr int kUserDataCapacity = 5;
// Floor for linear envelope values; its logarithm is the floor for logarithmic ones, so a zero
// gain leaves the floor in an envelope, not zero or minus infinity.
constexpr float kMinLinEnv = 1.1754944e-36f;
constexpr double kEpsSreal = 1.1920929e-07;
// Multiplying cents by this gives octaves, so exp2 of the product is the frequency factor: 1200
// cents gives exp2(1) = 2, and -1200 gives 0.5.
constexpr double kCentToOctave = 0.0008333333333333334;

// Every refusal in this file goes through here, so each one carries EXC_GENERAL and code 48.
[[noreturn]] void refuse(char const* place, char const* text)
{
    throw QVXError(place, text, EXC_GENERAL, 48);
}

// Only these two kinds are DataFrameAna objects with an envelope; each static_cast to DataFrameAna
// in this file follows this test.
bool hasEnvelope(DataFrame const* frame) { return frame->mFrameKind == 1 || frame->mFrameKind == 3; }

// The null check comes first because hasEnvelope reads the frame; each failure throws with its own
// message.
DataFrameAna const* analysisOf(DataFrame const* frame, char const* uninitialised, char const* noEnvelope)
{
    if (!frame)
        refuse(uninitialised, "");
    if (!hasEnvelope(frame))
        refuse(noEnvelope, "");
    return static_cast<DataFrameAna const*>(frame);
}

// Frames without the extended header are refused through the frame's own throwError; otherwise the
// frame itself is returned as its FrameHeaderExt part, so the fields read are the frame's own.
FrameHeaderExt const& extendedOf(DataFrame const* frame, char const* where)
{
    if (!frame->mHasExt)
        frame->throwError(where, "cannot retrieve extended header info\n");
    return *frame;
}

// A null handle is refused before the handle's configuration is looked up.
QVXConfigInfo& configured(QVX_handleS* h, char const* place)
{
    if (!h)
        refuse(place, "called with uninitialized qvx handle");
    return *QVXConfigInfo::of(h);
}

// Turns a frequency factor into cents: 2 gives 1200, 1 gives 0, and 0.5 gives -1200.
double cents(double factor) { return 1200.0 * std::log2(factor); }

// The gain at a fractional bin position, linear between the bins; held at the ends.
template <class T>
double gainAt(T const* gains, int n, double position)
{
    if (position <= 0)
        return gains[0];
    if (position >= n - 1)
        return gains[n - 1];
    // With n = 5 and position 2.25, k is 2 and d is 0.25, so the result is 0.75 * gains[2] + 0.25
    // * gains[3].
    int const k = static_cast<int>(position);
    double const d = position - k;
    return gains[k] * (1 - d) + gains[k + 1] * d;
}

// The sinusoidal peaks of a frame (normalised frequency, amplitude) take the
// gain at their frequency: peaks without a frequency (negative) the first,
// those from half the rate on the last.
template <class T>
void filterPeaks(DataFrameAna& frame, T const* gains, int n)
{
    // mPeakVal1 is read as normalised frequency and mPeakVal2 as amplitude; only as many peaks as
    // both lists hold are touched.
    auto const& frequency = frame.mPeakVal1;
    auto& amplitude = frame.mPeakVal2;
    int const peaks = std::min(frequency.size(), amplitude.size());
    int i = 0;
    // The three loops share i, and each stops at the first peak that fails its test, so the list
    // is split in the order it is stored rather than sorted into groups.
    for (; i < peaks && frequency[i] < 0; ++i)
        amplitude[i] *= gains[0];
    for (; i < peaks && frequency[i] < 0.5; ++i)
        if (amplitude[i] > 0)
            amplitude[i] *= gainAt(gains, n, frequency[i] * (2 * n - 2));
    for (; i < peaks; ++i)
        amplitude[i] *= gains[n - 1];
}

} // namespace

// Each frame made here is a DataFrameAna, whatever kind it is given later; the void* overload
// ignores its argument.
DataFrame* createDataFrame() { return new DataFrameAna(DataFrame::Allocator()); }
DataFrame* createDataFrame(void*) { return createDataFrame(); }
void destroyDataFrame(DataFrame* frame) { delete frame; }

// Copies into an existing frame through assignTo and returns that destination.
DataFrame* copyDataFrame(DataFrame const* from, DataFrame* to)
{
    to->assignTo(*from);
    return to;
}

// mCode is reset before resizing; only envelope kinds also get resizeAna for their analysis parts.
void allocateFrameContent(DataFrame* frame, int size)
{
    frame->mCode = 0;
    frame->resize(size, true);
    if (hasEnvelope(frame))
        static_cast<DataFrameAna*>(frame)->resizeAna(size);
}

double getInTime(DataFrame const* frame) { return frame->mRunningTime; }
double getFrameStep(DataFrame const* frame) { return frame->mHop2; }
double getInFrameStep(DataFrame const* frame) { return frame->mHop; }
bool isZeroFrame(DataFrame const* frame) { return frame->mSilent; }
// Only frames with the extended header can count as transient, and mInfoKind 1 marks them.
bool isTransientFrame(DataFrame const* frame) { return frame->mHasExt && frame->mInfoKind == 1; }

template <class T>
grelm::Container::VectorSlice<T> const& getAmp(DataFrame const* frame)
{
    // A null frame throws instead of being read; the returned reference is a member of the frame
    // and lives only as long as the frame does.
    if (!frame)
        refuse("getAmp:: called with uninitialized DataFrame\n", "");
    return frame->mAmp;
}

template <class T>
grelm::Container::VectorSlice<T> const& getPha(DataFrame const* frame)
{
    if (!frame)
        refuse("getPha:: called with uninitialized DataFrame\n", "");
    return frame->mPha;
}

template <class T>
grelm::Container::GrelmVectorDC<T> const& getFre(DataFrame const* frame)
{
    if (!frame)
        refuse("getFre:: called with uninitialized DataFrame\n", "");
    return frame->mFreq;
}

template <class T>
EnvComponent<T, false> const& getEnvAmp(DataFrame const* frame)
{
    // analysisOf refuses null frames and frames without an envelope before mEnv is reached.
    return analysisOf(frame, "getEnvAmp:: called with uninitialized DataFrame\n",
                      "getEnvAmp:: DataFrame does not contain an Envelope\n")
        ->mEnv;
}

template <class T>
EnvComponent<T, true> const& getEnvPha(DataFrame const* frame)
{
    return analysisOf(frame, "getEnvPha:: called with uninitialized DataFrame\n",
                      "getEnvPha:: DataFrame does not contain an Envelope\n")
        ->mEnvPha;
}

double getVUFreq(DataFrame const* frame)
{
    // These three getters read the extended header and throw through the frame when it is absent.
    return extendedOf(frame, "getVUFreq:: DataFrame does not contain a vuf analysis\n").mVuf;
}

double getRd(DataFrame const* frame) { return extendedOf(frame, "getRd:: DataFrame does not contain a Rd analysis\n").mRd; }

double getGCI(DataFrame const* frame)
{
    return extendedOf(frame, "getGCI:: DataFrame does not contain a GCI analysis\n").mGci;
}

// Unlike the getters above, a frame without the extended header gives 0 instead of a refusal.
int getWindowSize(DataFrame const* frame) { return frame->mHasExt ? frame->mWindowSize : 0; }

int getUserData(DataFrame const* frame, double* values, int wanted)
{
    if (!frame)
        refuse("qvx::getUserData::", "called with uninitialized frame handle");
    if (!frame->mHasExt)
        refuse("qvx::getUserData::", "called with incompatible frame type");
    int const n = std::min(std::max(wanted, 0), frame->mUserData.size());
    for (int i = 0; i < n; ++i)
        values[i] = frame->mUserData[i];
    return n;
}

int getUserDataCapacity() { return kUserDataCapacity; }

void setUserData(QVX_handleS* h, double const* values, int count)
{
    QVXConfigInfo& info = configured(h, "qvx::setUserData::");
    // Counts from 0 to kUserDataCapacity are accepted; the values go into the run's Globals, not
    // into any frame, and replace what was stored there.
    if (count < 0 || count > kUserDataCapacity)
        refuse("qvx::setUserData::", "size exceeds internal UserData capacity");
    Globals& g = *static_cast<Globals*>(info.run);
    std::copy(values, values + count, g.userData);
    g.userDataCount = count;
}

double getMeanDilate(grelm::Container::GrelmVectorDC<double> const& times,
                     grelm::Container::GrelmVectorDC<double> const& factors, double timeScale)
{
    // An empty factor list gives 0 without calling Module_Canal; times is read with the factors'
    // length, so it must hold at least as many entries.
    if (factors.size() == 0)
        return 0.0;
    return Module_Canal::getMeanDilate(times.data(), factors.data(), factors.size(), timeScale);
}

double getMeanDilate(double t0, double t1, double f0, double f1)
{
    double const times[] = {t0, t1};
    double const factors[] = {f0, f1};
    // A two-point map whose times are used as given, with a time scale of 1.0.
    return Module_Canal::getMeanDilate(times, factors, 2, 1.0);
}

double getPitchTransposition(DataFrame const* frame, double* first)
{
    auto const& factors = frame->mTranspMap;
    if (factors.size() == 0) {
        if (first)
            *first = 0.0;
        return 0.0;
    }
    if (first)
        *first = cents(factors[0]);
    return cents(factors[factors.size() - 1]);
}

double getEnvTransposition(DataFrame const* frame)
{
    // The frame's mean dilation times its mTransposition, turned into cents and negated: a product
    // of 2 gives -1200.
    return -cents(getMeanDilate(frame->mMapTimes, frame->mTranspMap, frame->mSampleRate) * frame->mTransposition);
}

double getEnvTransposition(DataFrame const* frame, double* startValue)
{
    // Any non-null startValue is refused; a null one passes on to the one-argument form.
    if (startValue)
        refuse("getEnvTransposition", "startval argument no longer supported");
    return getEnvTransposition(frame);
}

void setPitchTransposition(QVX_handleS* h, DataFrame* frame, double startCents, double endCents)
{
    QVXConfigInfo& info = configured(h, "qvx::setPitchTransposition::");
    auto& times = frame->mMapTimes;
    auto& factors = frame->mTranspMap;
    // The old map's mean dilation is taken before the factors are overwritten, because both
    // mTransposition and the stretch use it.
    double const old = getMeanDilate(times, factors, frame->mSampleRate);
    // startCents 1200 gives first = 2, and endCents -1200 gives last = 0.5.
    double const first = std::exp2(startCents * kCentToOctave);
    double const last = std::exp2(endCents * kCentToOctave);
    int const n = times.size();
    double const t0 = n > 0 ? times[0] : 0.0;
    double const t1 = n > 0 ? times[n - 1] : 0.0;
    // The new map's mean dilation comes from its end points alone, with times scaled by the sample
    // rate as in the call above.
    double const fresh = getMeanDilate(t0 * frame->mSampleRate, t1 * frame->mSampleRate, first, last);
    // mTransposition is scaled by old / fresh, so a new map with the same mean dilation as the old
    // one leaves it unchanged.
    frame->mTransposition = (1.0 / fresh) * old * frame->mTransposition;
    for (int i = 0; i < factors.size() && i < n; ++i)
        factors[i] = t1 > t0 ? first + (last - first) * (times[i] - t0) / (t1 - t0) : first;
    // The first analyser's transposition mode decides how mStretch follows the change; mode 2
    // leaves it alone.
    int const mode = static_cast<Globals*>(info.run)->analyseur[0].transpositionMode;
    if (mode == 2)
        return;
    // s starts at 1/fresh; in mode 1 a new mean dilation below 1 + kEpsSreal resets it to 1. old
    // is then multiplied in for mode 0, or when old is at least 1 + kEpsSreal, so mode 0 always
    // scales by old / fresh.
    double s = 1.0 / fresh;
    if (mode == 1 && fresh < 1.0 + kEpsSreal)
        s = 1.0;
    if (mode == 0 || old >= 1.0 + kEpsSreal)
        s *= old;
    for (int i = 0; i < frame->mStretch.size(); ++i)
        frame->mStretch[i] *= s;
}

template <class T>
void filterFrame(DataFrame* frame, T* gains, int n)
{
    int const length = frame->mAmp.size();
    // A mismatch between n and the amplitude count is refused, with both sizes in the message,
    // before anything is changed.
    if (n != length) {
        std::string text;
        CreateMessageString(text, "filter size %d does not match internal dataframe size %d\n", n, length);
        refuse("filterFrame::", text.c_str());
    }
    for (int k = 0; k < n; ++k)
        frame->mAmp[k] *= static_cast<float>(gains[k]);
    if (!hasEnvelope(frame))
        return;
    auto* ana = static_cast<DataFrameAna*>(frame);
    auto& env = ana->mEnv;
    // The envelope is filtered only when it has exactly n values; a log envelope adds the log of
    // the gain and a linear one multiplies, each kept at or above its floor.
    if (env.values.size() == n) {
        for (int k = 0; k < n; ++k) {
            float& v = env.values[k];
            v = env.mIsLog ? std::max(static_cast<float>(std::log(kMinLinEnv)), v + static_cast<float>(std::log(gains[k])))
                           : std::max(kMinLinEnv, v * static_cast<float>(gains[k]));
        }
    }
    filterPeaks(*ana, gains, n);
    for (auto* spectrum : {&ana->mCplx, &ana->mCplxAux1, &ana->mCplxAux2}) {
        int const bins = spectrum->size();
        if (bins == 0)
            continue;
        auto& c = *spectrum;
        // The real part of bin 0 takes the first gain and its imaginary part takes the last gain.
        c[0] = DataFrame::Cplx(c[0].re * static_cast<float>(gains[0]), c[0].im * static_cast<float>(gains[n - 1]));
        // For n > 2, bin k takes gains[k], and for n <= 2 it takes gains[k-1]; the loop stops at
        // the end of the spectrum or of the gains. For example, n = 513 with 513 bins touches bins
        // 1 to 512.
        int const offset = n <= 2 ? 0 : 1;
        for (int k = 1; k < bins && k - 1 + offset < n; ++k) {
            float const g = static_cast<float>(gains[k - 1 + offset]);
            c[k] = DataFrame::Cplx(c[k].re * g, c[k].im * g);
        }
    }
}

template <class T>
T* scalePhaEnv(T* values, int n, double factor)
{
    // The factor is cast to float once, the values are scaled in place and the same pointer is
    // returned.
    float const f = static_cast<float>(factor);
    for (int i = 0; i < n; ++i)
        values[i] *= f;
    return values;
}

void setToZero(DataFrame* frame)
{
    // A frame already marked silent is returned at once, so a second call changes nothing.
    if (frame->mSilent)
        return;
    std::fill(frame->mBD.begin(), frame->mBD.end(), 0.0f);
    if (hasEnvelope(frame)) {
        auto* ana = static_cast<DataFrameAna*>(frame);
        // A silent spectrum counts as prepared: the peak stage would refuse one marked unprepared.
        ana->mOriCplxRefPos = -1;
        for (auto* spectrum : {&ana->mCplx, &ana->mCplxAux1, &ana->mCplxAux2})
            for (int k = 0; k < spectrum->size(); ++k)
                (*spectrum)[k] = DataFrame::Cplx(0.0f, 0.0f);
        auto& env = ana->mEnv.values;
        // Log envelopes get 0 and linear ones get 1, which is the same flat envelope, since log(1)
        // = 0.
        std::fill(env.begin(), env.end(), ana->mEnv.mIsLog ? 0.0f : 1.0f);
        std::fill(ana->mEnvPha.values.begin(), ana->mEnvPha.values.end(), 0.0f);
    }
    frame->mSilent = true;
}

template <class T>
T* scaleAmpEnv(QVX_handleS* h, T* values, int n, bool isLog, double a, double b)
{
    // The same text is used for a null handle and for a handle without an equal-loudness
    // weighting.
    char const* const notConfigured = "qvx_handle supplied is not configured for envelope scaling, you need to add "
                                      "envelope parameters when calling  initMultiAnalyses";
    if (!h)
        refuse("scaleAmpEnv", notConfigured);
    QVXConfigInfo& info = *QVXConfigInfo::of(h);
    int const fftSize = info.run->fftSize[0];
    // The envelope must have fftSize/2 + 1 values: fftSize 1024 requires n = 513, and the message
    // reports the expected count.
    if (fftSize != 2 * n - 2) {
        std::string text;
        CreateMessageString(text, "qvx_handle internal size of spectral data %d does not fit size of envelope to be scaled %d\n",
                            fftSize / 2 + 1, n);
        refuse("scaleAmpEnv::", text.c_str());
    }
    qvx_internal::EnvScalingBase* base = getEnvScalingBase(h);
    if (!base)
        refuse("scaleAmpEnv", notConfigured);
    // Linear input is turned into logarithms in place, floored at kMinLinEnv, so the caller's
    // array is changed even before scaling.
    if (!isLog)
        for (int i = 0; i < n; ++i)
            values[i] = std::log(std::max(values[i], static_cast<T>(kMinLinEnv)));
    grelm::Container::VectorRange<T> env(values, n);
    qvx_internal::FBpf_DynScale dynamic;
    // A default-constructed dynamic scale, unit factors and both flags off are passed; only a and
    // b come from the caller, as float.
    scaleAmpEnvelope(base, env, static_cast<float>(a), static_cast<float>(b), 1.0f, 1.0f, false, false, &dynamic);
    return values;
}

// The templates are defined only in this file, so other files can use only these instantiations:
// float for the getters, scalePhaEnv and scaleAmpEnv, and float or double gains for filterFrame.
template grelm::Container::VectorSlice<float> const& getAmp<float>(DataFrame const*);
template grelm::Container::VectorSlice<float> const& getPha<float>(DataFrame const*);
template grelm::Container::GrelmVectorDC<float> const& getFre<float>(DataFrame const*);
template EnvComponent<float, false> const& getEnvAmp<float>(DataFrame const*);
template EnvComponent<float, true> const& getEnvPha<float>(DataFrame const*);
template void filterFrame<float>(DataFrame*, float*, int);
template void filterFrame<double>(DataFrame*, double*, int);
template float* scalePhaEnv<float>(float*, int, double);
template float* scaleAmpEnv<float>(QVX_handleS*, float*, int, bool, double, double);

} // namespace qvx_2_99_94
