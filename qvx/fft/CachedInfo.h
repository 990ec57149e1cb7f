#pragma once

#include "fft/libfft.h"

namespace libfft_implementation {

// Plan kinds of a one-entry cache: back end and sample type of the entry it holds.
enum CacheKind : int {
    kMacFloat = 0,
    kMacDouble = 1,
    kNetLibFloat = 2,
    kNetLibDouble = 3,
    kDctFloat = 4,
    kDctDouble = 5,
};

// The one-entry plan holder: it keeps one use of a shared plan, and that use's work space,
// from the transform that filled it until it is cleared or refilled for another size or
// kind, so repeated transforms of one size take no lock at all. One thread at a time.
class CachedInfo : public fft_list_s {
public:
    CachedInfo() : fft_list_s{0} {}
    CachedInfo(const CachedInfo&) = delete;
    CachedInfo& operator=(const CachedInfo&) = delete;

    // Gives the held entry back (nothing when empty) and empties the cache; the kind stays.
    void clear();

    int mKind = kDctFloat;
    int mSize = 0;
    // The held work space (kinds 0 to 3) or the DCT plan's handle (kinds 4, 5).
    void* mEntry = nullptr;
};

} // namespace libfft_implementation
