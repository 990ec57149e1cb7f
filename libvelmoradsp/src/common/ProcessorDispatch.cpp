/*
 * Answers every dispatch call with one shared status that tests may change; nothing is detected or
 * selected. Relaxed atomics suffice because the status is the only value passed between threads.
 */
#include "common/ProcessorDispatch.h"

namespace kvx {

std::atomic<int> ProcessorDispatch::reportedStatus{ProcessorDispatch::noError};

int ProcessorDispatch::Init() noexcept
{
    return reportedStatus.load(std::memory_order_relaxed);
}

int ProcessorDispatch::GetCpuFeatures(uint64_t& mask, uint32_t (&)[4]) noexcept
{
    // No features are reported: the mask is cleared, and then whatever status is set is returned.
    mask = 0;
    return reportedStatus.load(std::memory_order_relaxed);
}

int ProcessorDispatch::SetCpuFeatures(uint64_t) noexcept
{
    return reportedStatus.load(std::memory_order_relaxed);
}

void ProcessorDispatch::SetReportedStatus(int status) noexcept
{
    reportedStatus.store(status, std::memory_order_relaxed);
}

} // namespace kvx
