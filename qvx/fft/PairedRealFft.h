#pragma once

#include <vector>

namespace libfft_implementation {

// Real DFT of an even number n of values in the library's packed layout through the
// mixed-radix complex transform of its n/2 pairs (x_2j, x_2j+1), whose spectrum holds
// those of the even and the odd values: the complex passes of half the size and the split
// cost less than the real passes of the full size. Immutable once built; each user brings
// the complex transform's table of n/2 points (netlib::zffti), whose scratch it uses.
template <class T>
class PairedRealFft {
public:
    explicit PairedRealFft(int n);
    PairedRealFft(const PairedRealFft&) = delete;
    PairedRealFft& operator=(const PairedRealFft&) = delete;

    // Whether n has a transform of its pairs: an even size of at least 4.
    static bool handles(int n) { return n % 2 == 0 && n >= 4; }

    // The table and factors a user needs, made as netlib::zffti makes them (owned by the
    // caller from the moment each pointer is stored).
    void makeTables(T*& table, int*& factors) const;

    // The forward transform is unscaled, the inverse one scaled by 1/n; input and output
    // may be the same array.
    void realForward(const T* signal, T* spectrum, T* table, const int* factors) const;
    void realInverse(const T* spectrum, T* signal, T* table, const int* factors) const;

private:
    int mSize;
    // W^k / 2 with W = exp(−2πi/n), for the bins k = 1 … n/4 that the split pairs with n/2 − k.
    std::vector<T> mPostRe;
    std::vector<T> mPostIm;
};

extern template class PairedRealFft<float>;
extern template class PairedRealFft<double>;

} // namespace libfft_implementation
