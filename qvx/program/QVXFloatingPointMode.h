#pragma once

// The floating-point mode every processing entry of the library computes in:
// flush-to-zero, denormals-are-zero and round-to-nearest for SSE, 53-bit
// precision and round-to-nearest for the x87 unit. The guard acts on the
// calling thread only and gives back, when it ends, only what it changed.

#include <cstdint>

namespace qvx_internal {

class QVXFloatingPointMode {
public:
    explicit QVXFloatingPointMode(char const* name);
    ~QVXFloatingPointMode();
    QVXFloatingPointMode(QVXFloatingPointMode const&) = delete;
    QVXFloatingPointMode& operator=(QVXFloatingPointMode const&) = delete;

    char const* name() const { return mName; }

private:
    char const* mName;
    std::uint32_t mSavedControlWord;
    std::uint32_t mSavedMxcsr;
};

// Reports the x87 control word through the serialised message printer.
void print_fpu_state(char const* tag);

} // namespace qvx_internal
