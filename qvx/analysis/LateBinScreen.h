#pragma once

// The bins of a frame whose energy may lie late in the window, for the
// energy-spread detection. A peak region is late when its power-weighted
// mean time, a quotient of two sums in double, lies past a line; a region
// none of whose bins lies past the line by more than a rounding margin
// cannot be late, however its sums round (the proof is over mark()). Only
// the regions holding a marked bin, a few in a frame, need their sums.

#include <algorithm>
#include <cstdint>
#include <vector>

class LateBinScreen {
public:
    // Room for frames of up to the given number of bins, so that marking allocates nothing.
    void reserve(int bins);

    // Marks the bins [0, count) that may be late: those whose power, the
    // square of their amplitude, lies above the floor and whose time term,
    // times direction (1, or -1 for a frame read backwards), is not surely
    // below the line times the power. Past count no bin is marked. A line
    // too small for the margin's proof marks every region.
    void mark(float const* amp, float const* time, int count, float direction, float line);
    // Whether region [s, e) may be late: it holds a marked bin. Inline, as
    // it is asked for every peak region of a frame.
    bool anyIn(int s, int e) const
    {
        if (mAll)
            return true;
        s = std::max(s, 0);
        e = std::min(e, mCount);
        if (e <= s)
            return false;
        int const first = s >> 6, last = (e - 1) >> 6;
        std::uint64_t const head = ~std::uint64_t{0} << (s & 63);
        std::uint64_t const tail = ~std::uint64_t{0} >> (63 - ((e - 1) & 63));
        if (first == last)
            return (mBits[first] & head & tail) != 0;
        if (mBits[first] & head)
            return true;
        for (int w = first + 1; w < last; ++w)
            if (mBits[w])
                return true;
        return (mBits[last] & tail) != 0;
    }

private:
    // One bit per bin, 64 bins a word.
    std::vector<std::uint64_t> mBits;
    int mCount = 0;
    bool mAll = false;
};
