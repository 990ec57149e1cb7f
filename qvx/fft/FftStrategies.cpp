/*
 * Runs each transform on a plan taken from one of three sources, chosen at compile time by the
 * Source type: the process-wide tables, a one-entry cache, or a caller's list. The Backend picks
 * the table family: power-of-two Fourier sizes use the Mac tables, other sizes the NetLib ones,
 * and DCTs the Dct ones. Each entry point checks the size and turns any exception into a 0 return.
 * The macro at the end instantiates all four transforms for float and double with each source.
 */
#include "fft/FftStrategies.h"

#include <type_traits>

#include "fft/GlobalTables.h"
#include "fft/TinyTransforms.h"

namespace libfft_implementation {

namespace {

enum class Backend { Mac, NetLib, Dct };

template <Backend B, class T>
auto& globalTable()
{
    if constexpr (B == Backend::Mac)
        return globalMacTable(T());
    else if constexpr (B == Backend::NetLib)
        return globalNetLibTable(T());
    else
        return globalDctTable(T());
}

template <Backend B, class T>
auto& localTable(ListInfo& list)
{
    if constexpr (B == Backend::Mac)
        return listMacTable(list, T());
    else if constexpr (B == Backend::NetLib)
        return listNetLibTable(list, T());
    else
        return listDctTable(list, T());
}

// The cache tag is the family's float kind plus 1 for double, so a cache that switches precision
// or family at the same size still starts over.
template <Backend B, class T>
constexpr int cacheKind()
{
    constexpr int precision = sizeof(T) == sizeof(float) ? 0 : 1;
    if constexpr (B == Backend::Mac)
        return kMacFloat + precision;
    else if constexpr (B == Backend::NetLib)
        return kNetLibFloat + precision;
    else
        return kDctFloat + precision;
}

// Borrows a handle for size n, runs fn on the plan that owns it, and gives the handle back whether
// fn succeeded or not.
template <Backend B, class T, class Fn>
int runOn(GlobalList, int n, Fn fn)
{
    auto* handle = globalTable<B, T>().alloc(n);
    auto* plan = std::remove_pointer_t<decltype(globalTable<B, T>().front())>::ownerOf(handle);
    const bool done = fn(plan, handle);
    plan->release(handle);
    return done ? 1 : 0;
}

template <Backend B, class T, class Fn>
int runOn(CacheList source, int n, Fn fn)
{
    using Plan = std::remove_pointer_t<decltype(globalTable<B, T>().front())>;
    using Handle = typename Plan::Handle;
    CachedInfo& cache = source.mCache;
    constexpr int kind = cacheKind<B, T>();
    // A hit needs the same size, the same kind and a stored handle. A mismatch clears the old
    // entry first, while an empty entry of the right size and kind is only filled. The cached
    // handle stays with the cache and is not released here.
    if (cache.mSize != n || cache.mKind != kind || !cache.mEntry) {
        if (cache.mSize != n || cache.mKind != kind)
            cache.clear();
        Handle* handle = globalTable<B, T>().alloc(n);
        cache.mKind = kind;
        cache.mSize = n;
        cache.mEntry = handle;
    }
    auto* handle = static_cast<Handle*>(cache.mEntry);
    return fn(Plan::ownerOf(handle), handle) ? 1 : 0;
}

template <Backend B, class T, class Fn>
int runOn(LocalList source, int n, Fn fn)
{
    // Only a size the caller's list already holds is used; a missing one gives 0 instead of a new
    // plan.
    auto* plan = localTable<B, T>(source.mList).findValid(n);
    if (!plan)
        return 0;
    ++plan->mUseCount;
    auto* handle = plan->acquire();
    const bool done = fn(plan, handle);
    plan->release(handle);
    return done ? 1 : 0;
}

bool isPowerOfTwo(int n)
{
    // For example, 8 & 7 = 0 but 12 & 11 = 8; 0 also passes, which is why the callers reject n <=
    // 0 first.
    return (n & (n - 1)) == 0;
}

// A Fourier transform through the power-of-two plans or the mixed-radix ones by size;
// run(plan, handle) computes it.
template <class T, class Source, class Run>
int fourierTransform(int n, Source source, Run run) noexcept
{
    if (n <= 0)
        return 0;
    // Exceptions, such as a failed allocation while a plan is built, become 0, which keeps the
    // noexcept promise.
    try {
        if (isPowerOfTwo(n))
            return runOn<Backend::Mac, T>(source, n, run);
        return runOn<Backend::NetLib, T>(source, n, run);
    } catch (...) {
        return 0;
    }
}

// Tiny sizes take no plan, except from a caller's list, which must hold the size.
template <class Source>
constexpr bool kTinyWithoutPlan = !std::is_same_v<Source, LocalList>;

} // namespace

template <class T, class Source>
int do_realdft(T* signal, T* spectrum, int n, int direction, Source source) noexcept
{
    // kTinyWithoutPlan is a compile-time constant, so for LocalList the tiny path drops out and
    // even tiny sizes must be in the list.
    if (kTinyWithoutPlan<Source> && isTinySize(n))
        return tinyRealTransform(signal, spectrum, n, direction) ? 1 : 0;
    return fourierTransform<T>(n, source, [&](auto* plan, auto* handle) {
        return plan->realdft(signal, spectrum, direction, handle);
    });
}

template <class T, class Source>
int do_complexdft(T* signal, T* spectrum, int n, int direction, Source source) noexcept
{
    if (kTinyWithoutPlan<Source> && isTinySize(n))
        return tinyComplexTransform(signal, spectrum, n, direction) ? 1 : 0;
    return fourierTransform<T>(n, source, [&](auto* plan, auto* handle) {
        return plan->complexdft(signal, spectrum, direction, handle);
    });
}

template <class T, class Source>
int do_realinverse_turned(const T* spectrum, const T* turnCos, const T* turnSin, const T* windowEven,
                          const T* windowOdd, T* signal, int n, Source source) noexcept
{
    if (n <= 0 || !isPowerOfTwo(n))
        return 0;
    try {
        auto run = [&](auto* plan, auto* handle) {
            return plan->realInverseTurned(spectrum, turnCos, turnSin, windowEven, windowOdd, signal, handle);
        };
        // Only the power-of-two tables are asked for the turned inverse, which is why other sizes
        // are refused above.
        return runOn<Backend::Mac, T>(source, n, run);
    } catch (...) {
        return 0;
    }
}

template <class T, class Source>
int dct(T* signal, T* coefficients, int n, int direction, Source source) noexcept
{
    if (n < 2 || !isPowerOfTwo(n))
        return 0;
    try {
        // The DCT call takes no handle, so the second argument is ignored.
        auto run = [&](auto* plan, auto*) { return plan->dct(signal, coefficients, direction); };
        return runOn<Backend::Dct, T>(source, n, run);
    } catch (...) {
        return 0;
    }
}

#define LIBFFT_INSTANTIATE(T, Source)                                                                              \
    template int do_realdft<T, Source>(T*, T*, int, int, Source) noexcept;                                         \
    template int do_complexdft<T, Source>(T*, T*, int, int, Source) noexcept;                                      \
    template int dct<T, Source>(T*, T*, int, int, Source) noexcept;                                                \
    template int do_realinverse_turned<T, Source>(const T*, const T*, const T*, const T*, const T*, T*, int,       \
                                                  Source) noexcept;

// Six instantiations, two precisions by three sources, provide 24 functions in all.
LIBFFT_INSTANTIATE(float, GlobalList)
LIBFFT_INSTANTIATE(double, GlobalList)
LIBFFT_INSTANTIATE(float, CacheList)
LIBFFT_INSTANTIATE(double, CacheList)
LIBFFT_INSTANTIATE(float, LocalList)
LIBFFT_INSTANTIATE(double, LocalList)

#undef LIBFFT_INSTANTIATE

} // namespace libfft_implementation
