#pragma once

#include <memory>

namespace libfft_implementation {

// Frees what alignedBuffer allocated.
struct AlignedDelete {
    void operator()(void* block) const;
};

template <class T>
using AlignedBuffer = std::unique_ptr<T[], AlignedDelete>;

// Zeroed values on a cache-line boundary, so that no vector load of the kernels straddles
// two lines.
template <class T>
AlignedBuffer<T> alignedBuffer(long values);

} // namespace libfft_implementation
