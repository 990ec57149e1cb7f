#pragma once

#include <memory>

#include "fft/AlignedBuffer.h"
#include "fft/BluesteinFft.h"
#include "fft/BluesteinRealFft.h"
#include "fft/PairedRealFft.h"
#include "fft/PooledPlan.h"
#include "fft/PowerOfTwoFft.h"

namespace libfft_implementation {

template <class T, class Base>
class NetLibInfo;

// Work space of a mixed-radix plan: the real and complex tables of its size and the
// complex ones of half its size for the transform of its pairs (the kernels use part of
// each twiddle table as scratch, which is why every user needs its own), the
// vector set-up's two split buffers when the plan has one, and the work arrays of the
// chirp-z transforms, each made only where the plan runs that way.
template <class T, class Base>
struct NetLibWorkSpace {
    NetLibWorkSpace() = default;
    ~NetLibWorkSpace()
    {
        delete[] mRealTable;
        delete[] mRealFactors;
        delete[] mComplexTable;
        delete[] mComplexFactors;
        delete[] mPairsTable;
        delete[] mPairsFactors;
    }
    NetLibWorkSpace(const NetLibWorkSpace&) = delete;
    NetLibWorkSpace& operator=(const NetLibWorkSpace&) = delete;

    NetLibInfo<T, Base>* mOwner = nullptr;
    bool mInUse = false;
    T* mRealTable = nullptr;
    int* mRealFactors = nullptr;
    T* mComplexTable = nullptr;
    int* mComplexFactors = nullptr;
    T* mPairsTable = nullptr;
    int* mPairsFactors = nullptr;
    AlignedBuffer<T> mBufferA;
    AlignedBuffer<T> mBufferB;
    AlignedBuffer<T> mChirpWork;
    AlignedBuffer<T> mChirpRealWork;
    NetLibWorkSpace* mNext = nullptr;
};

// Plan of the mixed-radix back end for every size that is not a power of two; its work
// spaces are made on first use. Sizes the vector set-up takes (multiples of four with no
// prime factor above 13, and the complex transforms of twice an odd number where a vector
// set takes them) run on it, sizes with a large prime factor on chirp-z transforms, and
// the real transforms of the other even sizes through the complex one of their pairs.
template <class T, class Base>
class NetLibInfo : public PooledPlan<Base, NetLibInfo<T, Base>, NetLibWorkSpace<T, Base>> {
public:
    using Info = NetLibWorkSpace<T, Base>;

    explicit NetLibInfo(int n);

    bool realdft(T* signal, T* spectrum, int direction, Info* ws) const;
    bool complexdft(T* signal, T* spectrum, int direction, Info* ws) const;

    std::unique_ptr<Info> makeWorkSpace() const;

private:
    std::unique_ptr<PowerOfTwoFft<T>> mVector;
    // Whether the real transforms run on mVector too: where its half-size transform has
    // no vector set (floats whose n/2 is not a multiple of four), the mixed-radix real
    // passes are faster.
    bool mVectorReal = false;
    bool mVectorComplex = false;
    std::shared_ptr<const BluesteinFft<T>> mChirp;
    std::unique_ptr<BluesteinRealFft<T>> mChirpReal;
    std::unique_ptr<PairedRealFft<T>> mPairs;
};

extern template class NetLibInfo<float, GlobalBase>;
extern template class NetLibInfo<double, GlobalBase>;
extern template class NetLibInfo<float, LocalBase>;
extern template class NetLibInfo<double, LocalBase>;

} // namespace libfft_implementation
