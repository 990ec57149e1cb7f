#pragma once

// The bins of a frame whose energy may lie late in the window, for the
// energy-spread detection. A peak region is late when its power-weighted
// mean time, a quotient of two sums in double, lies past a line; a region
// none of whose bins lies past the line by more than a rounding margin
// cannot be late, however its sums round (the proof is over mark()). Only
// the regions holding a marked bin, a few in a frame, need their sums.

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
    // Whether region [s, e) may be late: it holds a marked bin. Asked for
    // every peak region of a frame, so it keeps the first marked bin after
    // the last start it was asked for, and regions asked in rising order
    // cost a comparison or two each.
    bool anyIn(int s, int e)
    {
        if (mAll)
            return true;
        if (s < mFrom || s > mNext) {
            mFrom = s;
            mNext = firstMarkedFrom(s);
        }
        return mNext < e;
    }

private:
    // The first marked bin at or after s, or kNone.
    int firstMarkedFrom(int s) const;

    static constexpr int kNone = 0x7fffffff;

    // One bit per bin, 64 bins a word.
    std::vector<std::uint64_t> mBits;
    int mCount = 0;
    bool mAll = false;
    // No bin of [mFrom, mNext) is marked, and mNext is, or is kNone.
    int mFrom = kNone;
    int mNext = kNone;
};
