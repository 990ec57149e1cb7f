#pragma once

// The tagged result records that a run computing analysis data queues for
// the caller, one kind per result: spectra, F0 and formant entries,
// transients with their frequency bands, voiced/unvoiced values and whole
// frames. They are kept in one place since the caller reads them all from
// one queue, telling them apart by tag.

#include <vector>

#include "framework/DataFrameAna.h"
#include "framework/FftFrame.h"
#include "framework/IODataTag.h"
#include "grelm/GrelmMatrixDC.h"

namespace qvx_2_99_94 {

struct ComplexData {
    float re = 0;
    float im = 0;
};

} // namespace qvx_2_99_94

struct ComplexSpecInfoTagged : IODataTag {
    static constexpr int kTag = 0;
    ComplexSpecInfoTagged() : IODataTag(kTag) {}

    int mChannel = 0;
    double mTime = 0;
    std::vector<qvx_2_99_94::ComplexData> mSpec;
};

struct AmPhFrSpecInfoTagged : IODataTag {
    static constexpr int kTag = 1;
    AmPhFrSpecInfoTagged() : IODataTag(kTag) {}

    int mChannel = 0;
    double mTime = 0;
    // 1 when the frame carried phase-synchronisation offsets.
    int mPhaseSync = 0;
    std::vector<float> mAmpVec;
    std::vector<float> mFreqVec;
    std::vector<float> mPhaseVec;
};

struct F0InfoTagged : IODataTag {
    static constexpr int kTag = 2;
    F0InfoTagged() : IODataTag(kTag) {}

    int mChannel = 0;
    double mTime = 0;
    float mValues[4] = {};
};

struct FormantInfoTagged : IODataTag {
    static constexpr int kTag = 3;
    FormantInfoTagged() : IODataTag(kTag) {}

    int mChannel = 0;
    double mTime = 0;
    float mValues[3] = {};
};

struct TransientInfoTagged : IODataTag {
    static constexpr int kTag = 6;
    TransientInfoTagged() : IODataTag(kTag) {}

    int mChannel = 0;
    double mTime = 0;
    double mStart = 0;
    double mEnd = 0;
    float mValue3 = 0;
    float mValue4 = 0;
    // One row per band: lower and upper edge in Hz.
    grelm::Container::GrelmMatrixDC<float> mBands;
};

struct VufInfoTagged : IODataTag {
    static constexpr int kTag = 7;
    VufInfoTagged() : IODataTag(kTag) {}

    int mChannel = 0;
    double mTime = 0;
    float mVuf = 0;
};

struct DataFrameTagged : IODataTag {
    static constexpr int kTag = 8;
    explicit DataFrameTagged(int size) : IODataTag(kTag), mFrame(size, 0, DataFrame::Allocator()) {}

    DataFrameAna mFrame;
};

struct FftFrameTagged : IODataTag {
    static constexpr int kTag = 9;
    explicit FftFrameTagged(int size) : IODataTag(kTag), mFrame(size, DataFrame::Allocator()) {}

    FftFrame mFrame;
};
