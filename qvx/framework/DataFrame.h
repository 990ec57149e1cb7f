#pragma once

// One connection between two modules: the writer owns the frame and refills
// it at every step, the readers listed in it read it in the same step. The
// data vector holds samples or one spectrum; amplitudes, phases and the
// complex pairs are views over it, so a representation is never copied to
// be read another way. Frames are sized once per connection and resized
// only within their limit, so a running patch does not allocate.

#include <new>
#include <vector>

#include "framework/FrameHeader.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/Indices.h"
#include "grelm/VectorRange.h"
#include "grelm/VectorSlice.h"
#include "grelm/cplx.h"

class Module;

class DataFrame : public FrameHeader {
public:
    using Allocator = FrameHeaderBase::Allocator;
    using Cplx = grelm::grelm_cplx_class::cplx<float>;
    using ReaderList = std::vector<Module*, grelm::allocator::aligned_allocator<Module*>>;

    DataFrame(bool hasExt, Allocator const& alloc);
    DataFrame(int size, int code, bool hasExt, Allocator const& alloc);
    DataFrame(DataFrame const& other);
    DataFrame& operator=(DataFrame const&) = delete;

    virtual DataFrame* clone() const;
    virtual ~DataFrame();
    // Deep copy of header, data and side vectors (the limit included). The
    // writer and the readers stay: they say which connection this frame is,
    // and a frame that took another's would have a thread junction rebind
    // that other writer's output. Copies made by construction take them.
    virtual DataFrame& assignTo(DataFrame const& src);

    // Resizes the data to n values; beyond the connection limit only with raiseLimit.
    void resize(int n, bool raiseLimit);
    void clearData();
    // Hands the per-bin side vectors over to other and takes its own.
    void swapMeta(DataFrame* other);

    int mFrameKind = 0;
    int mConnLimit = 0;
    int mCode = 0;
    int mWriterType = 0xB00;
    Module* mWriter = nullptr;
    ReaderList mReaders;
    bool mSilent = false;
    bool mHasZeroBins = false;
    grelm::Container::GrelmVectorDC<float> mBD;
    grelm::Container::VectorRange<Cplx> mCplxView{nullptr, 0};
    grelm::Container::VectorSlice<float> mAmp{nullptr, 0, 1};
    grelm::Container::VectorSlice<float> mPha{nullptr, 0, 1};
    grelm::Container::GrelmVectorDC<float> mFreq;
    grelm::Container::GrelmVectorDC<signed char> mSyncOffset;
    grelm::Container::GrelmVectorDC<signed char> mChanSync;
    grelm::Container::GrelmVectorDC<grelm::grelm_indices::BoolEl> mBinMask;
    grelm::Container::GrelmVectorDC<signed char> mBinClass;
    bool mFreqValid = false;

protected:
    // The writer and readers of src, for frames made as its copies.
    void copyConnection(DataFrame const& src);
    // Points the amplitude, phase and complex views at the current data.
    void rebuildViews();
};

// Views are assigned element-wise; these re-aim one instead.
template <class View, class... Args>
void rebindView(View& view, Args... args)
{
    view.~View();
    new (&view) View(args...);
}
