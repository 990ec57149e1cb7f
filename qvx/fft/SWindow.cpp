/*
 * Turns window names into lf_WindowType values and back, samples the chosen shape with
 * libfft::window together with its derivative and time-weighted companions, and derives the centre
 * and the amplitude and energy factors from the samples. init(name) sets only the type and
 * canonical name; the vectors keep the old shape until init(size, parameter) resamples. The
 * factors start at −1, so normfact and normfactEnergy throw until a sampling has succeeded.
 */
#include "fft/SWindow.h"

#include <cmath>
#include <cstring>

#include "fft/FloatBlocks.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXError.h"

namespace {

// Both tables below point at these same arrays, which lets getWindowType match a name returned by
// name() or getWindowName by address alone.
char const kRectangular[] = "rectangular";
char const kTriangular[] = "triangular";
char const kHanning[] = "hanning";
char const kHamming[] = "hamming";
char const kKaiser[] = "kaiser";
char const kBlackman[] = "blackman";
char const kExactBlackman[] = "exactblackman";

struct NamedType {
    char const* name;
    lf_WindowType type;
};

// Accepted names in the order they are compared.
NamedType const kAcceptedNames[] = {
    {kHanning, lf_Hanning},       {kHamming, lf_Hamming},         {kBlackman, lf_Blackman},
    {"rectangle", lf_Rectangular}, {"rect", lf_Rectangular},        {kRectangular, lf_Rectangular},
    {"triangle", lf_Triangular},   {kTriangular, lf_Triangular},    {kExactBlackman, lf_ExactBlackman},
    {kKaiser, lf_Kaiser},
};

// Canonical names by type; types without one are null.
char const* const kCanonicalNames[] = {kRectangular, kTriangular, kHanning, kHamming,      nullptr,
                                       kKaiser,      kBlackman,   kExactBlackman};

struct SdifCode {
    lf_WindowType type;
    int code;
};

SdifCode const kSdifCodes[] = {
    {lf_Rectangular, 0}, {lf_Triangular, 100}, {lf_Hanning, 200},     {lf_Hamming, 300},
    {lf_Blackman, 400},  {lf_ExactBlackman, 401}, {lf_Kaiser, 600},
};

// A sum that is zero or not a number cannot normalise anything.
bool unusable(float sum)
{
    // NaN needs its own test because it compares unequal to zero.
    return sum == 0.0f || std::isnan(sum);
}

} // namespace

SWindow::SWindow(grelm::allocator::aligned_allocator<float> const& allocator)
    : mName(kHanning), mWindow(allocator), mDerivative(allocator), mTimeWeighted(allocator)
{
}

SWindow::SWindow(SWindow const& other) = default;

SWindow& SWindow::operator=(SWindow const& other)
{
    mCentre = other.mCentre;
    mName = other.mName;
    mWindow = other.mWindow;
    mDerivative = other.mDerivative;
    mTimeWeighted = other.mTimeWeighted;
    mAmplitudeFactor = other.mAmplitudeFactor;
    mEnergyFactor = other.mEnergyFactor;
    mType = other.mType;
    mParameter = other.mParameter;
    return *this;
}

// Stores the type's canonical name pointer, not the caller's string, so an alias is kept under its
// canonical name and the caller's buffer need not outlive the window.
void SWindow::init(char const* name)
{
    mParameter = 0.0f;
    if (!name)
        MessageDie(LookupMessage("window:string_zero"));
    const int type = getWindowType(name);
    if (type < 0)
        MessageDie(LookupMessage("window:unknown"), name);
    mType = static_cast<lf_WindowType>(type);
    mName = getWindowName(mType);
}

void SWindow::init(int size, float parameter)
{
    mParameter = parameter;
    // A negative size is treated as 0, which then fails the sum check below.
    const int n = size > 0 ? size : 0;
    // Resizing only on a size change keeps the existing storage when the same size is sampled
    // again.
    for (Vector* v : {&mWindow, &mDerivative, &mTimeWeighted})
        if (v->size() != n)
            v->resize(n, 0.0f);
    libfft::window(mType, n, mWindow.data(), parameter, mTimeWeighted.data(), mDerivative.data(), nullptr, nullptr);
    mCentre = (n - 1) * 0.5;

    float sum = 0.0f;
    for (float w : mWindow)
        sum += w;
    if (unusable(sum))
        throw qvx_2_99_94::InternalError("SWindow::init::", "sum of window is zero\n", -1);
    // For four samples all equal to 1, Σw = 4 gives 0.25, and Σw² = 4 gives an energy factor of
    // 0.25.
    mAmplitudeFactor = 1.0f / sum;

    float squares = 0.0f;
    for (float w : mWindow)
        squares += w * w;
    if (unusable(squares))
        throw qvx_2_99_94::InternalError("SWindow::init::", "sum of squared window is zero\n", -1);
    mEnergyFactor = 1.0f / squares;
}

void SWindow::init(char const* name, int size, float parameter)
{
    init(name);
    init(size, parameter);
}

// The first pass compares addresses, the second the text; the names are distinct, so their order
// affects only how soon a match is found.
int SWindow::getWindowType(char const* name)
{
    if (!name)
        return -1;
    for (NamedType const& accepted : kAcceptedNames)
        if (accepted.name == name)
            return accepted.type;
    for (NamedType const& accepted : kAcceptedNames)
        if (std::strcmp(accepted.name, name) == 0)
            return accepted.type;
    return -1;
}

// Indexes kCanonicalNames by the enum's integer value; out-of-range values give null.
char const* SWindow::getWindowName(lf_WindowType type)
{
    const int index = static_cast<int>(type);
    if (index < 0 || index >= static_cast<int>(std::size(kCanonicalNames)))
        return nullptr;
    return kCanonicalNames[index];
}

float SWindow::normfact() const
{
    // mEnergyFactor is assigned last in init(size, parameter), so a positive value means both
    // factors were set by a successful sampling.
    if (!(mEnergyFactor > 0.0f))
        throw qvx_2_99_94::InternalError("SWindow::normfact::", "window normalization factor is not initialized\n",
                                         -1);
    // With the four-sample all-ones window above this gives 2 · 0.25 = 0.5, and normfactEnergy
    // gives 4 · 0.25 = 1.
    return 2.0f * mAmplitudeFactor;
}

float SWindow::normfactEnergy() const
{
    if (!(mEnergyFactor > 0.0f))
        throw qvx_2_99_94::InternalError("SWindow::normfactEnergy::",
                                         "window normalization factor is not initialized\n", -1);
    return 4.0f * mEnergyFactor;
}

void SWindow::apply(float* x) const { libfft::multiplyInPlace(x, mWindow.data(), mWindow.size()); }

void SWindow::sqr(float* out) const
{
    const float* w = mWindow.data();
    for (int i = 0; i < mWindow.size(); ++i)
        out[i] = w[i] * w[i];
}

void SWindow::applyAndSquare(float* x, float* out) const
{
    const float* w = mWindow.data();
    for (int i = 0; i < mWindow.size(); ++i) {
        x[i] *= w[i];
        out[i] = w[i] * w[i];
    }
}

int SWindow::getSDIFWindowTypeID(float& parameter) const
{
    for (SdifCode const& sdif : kSdifCodes) {
        if (sdif.type != mType)
            continue;
        // Hanning reports 1, Kaiser its beta and every other listed type −1; Kaiser with parameter
        // 6 returns 600 and writes 6.
        parameter = mType == lf_Hanning ? 1.0f : (mType == lf_Kaiser ? mParameter : -1.0f);
        return sdif.code;
    }
    parameter = -1.0f;
    return -1;
}

char const* window_version()
{
    return "qvx_window.cpp revision 1.1 2026-12-13";
}
