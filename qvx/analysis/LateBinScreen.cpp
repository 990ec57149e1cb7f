#include "analysis/LateBinScreen.h"

#include <emmintrin.h>

#include <algorithm>

#include "analysis/RegionSums.h"

namespace {

// How far below the line a bin must lie to go unmarked.
constexpr float kMargin = 1.0f - 0x1p-20f;
// Below this line the products of the test may leave the normal range, and
// every region is taken as possibly late.
constexpr float kSmallestLine = 1e-20f;

} // namespace

void LateBinScreen::reserve(int bins) { mBits.reserve(bins / 64 + 1); }

// Why a region without a marked bin is not late. Let the line be L, d the
// direction and th = fl(L * kMargin) <= L(1 - 2^-20)(1 + 2^-24). A counted
// bin i of the region (power p_i above the floor; the others add 0 to its
// sums) is unmarked when d t_i < fl(th p_i). That product is th p_i (1 + e),
// |e| <= 2^-24, since th p_i is at least 1e-20 times the floor and so
// normal; or it overflows, and then d t_i <= FLT_MAX < th p_i. Either way
// d t_i <= L (1 - m) p_i with m > 2^-21. The region's sums are added in
// double in rising order, T = sum t_i (1 + h_i) and P = sum p_i (1 + k_i)
// with |h_i|, |k_i| <= g = n 2^-53 / (1 - n 2^-53) for its n bins. A term
// d t_i (1 + h_i) is below 0 or at most L (1 - m)(1 + g) p_i, so
// d T <= L (1 - m)(1 + g) sum p_i <= L (1 - m)(1 + g) P / (1 - g), and the
// rounded quotient d T / P is at most L (1 - m)(1 + g)(1 + 2^-53) / (1 - g),
// below L for any region of fewer than 2^20 bins. A region whose P is 0 has
// mean time 0, not past a positive line. An infinite or undefined time term
// is never below the product, so its bin is marked.
void LateBinScreen::mark(float const* amp, float const* time, int count, float direction, float line)
{
    mCount = std::max(count, 0);
    mAll = !(line >= kSmallestLine);
    mFrom = mNext = kNone;
    if (mAll)
        return;
    mBits.assign(static_cast<std::size_t>(mCount / 64 + 1), 0);
    float const threshold = line * kMargin;
    __m128 const floor = _mm_set1_ps(RegionSums::kPowerFloor);
    __m128 const th = _mm_set1_ps(threshold), d = _mm_set1_ps(direction);
    // A word is filled in a register and stored once: updating it in memory
    // four bins at a time would wait on its own store every time.
    std::uint64_t word = 0;
    int i = 0;
    for (; i + 4 <= mCount; i += 4) {
        __m128 const a = _mm_loadu_ps(amp + i);
        __m128 const p = _mm_mul_ps(a, a);
        __m128 const counted = _mm_cmpgt_ps(p, floor);
        __m128 const notBelow = _mm_cmpnlt_ps(_mm_mul_ps(_mm_loadu_ps(time + i), d), _mm_mul_ps(th, p));
        word |= static_cast<std::uint64_t>(_mm_movemask_ps(_mm_and_ps(counted, notBelow))) << (i & 63);
        if ((i & 63) == 60) {
            mBits[i >> 6] = word;
            word = 0;
        }
    }
    // At most three bins are left, all in the word being filled.
    for (; i < mCount; ++i) {
        float const p = amp[i] * amp[i];
        if (p > RegionSums::kPowerFloor && !(time[i] * direction < threshold * p))
            word |= std::uint64_t{1} << (i & 63);
    }
    mBits[i >> 6] |= word;
}

int LateBinScreen::firstMarkedFrom(int s) const
{
    s = std::max(s, 0);
    if (s >= mCount)
        return kNone;
    int const words = static_cast<int>(mBits.size());
    int w = s >> 6;
    std::uint64_t bits = mBits[w] & (~std::uint64_t{0} << (s & 63));
    while (bits == 0) {
        if (++w == words)
            return kNone;
        bits = mBits[w];
    }
    return (w << 6) + __builtin_ctzll(bits);
}
