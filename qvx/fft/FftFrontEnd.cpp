// The transform entry points: each picks the plan source from the holder's first byte.

#include <cstdlib>

#include "fft/FftStrategies.h"
#include "fft/GlobalTables.h"
#include "fft/libfft.h"

namespace {

using namespace libfft_implementation;

// The generic lambda is built for every plan source, so withPlans picks GlobalList, CacheList or
// LocalList at run time and do_realdft for that source does the work; its 1 or 0 is passed back.
template <class T>
int realTransform(T* signal, T* spectrum, int n, int direction, fft_list_s* plans)
{
    return withPlans(plans, [&](auto source) { return do_realdft(signal, spectrum, n, direction, source); });
}

// The same dispatch, for the interleaved complex transform of n points.
template <class T>
int complexTransform(T* signal, T* spectrum, int n, int direction, fft_list_s* plans)
{
    return withPlans(plans, [&](auto source) { return do_complexdft(signal, spectrum, n, direction, source); });
}

// The same dispatch for the DCT, which gives 0 for sizes that are not a power of two of at least
// 2.
template <class T>
int cosineTransform(T* signal, T* coefficients, int n, int direction, fft_list_s* plans)
{
    return withPlans(plans, [&](auto source) { return dct(signal, coefficients, n, direction, source); });
}

} // namespace

namespace libfft {

// Both precisions share one template; with plans null, the process-wide tables supply the plan.
int realfft(float* signal, float* spectrum, int n, int direction, fft_list_s* plans)
{
    return realTransform(signal, spectrum, n, direction, plans);
}

int realfft(double* signal, double* spectrum, int n, int direction, fft_list_s* plans)
{
    return realTransform(signal, spectrum, n, direction, plans);
}

int complexfft(float* signal, float* spectrum, int n, int direction, fft_list_s* plans)
{
    return complexTransform(signal, spectrum, n, direction, plans);
}

int complexfft(double* signal, double* spectrum, int n, int direction, fft_list_s* plans)
{
    return complexTransform(signal, spectrum, n, direction, plans);
}

// std::complex is laid out as a (real, imaginary) pair, so arrays of it are interleaved arrays.
int complexfft(std::complex<float>* signal, std::complex<float>* spectrum, int n, int direction,
               fft_list_s* plans)
{
    return complexTransform(reinterpret_cast<float*>(signal), reinterpret_cast<float*>(spectrum), n, direction,
                            plans);
}

int complexfft(std::complex<double>* signal, std::complex<double>* spectrum, int n, int direction,
               fft_list_s* plans)
{
    return complexTransform(reinterpret_cast<double*>(signal), reinterpret_cast<double*>(spectrum), n, direction,
                            plans);
}

int realdct(float* signal, float* coefficients, int n, int direction, fft_list_s* plans)
{
    return cosineTransform(signal, coefficients, n, direction, plans);
}

int realdct(double* signal, double* coefficients, int n, int direction, fft_list_s* plans)
{
    return cosineTransform(signal, coefficients, n, direction, plans);
}

// The heap's own alignment (16 bytes on this platform) is what the callers need.
void* malloc_aligned(int bytes)
{
    // A negative byte count gives null instead of being converted to a huge size_t.
    return bytes < 0 ? nullptr : std::malloc(static_cast<std::size_t>(bytes));
}

void free_aligned(void* block)
{
    std::free(block);
}

// Empties the double and float instances of two of the process-wide tables.
void freemem()
{
    _fft_global_ouinfo_d.freemem();
    _fft_global_ouinfo_f.freemem();
    _fft_global_macinfo_d.freemem();
    _fft_global_macinfo_f.freemem();
}

} // namespace libfft

namespace libfft_implementation {

// Fixed identification strings, independent of anything at run time.
const char* fft_version_mode()
{
    return "$libfft: internal $";
}

const char* fft_version_accelerate()
{
    return "$libfft: accelerate $";
}

} // namespace libfft_implementation

extern "C" {

const char* fft_version()
{
    return "$libfft: undefined $ ";
}

// Each C entry point passes a null plan holder, so its plan comes from the process-wide tables; it
// returns 1 when the transform was computed and 0 otherwise.
int lf_realfft_f(float* signal, float* spectrum, int n, int direction)
{
    return libfft::realfft(signal, spectrum, n, direction, nullptr);
}

int lf_realfft_d(double* signal, double* spectrum, int n, int direction)
{
    return libfft::realfft(signal, spectrum, n, direction, nullptr);
}

int lf_complexfft_f(float* signal, float* spectrum, int n, int direction)
{
    return libfft::complexfft(signal, spectrum, n, direction, nullptr);
}

int lf_complexfft_d(double* signal, double* spectrum, int n, int direction)
{
    return libfft::complexfft(signal, spectrum, n, direction, nullptr);
}

// The DCT entry points follow the same rule, with the power-of-two size limit that dct applies.
int lf_realdct_f(float* signal, float* coefficients, int n, int direction)
{
    return libfft::realdct(signal, coefficients, n, direction, nullptr);
}

int lf_realdct_d(double* signal, double* coefficients, int n, int direction)
{
    return libfft::realdct(signal, coefficients, n, direction, nullptr);
}

// Blocks from here are released with lf_free_aligned, which hands them to std::free.
void* lf_malloc_aligned(int bytes)
{
    return libfft::malloc_aligned(bytes);
}

void lf_free_aligned(void* block)
{
    libfft::free_aligned(block);
}

// Releases the same process-wide tables that the null-holder entry points above draw on.
void lf_freemem()
{
    libfft::freemem();
}

} // extern "C"
