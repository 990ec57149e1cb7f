/*
 * Builds the tables of one DCT size in the constructor and runs the transform of either direction
 * over them, copying the input into the output array first so that each transform works in place.
 */
#include "fft/OUInfo.h"

#include <algorithm>
#include <cmath>

#include "fft/DctKernels.h"

namespace libfft_implementation {

template <class T, class Base>
OUInfo<T, Base>::OUInfo(int n)
    : PlanState<Base, OUInfo>(n),
      mHandle(this),
      mIp(std::make_unique<int[]>(static_cast<int>(std::sqrt(static_cast<double>(n))) + 12)),
      mW(std::make_unique<T[]>(2L * n + 10))
{
    makewt(n / 2, mIp.get(), mW.get());
    makect(n, mIp.get(), mW.get() + n / 2);
}

template <class T, class Base>
bool OUInfo<T, Base>::dct(T* x, T* y, int direction) const
{
    const int n = this->mSize;
    if (direction == 1) {
        if (x != y)
            std::copy(x, x + n, y);
        ddct(n, 1, y, mIp.get(), mW.get());
        return true;
    }
    if (direction == -1) {
        // Direction −1 reads y and writes x, the reverse of direction +1.
        if (x != y)
            std::copy(y, y + n, x);
        x[0] *= T(0.5);
        ddct(n, -1, x, mIp.get(), mW.get());
        const T scale = T(2) / static_cast<T>(n);
        for (int i = 0; i < n; ++i)
            x[i] *= scale;
        return true;
    }
    // Any other direction leaves both arrays untouched.
    return false;
}

template class OUInfo<float, GlobalBase>;
template class OUInfo<double, GlobalBase>;
template class OUInfo<float, LocalBase>;
template class OUInfo<double, LocalBase>;

} // namespace libfft_implementation
