#pragma once

#include <atomic>
#include <cstdint>

namespace kvx {

// Stands in for the vector library's choice of code path for the processor.
// The library's loops are plain code the compiler vectorises, so there is
// nothing to choose: every call succeeds, unless a test has asked them to
// report another status (negative an error, positive a warning).
class ProcessorDispatch {
public:
    static constexpr int noError = 0;

    static int Init() noexcept;
    // Fills the mask with the features to use; info is left as given.
    static int GetCpuFeatures(uint64_t& mask, uint32_t (&info)[4]) noexcept;
    static int SetCpuFeatures(uint64_t mask) noexcept;

    // The status every call reports from now on; noError restores success.
    static void SetReportedStatus(int status) noexcept;

private:
    static std::atomic<int> reportedStatus;
};

} // namespace kvx
