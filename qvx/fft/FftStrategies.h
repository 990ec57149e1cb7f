#pragma once

#include "fft/CachedInfo.h"
#include "fft/ListInfo.h"

namespace libfft_implementation {

// Where a transform takes its plan from: the process-wide tables, a one-entry cache, or a
// caller's plan list.
struct GlobalList {};
struct CacheList {
    CachedInfo& mCache;
};
struct LocalList {
    ListInfo& mList;
};

// Calls transform(source) with the plan source the holder's first byte
// selects: null, the process-wide tables; 0, a one-entry cache; else a list.
template <class Transform>
int withPlans(fft_list_s* plans, Transform transform)
{
    if (!plans)
        return transform(GlobalList{});
    if (plans->mListFlag == 0)
        return transform(CacheList{*static_cast<CachedInfo*>(plans)});
    return transform(LocalList{*static_cast<ListInfo*>(plans)});
}

// The transforms behind the front end, for each plan source: 1 when computed, 0 for a
// bad direction or size, a plan list without the size, or any failure (such as memory
// running out while a plan is made). They never throw and leave no lock held.
template <class T, class Source>
int do_realdft(T* signal, T* spectrum, int n, int direction, Source source) noexcept;

template <class T, class Source>
int do_complexdft(T* signal, T* spectrum, int n, int direction, Source source) noexcept;

// The inverse real transform of a spectrum whose bins k = 1 … n/2 − 1 are first
// turned by (turnCos, turnSin)[k − 1], windowed unless windowEven is null
// (PowerOfTwoFft::realInverseTurned); power-of-two sizes only (others give 0).
template <class T, class Source>
int do_realinverse_turned(const T* spectrum, const T* turnCos, const T* turnSin, const T* windowEven,
                          const T* windowOdd, T* signal, int n, Source source) noexcept;

// The DCT of a power-of-two size of at least 2; other sizes give 0.
template <class T, class Source>
int dct(T* signal, T* coefficients, int n, int direction, Source source) noexcept;

} // namespace libfft_implementation
