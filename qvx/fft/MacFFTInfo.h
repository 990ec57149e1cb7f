#pragma once

#include <memory>

#include "fft/AlignedBuffer.h"
#include "fft/PooledPlan.h"
#include "fft/PowerOfTwoFft.h"

namespace libfft_implementation {

template <class T, class Base>
class MacFFTInfo;

// Work space of a power-of-two plan: the transform's two split-complex buffers.
template <class T, class Base>
struct MacWorkSpace {
    MacFFTInfo<T, Base>* mOwner = nullptr;
    bool mInUse = false;
    AlignedBuffer<T> mBufferA;
    AlignedBuffer<T> mBufferB;
    MacWorkSpace* mNext = nullptr;
};

// Plan of the power-of-two back end (it keeps the name of the platform vector library it
// stands in for): the set-up of one size, shared by all users, and their work spaces.
template <class T, class Base>
class MacFFTInfo : public PooledPlan<Base, MacFFTInfo<T, Base>, MacWorkSpace<T, Base>> {
public:
    using Info = MacWorkSpace<T, Base>;

    // A set-up for 2^floor(log2 n) points (n itself for powers of two) and one free work space.
    explicit MacFFTInfo(int n);

    bool realdft(T* signal, T* spectrum, int direction, Info* ws) const;
    bool complexdft(T* signal, T* spectrum, int direction, Info* ws) const;
    // PowerOfTwoFft::realInverseTurned with this work space.
    bool realInverseTurned(const T* spectrum, const T* turnCos, const T* turnSin, const T* windowEven,
                           const T* windowOdd, T* signal, Info* ws) const;

    std::unique_ptr<Info> makeWorkSpace() const;

    long mLog2;

private:
    std::unique_ptr<PowerOfTwoFft<T>> mSetup;
};

extern template class MacFFTInfo<float, GlobalBase>;
extern template class MacFFTInfo<double, GlobalBase>;
extern template class MacFFTInfo<float, LocalBase>;
extern template class MacFFTInfo<double, LocalBase>;

} // namespace libfft_implementation
