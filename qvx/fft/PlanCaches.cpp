#include "fft/PlanCaches.h"

namespace libfft {

PlanCaches::~PlanCaches()
{
    for (Entry const& e : mEntries)
        lf_free_cache(e.cache);
}

void PlanCaches::resolveSize(int n, bool doublePrecision)
{
    if (n < 1 || find(n, doublePrecision))
        return;
    mEntries.reserve(mEntries.size() + 1);
    fft_list_s* cache = lf_create_cache();
    // A transform without a direction takes the plan and its work space into
    // the cache and touches no array.
    if (doublePrecision)
        realfft(static_cast<double*>(nullptr), nullptr, n, 0, cache);
    else
        realfft(static_cast<float*>(nullptr), nullptr, n, 0, cache);
    mEntries.push_back({n, doublePrecision, cache});
}

fft_list_s* PlanCaches::find(int n, bool doublePrecision) const noexcept
{
    for (Entry const& e : mEntries)
        if (e.size == n && e.doublePrecision == doublePrecision)
            return e.cache;
    return nullptr;
}

} // namespace libfft
