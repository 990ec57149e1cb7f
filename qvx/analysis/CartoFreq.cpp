/*
 * Fills the polar and frequency forms of a packed real spectrum, in which x[0] is DC, x[1] is
 * Nyquist, and x[2k], x[2k + 1] hold bin k. The outputs keep this pair layout: ap[2k] is the
 * amplitude and ap[2k + 1] the phase, with DC at 0 and 1 and Nyquist at n and n + 1. The
 * window-centre phase is a running sum of windowCentreStep per bin. Nyquist is saved before the DC
 * pair is written, so an in-place call does not lose x[1].
 */
#include "analysis/CartoFreq.h"

#include <cmath>

#include "grelm/LangMessages.h"

using qvx_internal::wrapRint;

namespace {

constexpr float kPiF = 3.1415927f;
constexpr double kTwoPi = 6.283185307179586;

} // namespace

using qvx_internal::nyquistFrequency;
using qvx_internal::realPair;

void qvx_internal::realPair(float v, float* out)
{
    out[0] = v >= 0.0f ? v : -v;
    out[1] = v >= 0.0f ? 0.0f : kPiF;
}

float qvx_internal::nyquistFrequency(double sampleRate, float phase, float reference)
{
    float const d = wrapRint(phase - reference);
    // At 44100 Hz a phase matching the reference gives 22050; one that differs, as a sign flip by
    // pi does, gives 22049.9.
    return static_cast<float>(std::fabs(d) < 0.1f ? sampleRate * 0.5 : sampleRate * 0.5 - 0.1);
}

// A window of 1024 over n = 1024 gives 1023 pi / 1024, about 3.138 rad per bin.
float qvx_internal::windowCentreStep(int windowLength, int n)
{
    return static_cast<float>((windowLength - 1) * kTwoPi / (2.0 * n));
}

bool cartofreqR(int windowLength, int n, double sampleRate, float const* x, float* ap, float* freq,
                float const* fr)
{
    float const binWidth = static_cast<float>(sampleRate / n);
    float const radToHz = static_cast<float>(sampleRate / kTwoPi);
    float const delta = qvx_internal::windowCentreStep(windowLength, n);
    int const half = n / 2;
    float const nyquist = x[1];
    bool zero = false;
    realPair(x[0], ap);
    freq[0] = 0.0f;
    float c = 0.0f;
    for (int k = 1; k < half; ++k) {
        float const re = x[2 * k], im = x[2 * k + 1];
        float const p = re * re + im * im;
        float const a = qvx_internal::binMagnitude(re, im);
        c = wrapRint(c + delta);
        float const fb = static_cast<float>(k) * binWidth;
        ap[2 * k] = a;
        if (a > 0.0f) {
            ap[2 * k + 1] = wrapRint(std::atan2(im, re) + c);
            // The bin centre k sr / n (bin 10 at 48000 Hz over 1024 is 468.75 Hz), corrected by
            // the cross term over the power in Hz; a positive amplitude means a positive power.
            freq[k] = fb - fr[k] / p * radToHz;
        } else {
            // A silent bin keeps the centre phase and its bin's own frequency.
            ap[2 * k + 1] = c;
            freq[k] = fb;
            zero = true;
        }
    }
    // Element n + 1 is read after bin n/2 is written: in place it is that phase.
    realPair(nyquist, ap + n);
    freq[half] = nyquistFrequency(sampleRate, ap[n + 1], x[n + 1]);
    return zero;
}

bool cartofreqVS(int windowLength, int n, double sampleRate, float const* x, double hop, float* ap, float* freq,
                 float* prev, grelm::false_tag)
{
    if (hop == 0.0 || std::isnan(hop))
        MessageDie("\n*** ERROR: %s\n", LookupMessage("analyse-fft:inputstep0"));
    // c1 turns a phase advance over the hop into Hz and c2 turns it back; w is bin 1's expected
    // advance, pi/2 for a hop of 256 with n = 1024.
    float const c1 = static_cast<float>(sampleRate / (kTwoPi * hop));
    float const c2 = static_cast<float>(kTwoPi * hop / sampleRate);
    float const w = static_cast<float>(kTwoPi * hop / n);
    float const delta = qvx_internal::windowCentreStep(windowLength, n);
    int const half = n / 2;
    float const nyquist = x[1];
    bool zero = false;
    realPair(x[0], ap);
    freq[0] = 0.0f;
    float g = 0.0f;
    float e = 0.0f;
    for (int k = 1; k < half; ++k) {
        float const re = x[2 * k], im = x[2 * k + 1];
        float const a = qvx_internal::binMagnitude(re, im);
        g += delta;
        if (static_cast<double>(g) > kTwoPi)
            g = static_cast<float>(g - kTwoPi);
        e += w;
        float phi = g;
        if (a > 0.0f)
            phi = std::atan2(im, re) + g;
        else
            zero = true;
        // The advance is the expected e plus a wrapped deviation, so it is unwrapped from this
        // frame and the stored phase alone.
        float const f = (wrapRint(phi - prev[k] - e) + e) * c1;
        float const psi = wrapRint(f * c2 + prev[k]);
        ap[2 * k] = a;
        ap[2 * k + 1] = psi;
        freq[k] = f;
        prev[k] = psi;
    }
    realPair(nyquist, ap + n);
    // Compared with the previous frame's Nyquist phase, which is then replaced for the next frame.
    freq[half] = nyquistFrequency(sampleRate, ap[n + 1], prev[half]);
    prev[half] = ap[n + 1];
    return zero;
}

void carToPol(int n, float const* x, float* ap, grelm::false_tag)
{
    float const dc = x[0], nyquist = x[1];
    for (int k = 1; k < n / 2; ++k) {
        float const re = x[2 * k], im = x[2 * k + 1];
        float const a = qvx_internal::binMagnitude(re, im);
        ap[2 * k] = a;
        // A silent bin gets phase 0 here, not the centre phase that cartofreqR gives it.
        ap[2 * k + 1] = a == 0.0f ? 0.0f : static_cast<float>(std::atan2(double(im), double(re)));
    }
    // Only a value above 0 is positive here: an exact zero becomes (-0, pi).
    ap[0] = dc > 0.0f ? dc : -dc;
    ap[1] = dc > 0.0f ? 0.0f : kPiF;
    ap[n] = nyquist > 0.0f ? nyquist : -nyquist;
    ap[n + 1] = nyquist > 0.0f ? 0.0f : kPiF;
}

void carToPolDetrend(int windowLength, int n, float const* x, float* ap)
{
    float const delta = qvx_internal::windowCentreStep(windowLength, n);
    float const nyquist = x[1];
    realPair(x[0], ap);
    float c = 0.0f;
    for (int k = 1; k < n / 2; ++k) {
        float const re = x[2 * k], im = x[2 * k + 1];
        float const a = qvx_internal::binMagnitude(re, im);
        c = wrapRint(c + delta);
        ap[2 * k] = a;
        ap[2 * k + 1] = a > 0.0f ? wrapRint(std::atan2(im, re) + c) : 0.0f;
    }
    realPair(nyquist, ap + n);
}

void carToAmpP0(int n, float const* x, float* ap, grelm::false_tag)
{
    float const dc = x[0], nyquist = x[1];
    for (int k = 1; k < n / 2; ++k) {
        float const re = x[2 * k], im = x[2 * k + 1];
        ap[2 * k] = qvx_internal::binMagnitude(re, im);
        ap[2 * k + 1] = 0.0f;
    }
    ap[0] = std::fabs(dc);
    ap[1] = 0.0f;
    ap[n] = std::fabs(nyquist);
    ap[n + 1] = 0.0f;
}

void carToAmpNP(int count, float const* x, float* amp, grelm::false_tag)
{
    if (count < 1)
        return;
    float const dc = x[0];
    for (int k = 1; k < count; ++k) {
        float const re = x[2 * k], im = x[2 * k + 1];
        // amp[k] is written no later than x[2k] is read, so the output may share the input; the
        // overwritten Nyquist value is never read.
        amp[k] = qvx_internal::binMagnitude(re, im);
    }
    amp[0] = std::fabs(dc);
}
