/*
 * Implements the power-of-two plan. The constructor rounds the size down to a power of two and
 * builds one PowerOfTwoFft set-up. Each work space carries the two aligned buffers that the set-up
 * needs for a call. The transform methods are const and use only the work space passed in, so
 * users of one plan share the set-up and differ only in their work spaces.
 */
#include "fft/MacFFTInfo.h"

namespace libfft_implementation {

template <class T, class Base>
MacFFTInfo<T, Base>::MacFFTInfo(int n) : PooledPlan<Base, MacFFTInfo, Info>(n), mLog2(0)
{
    // Finds the largest mLog2 with 2^mLog2 ≤ n: for n = 12 it stops at 3, since 2 << 3 = 16 > 12,
    // giving an 8-point set-up; for n ≤ 1 it stays 0.
    while ((2L << mLog2) <= n)
        ++mLog2;
    mSetup = std::make_unique<PowerOfTwoFft<T>>(1 << mLog2);
    this->appendWorkSpace();
}

template <class T, class Base>
std::unique_ptr<MacWorkSpace<T, Base>> MacFFTInfo<T, Base>::makeWorkSpace() const
{
    auto ws = std::make_unique<Info>();
    // Sized from mSize, not the rounded 1 << mLog2; a size of 0 or below is taken as 1.
    const long values = PowerOfTwoFft<T>::workSize(this->mSize > 0 ? this->mSize : 1);
    ws->mBufferA = alignedBuffer<T>(values);
    ws->mBufferB = alignedBuffer<T>(values);
    return ws;
}

template <class T, class Base>
bool MacFFTInfo<T, Base>::realdft(T* signal, T* spectrum, int direction, Info* ws) const
{
    if (direction == 1)
        mSetup->realForward(signal, spectrum, ws->mBufferA.get(), ws->mBufferB.get());
    else if (direction == -1)
        mSetup->realInverse(spectrum, signal, ws->mBufferA.get(), ws->mBufferB.get());
    // A direction other than 1 or −1 runs nothing and returns false.
    return direction == 1 || direction == -1;
}

template <class T, class Base>
bool MacFFTInfo<T, Base>::realInverseTurned(const T* spectrum, const T* turnCos, const T* turnSin,
                                            const T* windowEven, const T* windowOdd, T* signal, Info* ws) const
{
    mSetup->realInverseTurned(spectrum, turnCos, turnSin, windowEven, windowOdd, signal, ws->mBufferA.get(),
                              ws->mBufferB.get());
    return true;
}

template <class T, class Base>
bool MacFFTInfo<T, Base>::complexdft(T* signal, T* spectrum, int direction, Info* ws) const
{
    if (direction == 1)
        mSetup->complexForward(signal, spectrum, ws->mBufferA.get(), ws->mBufferB.get());
    else if (direction == -1)
        mSetup->complexInverse(spectrum, signal, ws->mBufferA.get(), ws->mBufferB.get());
    return direction == 1 || direction == -1;
}

// The four combinations declared extern in the header are compiled here only.
template class MacFFTInfo<float, GlobalBase>;
template class MacFFTInfo<double, GlobalBase>;
template class MacFFTInfo<float, LocalBase>;
template class MacFFTInfo<double, LocalBase>;

} // namespace libfft_implementation
