/*
 * Preallocates, for one sample type, the plans of size n that a ListInfo holds.
 */
#include "fft/ListInfo.h"

namespace libfft_implementation {

namespace {

template <class T>
void preallocAll(ListInfo& list, int n, bool search)
{
    preallocPlan(listDctTable(list, T()), n, search);
    preallocPlan(listMacTable(list, T()), n, search);
    // n & (n − 1) clears the lowest set bit: 12 gives 8, so mixed-radix; 16 gives 0, so not.
    if ((n & (n - 1)) != 0)
        listNetLibTable(list, T()).prealloc(n, search);
}

} // namespace

void ListInfo::prealloc_float(int n, bool search)
{
    preallocAll<float>(*this, n, search);
}

void ListInfo::prealloc_double(int n, bool search)
{
    preallocAll<double>(*this, n, search);
}

} // namespace libfft_implementation
