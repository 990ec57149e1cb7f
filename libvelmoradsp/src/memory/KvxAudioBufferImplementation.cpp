/*
 * Holds the size checks and throws behind the sample buffers: a ceiling on total bytes, a sample
 * count computed without wrapping, and the exceptions for a storage size that came out wrong or a
 * resize that failed. Each one raises Exception with this file's source location.
 */
#include "memory/KvxAudioBufferImplementation.h"

#include "common/Exception.h"
#include "containers/KvxVectorImplementation.h"

#include <limits>

namespace kvx::audioBufferImplementation {

namespace {

constexpr double maximumGigabytes = 6.0;

} // namespace

void ensureReasonableAllocation(uint64_t numChannels, uint64_t numSamples, uint64_t sampleSize)
{
    // Multiplied in doubles so the product cannot wrap. For example, 2 channels × 1e9 samples × 4
    // bytes is 8 GB and is refused, while exactly 6e9 bytes passes.
    double const bytes =
        static_cast<double>(numChannels) * static_cast<double>(numSamples) * static_cast<double>(sampleSize);
    double const gigabytes = bytes / 1e9;
    if (gigabytes <= maximumGigabytes)
        return;
    String message("Overly large buffer allocation (");
    message << String(static_cast<unsigned long long>(numChannels)) << " x "
            << String(static_cast<unsigned long long>(numSamples)) << ")."
            << " This would require more than " << String(gigabytes) << " GB.";
    throw Exception(message, KVX_SOURCE_LOCATION, true, false);
}

uint64_t totalSamples(uint64_t numChannels, uint64_t numSamples, uint64_t sampleSize)
{
    uint64_t total = 0;
    // A product that overflows becomes the largest uint64_t, so the vector limit below sees a huge
    // request rather than a small wrapped count.
    if (__builtin_mul_overflow(numChannels, numSamples, &total))
        total = std::numeric_limits<uint64_t>::max();
    vectorImplementation::ensureReasonableAllocation(total, sampleSize, "Resize");
    return total;
}

void throwReallocationFailed(uint64_t numChannels, uint64_t numSamples)
{
    throw Exception("memory re-allocation failed (numChannels = " + String(static_cast<unsigned long long>(numChannels)) +
                        ", numSamples = " + String(static_cast<unsigned long long>(numSamples)) + ")",
                    KVX_SOURCE_LOCATION, true, false);
}

void rethrowResizeFailure()
{
    Exception::Rethrow(KVX_SOURCE_LOCATION);
}

} // namespace kvx::audioBufferImplementation
