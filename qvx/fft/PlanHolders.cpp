// The C interface of the caller-owned plan holders.

#include <memory>

#include "fft/CachedInfo.h"
#include "fft/ListInfo.h"
#include "fft/libfft.h"

using libfft_implementation::CachedInfo;
using libfft_implementation::ListInfo;

extern "C" {

fft_list_s* lf_create_cache()
{
    // The caller owns the new cache until it passes it to lf_free_cache.
    return new CachedInfo();
}

void lf_clear_cache(fft_list_s* holder)
{
    // A zero mListFlag marks a cache; a list or a null holder is left untouched.
    if (holder && holder->mListFlag == 0)
        static_cast<CachedInfo*>(holder)->clear();
}

void lf_free_cache(fft_list_s* holder)
{
    if (!holder)
        return;
    // A nonzero flag means a list, deleted as such; a cache is cleared before it is deleted. A
    // null holder is ignored.
    if (holder->mListFlag != 0) {
        delete static_cast<ListInfo*>(holder);
        return;
    }
    auto* cache = static_cast<CachedInfo*>(holder);
    cache->clear();
    delete cache;
}

void lf_free_fft_list(fft_list_s* holder)
{
    lf_free_cache(holder);
}

fft_list_s* lf_create_fft_list(int maxFloatSize, int maxDoubleSize)
{
    // Every power of two from 2 up to each maximum is prepared; the long long counter keeps the
    // doubling from overflowing int, and the unique_ptr frees the list if a preallocation throws.
    auto list = std::make_unique<ListInfo>();
    for (long long c = 2; c <= maxFloatSize; c *= 2)
        list->prealloc_float(static_cast<int>(c), false);
    for (long long c = 2; c <= maxDoubleSize; c *= 2)
        list->prealloc_double(static_cast<int>(c), false);
    return list.release();
}

void lf_extend_fft_list_f(fft_list_s* holder, int n)
{
    // Only lists with a positive size are extended.
    if (holder && holder->mListFlag != 0 && n > 0)
        static_cast<ListInfo*>(holder)->prealloc_float(n, true);
}

void lf_extend_fft_list_d(fft_list_s* holder, int n)
{
    if (holder && holder->mListFlag != 0 && n > 0)
        static_cast<ListInfo*>(holder)->prealloc_double(n, true);
}

} // extern "C"
