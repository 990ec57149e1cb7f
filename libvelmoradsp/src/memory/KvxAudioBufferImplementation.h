#pragma once

#include <cstdint>

// The non-template half of the sample buffers, kept out of line so that their
// exceptions name this file as their source.
namespace kvx::audioBufferImplementation {

// Refuses (with "Overly large buffer allocation (...") a buffer above 6 GB.
void ensureReasonableAllocation(uint64_t numChannels, uint64_t numSamples, uint64_t sampleSize);

// numChannels × numSamples, refused as an overly large array when it does not
// fit in 64 bits.
uint64_t totalSamples(uint64_t numChannels, uint64_t numSamples, uint64_t sampleSize);

// The storage did not come out at the size asked for.
[[noreturn]] void throwReallocationFailed(uint64_t numChannels, uint64_t numSamples);

// Inside a catch block of a resize: passes the failure on with this file's location.
[[noreturn]] void rethrowResizeFailure();

} // namespace kvx::audioBufferImplementation
