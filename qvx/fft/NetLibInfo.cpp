/*
 * Implements the mixed-radix plan: the constructor picks, separately for real and complex
 * transforms, a route among the vector power-of-two set-up, chirp-z transforms, transforms of
 * pairs and the plain netlib kernels. makeWorkSpace allocates only the buffers and tables the
 * chosen routes read. realdft and complexdft test the same members in the same precedence, so
 * every work space matches its plan. Tiny sizes skip all of this.
 */
#include "fft/NetLibInfo.h"

#include "fft/NetlibComplexFft.h"
#include "fft/NetlibRealFft.h"
#include "fft/TinyTransforms.h"

namespace libfft_implementation {

template <class T, class Base>
NetLibInfo<T, Base>::NetLibInfo(int n) : PooledPlan<Base, NetLibInfo, Info>(n)
{
    // Tiny sizes run on straight-line code of their own: the plan only says that a
    // caller's list holds the size.
    if (isTinySize(n))
        return;
    // The set-up is built to ask it, and kept only if at least one of the two kinds runs on it.
    if (PowerOfTwoFft<T>::handlesComplex(n)) {
        auto vector = std::make_unique<PowerOfTwoFft<T>>(n);
        mVectorReal = vector->realRunsOnVectors();
        // Multiples of four keep their complex transforms on the set-up whatever its width;
        // twice an odd number only where a vector set takes it.
        mVectorComplex = PowerOfTwoFft<T>::handles(n) || vector->complexRunsOnVectors();
        if (mVectorReal || mVectorComplex)
            mVector = std::move(vector);
        // A size the set-up handles outright gets no chirp-z or pair transform; if its real
        // transform stays off the vectors, it falls to the netlib real kernels.
        if (PowerOfTwoFft<T>::handles(n))
            return;
    }
    // Built only when the complex transform is off the vectors; otherwise mChirp stays null, and
    // BluesteinRealFft below receives it as it stands.
    if (!mVectorComplex && BluesteinFft<T>::preferredFor(n))
        mChirp = std::make_shared<const BluesteinFft<T>>(n);
    // The real route falls through chirp-z, then pairs, then, with neither set, the netlib real
    // kernels.
    if (!mVectorReal && BluesteinRealFft<T>::preferredFor(n))
        mChirpReal = std::make_unique<BluesteinRealFft<T>>(n, mChirp);
    else if (!mVectorReal && PairedRealFft<T>::handles(n))
        mPairs = std::make_unique<PairedRealFft<T>>(n);
}

template <class T, class Base>
std::unique_ptr<NetLibWorkSpace<T, Base>> NetLibInfo<T, Base>::makeWorkSpace() const
{
    auto ws = std::make_unique<Info>();
    const int n = this->mSize;
    // Tiny sizes run on their own code and read nothing from the work space.
    if (isTinySize(n))
        return ws;
    // Made whenever the set-up exists, whether it serves the real transform, the complex one or
    // both.
    if (mVector) {
        ws->mBufferA = alignedBuffer<T>(PowerOfTwoFft<T>::workSize(n));
        ws->mBufferB = alignedBuffer<T>(PowerOfTwoFft<T>::workSize(n));
    }
    // Complex route: chirp-z work when mChirp exists, else netlib complex tables unless the vector
    // set-up runs it; mChirp exists only off the vectors, matching complexdft's order.
    if (mChirp)
        ws->mChirpWork = alignedBuffer<T>(mChirp->workSize());
    else if (!mVectorComplex)
        netlib::zffti(n, ws->mComplexTable, ws->mComplexFactors);
    // Real route: chirp-z work, else pair tables, else netlib real tables unless the set-up runs
    // it; mChirpReal and mPairs exist only off the vectors, matching realdft.
    if (mChirpReal)
        ws->mChirpRealWork = alignedBuffer<T>(mChirpReal->workSize());
    else if (mPairs)
        mPairs->makeTables(ws->mPairsTable, ws->mPairsFactors);
    else if (!mVectorReal)
        netlib::dffti(n, ws->mRealTable, ws->mRealFactors);
    return ws;
}

template <class T, class Base>
bool NetLibInfo<T, Base>::realdft(T* signal, T* spectrum, int direction, Info* ws) const
{
    const int n = this->mSize;
    // The tiny transform returns its own result, direction check included.
    if (isTinySize(n))
        return tinyRealTransform(signal, spectrum, n, direction);
    // Precedence here must match makeWorkSpace: each branch reads only the buffers or tables that
    // were made for it.
    if (mVectorReal) {
        if (direction == 1)
            mVector->realForward(signal, spectrum, ws->mBufferA.get(), ws->mBufferB.get());
        else if (direction == -1)
            mVector->realInverse(spectrum, signal, ws->mBufferA.get(), ws->mBufferB.get());
    } else if (mChirpReal) {
        if (direction == 1)
            mChirpReal->realForward(signal, spectrum, ws->mChirpRealWork.get());
        else if (direction == -1)
            mChirpReal->realInverse(spectrum, signal, ws->mChirpRealWork.get());
    } else if (mPairs) {
        if (direction == 1)
            mPairs->realForward(signal, spectrum, ws->mPairsTable, ws->mPairsFactors);
        else if (direction == -1)
            mPairs->realInverse(spectrum, signal, ws->mPairsTable, ws->mPairsFactors);
    } else if (direction == 1) {
        netlib::dfftf(n, signal, spectrum, ws->mRealTable, ws->mRealFactors);
    } else if (direction == -1) {
        netlib::dfftb(n, spectrum, signal, ws->mRealTable, ws->mRealFactors);
    }
    // A direction other than 1 or −1 leaves the output untouched and returns false.
    return direction == 1 || direction == -1;
}

template <class T, class Base>
bool NetLibInfo<T, Base>::complexdft(T* signal, T* spectrum, int direction, Info* ws) const
{
    if (isTinySize(this->mSize))
        return tinyComplexTransform(signal, spectrum, this->mSize, direction);
    // Vectors first, then chirp-z, then netlib: the tables for the last are made only when neither
    // earlier route is set.
    if (mVectorComplex) {
        if (direction == 1)
            mVector->complexForward(signal, spectrum, ws->mBufferA.get(), ws->mBufferB.get());
        else if (direction == -1)
            mVector->complexInverse(spectrum, signal, ws->mBufferA.get(), ws->mBufferB.get());
    } else if (mChirp) {
        if (direction == 1)
            mChirp->complexForward(signal, spectrum, ws->mChirpWork.get());
        else if (direction == -1)
            mChirp->complexInverse(spectrum, signal, ws->mChirpWork.get());
    } else if (direction == 1) {
        netlib::zfftf(this->mSize, signal, spectrum, ws->mComplexTable, ws->mComplexFactors);
    } else if (direction == -1) {
        netlib::zfftb(this->mSize, spectrum, signal, ws->mComplexTable, ws->mComplexFactors);
    }
    // As in realdft, only 1 and −1 run a transform.
    return direction == 1 || direction == -1;
}

// The four combinations declared extern in the header are compiled here only.
template class NetLibInfo<float, GlobalBase>;
template class NetLibInfo<double, GlobalBase>;
template class NetLibInfo<float, LocalBase>;
template class NetLibInfo<double, LocalBase>;

} // namespace libfft_implementation
