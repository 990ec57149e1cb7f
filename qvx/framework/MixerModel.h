#pragma once

// How a mixer combines its two inputs, and where its coefficients come
// from: constants, a coefficient file of time-stamped lines interpolated at
// the first input's frame time, or (cross mixer) real-time parameter slots.

#include <cstdio>

class DataFrame;
class Module_Mixer;

class MixerModel {
public:
    // The time of a break point before any other.
    static constexpr double kLongAgo = 4.611686018427388e18;

    MixerModel() = default;
    MixerModel(MixerModel const&) = delete;
    MixerModel& operator=(MixerModel const&) = delete;
    virtual ~MixerModel();

    // Reads the next coefficient line into the next break point; -1 at the end of the file.
    virtual int fct_read(Module_Mixer*) { return 1; }
    virtual void fct_print(Module_Mixer*) {}
    // The next break point becomes the previous one.
    virtual int fct_copy(Module_Mixer*) { return 1; }
    // Coefficients interpolated between the break points at the mixer's time.
    virtual int fct_interpol(Module_Mixer*) { return 1; }
    virtual int fct_ad(Module_Mixer*, DataFrame*, DataFrame*, DataFrame*) { return 0; }

    // The coefficients for the mixer's current time.
    void get_mixer_coef(Module_Mixer* mixer);

    // Opens the coefficient file and takes its first line (a time and count
    // values) as the coefficients from long ago on; values the line lacks
    // keep the mixer's coefficients.
    void openCoefficients(Module_Mixer* mixer, char const* file, int count);

    std::FILE* mCoefFile = nullptr;
    char const* mCoefFileName = nullptr;
    bool mAtEnd = false;
    double mPrevValues[5] = {};
    double mPrevTime = 0;
    double mNextValues[5] = {};
    double mNextTime = 0;

protected:
    // The next line's time and count values; false at the end of the file.
    bool readLine(int count);
    void copyNext(int count);
    void interpolate(Module_Mixer* mixer, int count);
};
