#pragma once

// Public face of the FFT library: real and complex DFTs of any size, the real DCT,
// spectrum conversions, the window generator and the caller-owned plan holders.
//
// Conventions shared by every transform: the first array is the signal, the second the
// spectrum; direction +1 is forward (exponent -2πi·jk/n, unscaled) and -1 inverse
// (exponent +2πi·jk/n, scaled by 1/n); both arrays may be the same. A real spectrum of n
// values is packed: [0] bin 0, [1] bin n/2 (for odd n = 2m + 1: the imaginary part of bin
// m, whose real part is last), then the real and imaginary parts of bins 1, 2, …
// Transforms return 1 when computed and 0 otherwise; they never throw.

#include <complex>

// Plan holder owned by a caller: its first byte tells a one-entry cache (0) from a
// list of preallocated plans (any other value). Null selects the process-wide caches.
struct fft_list_s {
    unsigned char mListFlag;
};

// Window shapes of the generator; 0 to 17 are valid.
enum lf_WindowType : int {
    lf_Rectangular = 0,
    lf_Triangular = 1,
    lf_Hanning = 2,
    lf_Hamming = 3,
    lf_Gaussian = 4,
    lf_Kaiser = 5,
    lf_Blackman = 6,
    lf_ExactBlackman = 7,
    lf_Nuttall3ContinuousThirdDerivative = 8,
    lf_BlackmanHarris3MinimumSideLobe = 9,
    lf_BlackmanHarris3 = 10,
    lf_BlackmanHarris4MinimumSideLobe = 11,
    lf_BlackmanHarris4 = 12,
    lf_Nuttall3ContinuousFirstDerivative = 13,
    lf_Nuttall3ContinuousThirdDerivativeAlias = 14,
    lf_Nuttall4MinimumSideLobe = 15,
    lf_Nuttall4ContinuousFirstDerivative = 16,
    lf_Nuttall4ContinuousFifthDerivative = 17,
};

namespace libfft {

int realfft(float* signal, float* spectrum, int n, int direction, fft_list_s* plans);
int realfft(double* signal, double* spectrum, int n, int direction, fft_list_s* plans);
int complexfft(float* signal, float* spectrum, int n, int direction, fft_list_s* plans);
int complexfft(double* signal, double* spectrum, int n, int direction, fft_list_s* plans);
int complexfft(std::complex<float>* signal, std::complex<float>* spectrum, int n, int direction,
               fft_list_s* plans);
int complexfft(std::complex<double>* signal, std::complex<double>* spectrum, int n, int direction,
               fft_list_s* plans);
int realdct(float* signal, float* coefficients, int n, int direction, fft_list_s* plans);
int realdct(double* signal, double* coefficients, int n, int direction, fft_list_s* plans);

void* malloc_aligned(int bytes);
void free_aligned(void* block);

// Retires every plan of the power-of-two and DCT caches and frees the idle ones.
void freemem();

// Spectrum conversions; none of them allocates and all may work in place.
void cartopol(const float* begin, const float* end, float* out);
void cartopol(const double* begin, const double* end, double* out);
void poltocar(const float* begin, const float* end, float* out);
void poltocar(const double* begin, const double* end, double* out);
void carpactopol(const float* begin, const float* end, float* out);
void carpactopol(const double* begin, const double* end, double* out);
void poltocarpac(const float* begin, const float* end, float* out);
void poltocarpac(const double* begin, const double* end, double* out);

template <class T>
void phdetrendc(const T* begin, const T* end, T* out, int windowLength, int fftSize, int direction);
template <class T>
void phdetrendph(const T* begin, const T* end, int inStride, T* out, int outStride, int windowLength,
                 int fftSize, int direction);

// Window of a type and size with up to four companions (each computed when not null):
// time-weighted window, derivative, time-weighted derivative, second derivative.
int window(lf_WindowType type, int n, float* w, float parameter, float* timeWeighted, float* derivative,
           float* timeWeightedDerivative, float* secondDerivative);
int window(lf_WindowType type, int n, double* w, double parameter, double* timeWeighted, double* derivative,
           double* timeWeightedDerivative, double* secondDerivative);

} // namespace libfft

namespace libfft_implementation {
const char* fft_version_mode();
const char* fft_version_accelerate();
} // namespace libfft_implementation

extern "C" {

const char* fft_version();

int lf_realfft_f(float* signal, float* spectrum, int n, int direction);
int lf_realfft_d(double* signal, double* spectrum, int n, int direction);
int lf_complexfft_f(float* signal, float* spectrum, int n, int direction);
int lf_complexfft_d(double* signal, double* spectrum, int n, int direction);
int lf_realdct_f(float* signal, float* coefficients, int n, int direction);
int lf_realdct_d(double* signal, double* coefficients, int n, int direction);

void* lf_malloc_aligned(int bytes);
void lf_free_aligned(void* block);
void lf_freemem();

fft_list_s* lf_create_cache();
void lf_clear_cache(fft_list_s* holder);
void lf_free_cache(fft_list_s* holder);
void lf_free_fft_list(fft_list_s* holder);
fft_list_s* lf_create_fft_list(int maxFloatSize, int maxDoubleSize);
void lf_extend_fft_list_f(fft_list_s* holder, int n);
void lf_extend_fft_list_d(fft_list_s* holder, int n);

void lf_cartopol_f(const float* begin, const float* end, float* out);
void lf_cartopol_d(const double* begin, const double* end, double* out);
void lf_poltocar_f(const float* begin, const float* end, float* out);
void lf_poltocar_d(const double* begin, const double* end, double* out);
void lf_carpactopol_f(const float* begin, const float* end, float* out);
void lf_carpactopol_d(const double* begin, const double* end, double* out);
void lf_poltocarpac_f(const float* begin, const float* end, float* out);
void lf_poltocarpac_d(const double* begin, const double* end, double* out);
void lf_unpackrealfft_f(float* x, int n);
void lf_unpackrealfft_d(double* x, int n);
void lf_packrealfft_f(float* x, int n);
void lf_packrealfft_d(double* x, int n);
void lf_phdetrendc_f(const float* begin, const float* end, float* out, int windowLength, int fftSize,
                     int direction);
void lf_phdetrendc_d(const double* begin, const double* end, double* out, int windowLength, int fftSize,
                     int direction);
void lf_phdetrendph_f(const float* begin, const float* end, int inStride, float* out, int outStride,
                      int windowLength, int fftSize, int direction);
void lf_phdetrendph_d(const double* begin, const double* end, int inStride, double* out, int outStride,
                      int windowLength, int fftSize, int direction);

int lf_window_f(lf_WindowType type, int n, float* w, float parameter, float* timeWeighted, float* derivative,
                float* timeWeightedDerivative, float* secondDerivative);
int lf_window_d(lf_WindowType type, int n, double* w, double parameter, double* timeWeighted,
                double* derivative, double* timeWeightedDerivative, double* secondDerivative);
void lf_applyWindow_f(float* x, const float* w, int n);
void lf_applyWindow_d(double* x, const double* w, int n);

} // extern "C"
