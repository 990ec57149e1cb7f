#pragma once

#include <type_traits>
#include <vector>

#include "fft/libfft.h"

namespace libfft {

// The plans a stage transforms with, taken when it connects: one one-entry
// cache per size and precision, each holding its plan and a work space of its
// own, so that a transform of a resolved size on the audio thread neither
// locks the shared tables nor allocates. A size never resolved falls back on
// the shared tables. One thread at a time, as each of its caches.
class PlanCaches {
public:
    PlanCaches() = default;
    ~PlanCaches();
    PlanCaches(PlanCaches const&) = delete;
    PlanCaches& operator=(PlanCaches const&) = delete;

    // Takes the plan of the transforms of size n in precision T (real and
    // complex share it); sizes below 1 and sizes already held are skipped.
    template <class T = float>
    void resolve(int n)
    {
        resolveSize(n, std::is_same_v<T, double>);
    }
    // Every power of two from 2 up to n, for a stage whose sizes vary below it.
    template <class T = float>
    void resolvePowersOfTwoUpTo(int n)
    {
        for (long long size = 2; size <= n; size *= 2)
            resolve<T>(static_cast<int>(size));
    }

    // The holder of a transform of size n in precision T: its cache, or null
    // (the shared tables) when n was not resolved.
    template <class T = float>
    fft_list_s* forSize(int n) const noexcept
    {
        return find(n, std::is_same_v<T, double>);
    }

private:
    struct Entry {
        int size;
        bool doublePrecision;
        fft_list_s* cache;
    };
    void resolveSize(int n, bool doublePrecision);
    fft_list_s* find(int n, bool doublePrecision) const noexcept;

    std::vector<Entry> mEntries;
};

} // namespace libfft
