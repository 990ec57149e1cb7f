#pragma once

#include "fft/libfft.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/aligned_allocator.h"

// An analysis or synthesis window: a shape chosen by name, sampled at a size, with the
// two companions the raw FFT transforms beside it (the derivative and the time-weighted
// window), its centre and its amplitude and energy normalisation factors. Built once per
// run and size on one thread, then only read.
class SWindow {
public:
    using Vector = grelm::Container::GrelmVectorDC<float, grelm::grelm_tag, grelm::options_vec_on>;

    // A Hann window not sampled yet; the vectors use the given allocator.
    explicit SWindow(grelm::allocator::aligned_allocator<float> const& allocator);
    SWindow(SWindow const& other);
    SWindow& operator=(SWindow const& other);
    ~SWindow() = default;

    // Sets the type from an accepted name; a null or unknown name is fatal.
    void init(char const* name);
    // Samples the current type at `size` with the generator's parameter (Kaiser's beta)
    // and derives the centre and the factors; throws InternalError when the window or its
    // square sums to zero (an empty window among them).
    void init(int size, float parameter);
    void init(char const* name, int size, float parameter);

    // The type of an accepted name, or -1.
    static int getWindowType(char const* name);
    // The canonical name of a type, or null.
    static char const* getWindowName(lf_WindowType type);

    // 2 / Σw and 4 / Σw²; throw InternalError before the window is sampled.
    float normfact() const;
    float normfactEnergy() const;

    // Frame operations over the window's size; the caller's arrays are not checked.
    void apply(float* x) const;
    void sqr(float* out) const;
    void applyAndSquare(float* x, float* out) const;

    // The window's SDIF type code, writing its parameter (−1 where the type has none).
    int getSDIFWindowTypeID(float& parameter) const;

    double centre() const { return mCentre; }
    char const* name() const { return mName; }
    lf_WindowType type() const { return mType; }
    float parameter() const { return mParameter; }
    Vector const& window() const { return mWindow; }
    Vector const& derivative() const { return mDerivative; }
    Vector const& timeWeighted() const { return mTimeWeighted; }

private:
    double mCentre = 0.0;
    char const* mName;
    Vector mWindow;
    Vector mDerivative;
    Vector mTimeWeighted;
    float mAmplitudeFactor = -1.0f;
    float mEnergyFactor = -1.0f;
    lf_WindowType mType = lf_Hanning;
    float mParameter = 0.0f;
};

// The window module's revision text.
char const* window_version();
