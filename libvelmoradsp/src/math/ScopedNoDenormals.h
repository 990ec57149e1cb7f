#pragma once

#include <cstdint>

namespace kvx {

// Flushes denormal numbers to zero on the calling thread for the life of the
// scope (flush-to-zero and denormals-are-zero), then restores the thread's
// floating-point control state exactly. Made on the audio thread around each
// block of processing.
class ScopedNoDenormals {
public:
    ScopedNoDenormals() noexcept;
    ~ScopedNoDenormals() noexcept;

    ScopedNoDenormals(ScopedNoDenormals const&) = delete;
    ScopedNoDenormals& operator=(ScopedNoDenormals const&) = delete;

private:
    uint32_t savedState = 0;
};

} // namespace kvx
