/*
 * Loads the ISO 226 table into one vector per column at construction. setWeights turns those
 * vectors into a contour at one level and samples it at each bin frequency k times binWidth by
 * interpolation. It then derives amplitude and power weights relative to the most sensitive bin.
 * setWeights fills aF, contour, level and the three per-bin vectors, so it must run before any of
 * them are read.
 */
#include "grelm/EqualLoudness.h"

#include <algorithm>
#include <cmath>

#include "grelm/Interpolation.h"
#include "grelm/error.h"

namespace {

// ISO 226:2003 Table 1 (frequency Hz, alpha_f, L_U dB, T_f dB), then the closing point.
struct IsoRow {
    float f, alpha, lu, tf;
};

constexpr IsoRow kIsoTable[] = {
    {20.0f, 0.532f, -31.6f, 78.5f},    {25.0f, 0.506f, -27.2f, 68.7f},    {31.5f, 0.480f, -23.0f, 59.5f},
    {40.0f, 0.455f, -19.1f, 51.1f},    {50.0f, 0.432f, -15.9f, 44.0f},    {63.0f, 0.409f, -13.0f, 37.5f},
    {80.0f, 0.387f, -10.3f, 31.5f},    {100.0f, 0.367f, -8.1f, 26.5f},    {125.0f, 0.349f, -6.2f, 22.1f},
    {160.0f, 0.330f, -4.5f, 17.9f},    {200.0f, 0.315f, -3.1f, 14.4f},    {250.0f, 0.301f, -2.0f, 11.4f},
    {315.0f, 0.288f, -1.1f, 8.6f},     {400.0f, 0.276f, -0.4f, 6.2f},     {500.0f, 0.267f, 0.0f, 4.4f},
    {630.0f, 0.259f, 0.3f, 3.0f},      {800.0f, 0.253f, 0.5f, 2.2f},      {1000.0f, 0.250f, 0.0f, 2.4f},
    {1250.0f, 0.246f, -2.7f, 3.5f},    {1600.0f, 0.244f, -4.1f, 1.7f},    {2000.0f, 0.243f, -1.0f, -1.3f},
    {2500.0f, 0.243f, 1.7f, -4.2f},    {3150.0f, 0.243f, 2.5f, -6.0f},    {4000.0f, 0.242f, 1.2f, -5.4f},
    {5000.0f, 0.242f, -2.1f, -1.5f},   {6300.0f, 0.245f, -7.1f, 6.0f},    {8000.0f, 0.254f, -11.2f, 12.6f},
    {10000.0f, 0.271f, -10.7f, 13.9f}, {12500.0f, 0.301f, -3.1f, 12.3f},  {18000.0f, 0.532f, -31.6f, 78.5f},
};

// Adding or removing a row without changing kTablePoints stops the build, instead of letting the
// loops read past the table.
static_assert(sizeof kIsoTable / sizeof kIsoTable[0] == EqualLoudness<float>::kTablePoints);

} // namespace

template <class T>
EqualLoudness<T>::EqualLoudness() : frequencies(kTablePoints), alphaF(kTablePoints), lU(kTablePoints), tF(kTablePoints)
{
    if (frequencies.size() != kTablePoints)
        frequencies.resize(kTablePoints);
    for (int i = 0; i < kTablePoints; ++i) {
        frequencies[i] = static_cast<T>(kIsoTable[i].f);
        alphaF[i] = static_cast<T>(kIsoTable[i].alpha);
        lU[i] = static_cast<T>(kIsoTable[i].lu);
        tF[i] = static_cast<T>(kIsoTable[i].tf);
    }
}

template <class T>
void EqualLoudness<T>::setWeights(int n, float binWidth, float phon, bool normalise)
{
    // Example: phon 100 becomes 90, and -5 becomes 0.
    level = static_cast<T>(std::min(std::max(phon, 0.0f), 90.0f));
    aF.resize(kTablePoints);
    contour.resize(kTablePoints);
    // This is the level term of ISO 226. The loop adds each frequency's threshold term to it, then
    // turns A_f back into a sound pressure level with the 94 dB offset.
    float const loudness = 0.00447f * (std::pow(10.0f, 0.025f * static_cast<float>(level)) - 1.15f);
    for (int i = 0; i < kTablePoints; ++i) {
        float const threshold = 0.4f * std::pow(10.0f, (tF[i] + lU[i]) / 10.0f - 9.0f);
        aF[i] = static_cast<T>(std::pow(threshold, static_cast<float>(alphaF[i])) + loudness);
        contour[i] = static_cast<T>(10.0f / alphaF[i] * std::log10(static_cast<float>(aF[i])) - lU[i] + 94.0f);
    }
    if (n <= 0)
        grelm::GrelmError("min/max_elem called for empty expression \n");
    binContour.resize(n);
    binWeights.resize(n);
    mPowWeights.resize(n);
    T lowest = T(0);
    for (int k = 0; k < n; ++k) {
        binContour[k] = static_cast<T>(grelm::base_algo::interp1m(frequencies, contour, k * binWidth));
        // lowest ends as the contour's minimum over all bins, the most sensitive bin, whose weight
        // below comes out as exactly 1.
        lowest = k == 0 ? binContour[k] : std::min(lowest, binContour[k]);
    }
    double powSum = 0.0, ampSum = 0.0;
    for (int k = 0; k < n; ++k) {
        // Example: a bin whose contour lies 6 dB above lowest gets an amplitude weight of about
        // 0.501 and a power weight of about 0.251.
        binWeights[k] = static_cast<T>(std::pow(10.0f, (lowest - binContour[k]) / 20.0f));
        mPowWeights[k] = binWeights[k] * binWeights[k];
        powSum += mPowWeights[k];
        ampSum += binWeights[k];
    }
    // The sums are gathered in double. Without normalise, the weights keep their scale of 1 at the
    // contour minimum.
    if (!normalise)
        return;
    // Each set is divided by its own sum: amplitude weights 1 and 0.5 become 2/3 and 1/3, and
    // their powers 1 and 0.25 become 0.8 and 0.2.
    for (int k = 0; k < n; ++k) {
        mPowWeights[k] = static_cast<T>(mPowWeights[k] / powSum);
        binWeights[k] = static_cast<T>(binWeights[k] / ampSum);
    }
}

// Only float is built here; the header's extern declaration stops other units from instantiating
// it themselves.
template class EqualLoudness<float>;
