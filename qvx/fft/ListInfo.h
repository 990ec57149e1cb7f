#pragma once

#include "fft/MacFFTInfo.h"
#include "fft/OUInfo.h"
#include "fft/fft_info.h"
#include "fft/libfft.h"

namespace libfft_implementation {

// The plan-list holder: plans made ahead of time and owned by one caller, who then
// transforms without locks and without allocation. A transform of a size the list lacks fails.
class ListInfo : public fft_list_s {
public:
    ListInfo() : fft_list_s{1} {}
    ListInfo(const ListInfo&) = delete;
    ListInfo& operator=(const ListInfo&) = delete;

    // Adds (or, when `search`, finds) the DCT and power-of-two plans of size n, and for
    // sizes that are not powers of two the mixed-radix plan, each with a free work space.
    void prealloc_float(int n, bool search);
    void prealloc_double(int n, bool search);

    // Declared in creation order, so torn down in the reverse one.
    fft_info<OUInfo<float, LocalBase>, float, LocalBase> mDctFloat;
    fft_info<OUInfo<double, LocalBase>, double, LocalBase> mDctDouble;
    fft_info<MacFFTInfo<float, LocalBase>, float, LocalBase> mMacFloat;
    fft_info<MacFFTInfo<double, LocalBase>, double, LocalBase> mMacDouble;
    fft_local_info<float> mNetLibFloat;
    fft_local_info<double> mNetLibDouble;
};

// The tables of one sample type, for code written once over float and double.
inline auto& listDctTable(ListInfo& list, float) { return list.mDctFloat; }
inline auto& listDctTable(ListInfo& list, double) { return list.mDctDouble; }
inline auto& listMacTable(ListInfo& list, float) { return list.mMacFloat; }
inline auto& listMacTable(ListInfo& list, double) { return list.mMacDouble; }
inline auto& listNetLibTable(ListInfo& list, float) { return list.mNetLibFloat; }
inline auto& listNetLibTable(ListInfo& list, double) { return list.mNetLibDouble; }

} // namespace libfft_implementation
