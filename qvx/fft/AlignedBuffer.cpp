/*
 * Allocates zero-filled float or double arrays on 64-byte boundaries and frees them with the
 * matching aligned operator delete[].
 */
#include "fft/AlignedBuffer.h"

#include <algorithm>
#include <new>

namespace libfft_implementation {

namespace {
// new[] and delete[] must both be given this same alignment; a mismatch is undefined behaviour.
constexpr std::align_val_t kBufferAlignment{64};
}

void AlignedDelete::operator()(void* block) const
{
    ::operator delete[](block, kBufferAlignment);
}

template <class T>
AlignedBuffer<T> alignedBuffer(long values)
{
    void* block = ::operator new[](static_cast<std::size_t>(values) * sizeof(T), kBufferAlignment);
    T* first = static_cast<T*>(block);
    std::fill_n(first, values, T(0));
    return AlignedBuffer<T>(first);
}

template AlignedBuffer<float> alignedBuffer<float>(long);
template AlignedBuffer<double> alignedBuffer<double>(long);

} // namespace libfft_implementation
