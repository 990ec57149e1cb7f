#pragma once

#include "fft/MacFFTInfo.h"
#include "fft/NetLibInfo.h"
#include "fft/OUInfo.h"
#include "fft/fft_info.h"

namespace libfft_implementation {

using GlobalDctTableF = fft_global_info<OUInfo<float, GlobalBase>, float>;
using GlobalDctTableD = fft_global_info<OUInfo<double, GlobalBase>, double>;
using GlobalMacTableF = fft_global_info<MacFFTInfo<float, GlobalBase>, float>;
using GlobalMacTableD = fft_global_info<MacFFTInfo<double, GlobalBase>, double>;
using GlobalNetLibTableF = fft_global_info<NetLibInfo<float, GlobalBase>, float>;
using GlobalNetLibTableD = fft_global_info<NetLibInfo<double, GlobalBase>, double>;

// The six process-wide plan tables, constructed in this order and destroyed in reverse.
extern GlobalDctTableF _fft_global_ouinfo_f;
extern GlobalDctTableD _fft_global_ouinfo_d;
extern GlobalMacTableF _fft_global_macinfo_f;
extern GlobalMacTableD _fft_global_macinfo_d;
extern GlobalNetLibTableF _fft_global_netlibinfo_f;
extern GlobalNetLibTableD _fft_global_netlibinfo_d;

// The tables of one sample type, for code written once over float and double.
inline GlobalDctTableF& globalDctTable(float) { return _fft_global_ouinfo_f; }
inline GlobalDctTableD& globalDctTable(double) { return _fft_global_ouinfo_d; }
inline GlobalMacTableF& globalMacTable(float) { return _fft_global_macinfo_f; }
inline GlobalMacTableD& globalMacTable(double) { return _fft_global_macinfo_d; }
inline GlobalNetLibTableF& globalNetLibTable(float) { return _fft_global_netlibinfo_f; }
inline GlobalNetLibTableD& globalNetLibTable(double) { return _fft_global_netlibinfo_d; }

} // namespace libfft_implementation
