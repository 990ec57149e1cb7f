#include "fft/NetLibInfo.h"

#include "fft/NetlibComplexFft.h"
#include "fft/NetlibRealFft.h"

namespace libfft_implementation {

template <class T, class Base>
NetLibInfo<T, Base>::NetLibInfo(int n) : PooledPlan<Base, NetLibInfo, Info>(n)
{
    if (PowerOfTwoFft<T>::handles(n)) {
        mVector = std::make_unique<PowerOfTwoFft<T>>(n);
        mVectorReal = mVector->realRunsOnVectors();
        return;
    }
    if (BluesteinFft<T>::preferredFor(n))
        mChirp = std::make_shared<const BluesteinFft<T>>(n);
    if (BluesteinRealFft<T>::preferredFor(n))
        mChirpReal = std::make_unique<BluesteinRealFft<T>>(n, mChirp);
}

template <class T, class Base>
std::unique_ptr<NetLibWorkSpace<T, Base>> NetLibInfo<T, Base>::makeWorkSpace() const
{
    auto ws = std::make_unique<Info>();
    if (mVector) {
        const long values = PowerOfTwoFft<T>::workSize(this->mSize);
        ws->mBufferA = alignedBuffer<T>(values);
        ws->mBufferB = alignedBuffer<T>(values);
        if (!mVectorReal)
            netlib::dffti(this->mSize, ws->mRealTable, ws->mRealFactors);
        return ws;
    }
    if (mChirp)
        ws->mBufferA = alignedBuffer<T>(mChirp->workSize());
    else
        netlib::zffti(this->mSize, ws->mComplexTable, ws->mComplexFactors);
    if (mChirpReal)
        ws->mBufferB = alignedBuffer<T>(mChirpReal->workSize());
    else
        netlib::dffti(this->mSize, ws->mRealTable, ws->mRealFactors);
    return ws;
}

template <class T, class Base>
bool NetLibInfo<T, Base>::realdft(T* signal, T* spectrum, int direction, Info* ws) const
{
    const int n = this->mSize;
    if (mVectorReal) {
        if (direction == 1)
            mVector->realForward(signal, spectrum, ws->mBufferA.get(), ws->mBufferB.get());
        else if (direction == -1)
            mVector->realInverse(spectrum, signal, ws->mBufferA.get(), ws->mBufferB.get());
    } else if (mChirpReal) {
        if (direction == 1)
            mChirpReal->realForward(signal, spectrum, ws->mBufferB.get());
        else if (direction == -1)
            mChirpReal->realInverse(spectrum, signal, ws->mBufferB.get());
    } else if (direction == 1) {
        netlib::dfftf(n, signal, spectrum, ws->mRealTable, ws->mRealFactors);
    } else if (direction == -1) {
        netlib::dfftb(n, spectrum, signal, ws->mRealTable, ws->mRealFactors);
    }
    return direction == 1 || direction == -1;
}

template <class T, class Base>
bool NetLibInfo<T, Base>::complexdft(T* signal, T* spectrum, int direction, Info* ws) const
{
    if (mVector) {
        if (direction == 1)
            mVector->complexForward(signal, spectrum, ws->mBufferA.get(), ws->mBufferB.get());
        else if (direction == -1)
            mVector->complexInverse(spectrum, signal, ws->mBufferA.get(), ws->mBufferB.get());
    } else if (mChirp) {
        if (direction == 1)
            mChirp->complexForward(signal, spectrum, ws->mBufferA.get());
        else if (direction == -1)
            mChirp->complexInverse(spectrum, signal, ws->mBufferA.get());
    } else if (direction == 1) {
        netlib::zfftf(this->mSize, signal, spectrum, ws->mComplexTable, ws->mComplexFactors);
    } else if (direction == -1) {
        netlib::zfftb(this->mSize, spectrum, signal, ws->mComplexTable, ws->mComplexFactors);
    }
    return direction == 1 || direction == -1;
}

template class NetLibInfo<float, GlobalBase>;
template class NetLibInfo<double, GlobalBase>;
template class NetLibInfo<float, LocalBase>;
template class NetLibInfo<double, LocalBase>;

} // namespace libfft_implementation
