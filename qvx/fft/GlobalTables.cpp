/*
 * Defines the six process-wide plan tables; constinit makes each constant-initialised, so none
 * waits on dynamic initialisation.
 */
#include "fft/GlobalTables.h"

namespace libfft_implementation {

constinit GlobalDctTableF _fft_global_ouinfo_f;
constinit GlobalDctTableD _fft_global_ouinfo_d;
constinit GlobalMacTableF _fft_global_macinfo_f;
constinit GlobalMacTableD _fft_global_macinfo_d;
constinit GlobalNetLibTableF _fft_global_netlibinfo_f;
constinit GlobalNetLibTableD _fft_global_netlibinfo_d;

} // namespace libfft_implementation
