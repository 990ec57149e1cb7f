#pragma once

// The extended part of a frame's header: what the analysis found in the
// frame (side information, F0, voiced/unvoiced limit, glottal values) and
// per-bin payloads of the envelope and resampling stages.

#include "grelm/GrelmVectorDC.h"
#include "grelm/MultiArray.h"
#include "grelm/aligned_allocator.h"
#include "grelm/cplx.h"

class FrameHeaderExt {
public:
    using Allocator = grelm::allocator::aligned_allocator<float>;
    using Cplx = grelm::grelm_cplx_class::cplx<float>;

    explicit FrameHeaderExt(Allocator const& alloc = Allocator());
    FrameHeaderExt(FrameHeaderExt const& other);
    FrameHeaderExt& operator=(FrameHeaderExt const& other);

    // Exchanges the vectors' stores with other's and copies its scalars.
    void swapDataFrom(FrameHeaderExt& other);
    // The envelope-warp point lists the data arrays carry (the envelope's and
    // the filter's) hold this many points, two values each, without growing:
    // every frame copies them.
    static constexpr int kWarpArrays = 2;
    static constexpr int kWarpPoints = 256;
    // Room for n elements in the per-bin payloads; sizes unchanged.
    void reserve(int n);
    // The values of other's extended header without its vectors.
    void copyScalars(FrameHeaderExt const& other);

    grelm::Container::GrelmVectorDC<int> mInfoInts;
    int mInfoKind = 0;
    grelm::Container::GrelmVectorDC<float> mInfoValues;
    int mInfoCount = 0;
    grelm::Container::GrelmVectorDC<Cplx> mInfoCplx;
    grelm::Container::GrelmVectorDC<float> mEnvA;
    grelm::Container::GrelmVectorDC<float> mEnvB;
    double mF0 = -1.0;
    double mVuf = -4.0;
    double mRd = 0;
    double mExtD4 = 0;
    double mGci = -1.0;
    double mExtD6 = -1.0;
    float mAmpScale = 1.0f;
    int mWindowSize = 0;
    grelm::Container::GrelmVectorDC<double> mExtVec;
    int mExtI = -1;
    bool mNoUnwrap = false;
    bool mExtFlag = false;
    grelm::Container::MultiArray mExtData;
};
