#pragma once

// The inputs whose frames the caller hands over whole, one per channel and
// step, through the track's table of input frame slots: spectra
// (ICanalFftFrame) or analysis frames of an earlier run (ICanalDataFrame).
// A step without a frame asks the part runner to come back later.

#include <cstdint>

#include "framework/Module_Canal_Base.h"

struct ParametresCanal;

class ICanalSpecData : public Module_Canal_Base {
public:
    static constexpr std::int64_t kOpenEnd = std::int64_t{1} << 62;

    ICanalSpecData(Globals* globals, int channel, int track, ParametresCanal* pc, int type, int code);

    int run(bool newInput) override;
    DataFrame* connect(DataFrame* input) override;
    void reset() override;
    bool is_forward() override { return true; }
    // Takes this channel's frame out of the slot table into the output.
    virtual void copyFrame() = 0;

    double mRangeStart = 0;
    std::int64_t mRangeStartSamples = 0;
    double mRangeEnd = static_cast<double>(kOpenEnd);
    std::int64_t mRangeEndSamples = kOpenEnd;

protected:
    // The data size of the track's spectra: FFT size + 2.
    int frameSize() const;
};

Module_Canal_Base* new_canal_specdata(Globals* globals, int channel, int track, ParametresCanal* pc);
Module_Canal_Base* new_canal_analysisdata(Globals* globals, int channel, int track, ParametresCanal* pc);
char const* version_icadata_base();
