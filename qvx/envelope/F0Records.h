#pragma once

// The records the F0 estimator reads and writes: spectrum bins, spectral
// peaks, histogram peaks and ranked results.

namespace VelmoraF0 {

// One spectrum bin: the linear amplitude and a value the estimator never reads.
struct struct_fft {
    float ampl;
    float phase;
};

// A spectral peak. The peak lists are 1-based; entry 0 is a sentinel at 0 Hz,
// 0 dB and linear amplitude 1 that stands for a missing harmonic.
struct struct_pics {
    float freq;
    float ampl_db;
    float ampl_lin;
    float salience;
};

// A maximum of the harmonic histogram: its row and, once taken, the F0 taken from it.
struct struct_pics_histo {
    int k;
    float f0;
};

// One F0 result; a table is 3 rows of 5, f0 0 marking an empty slot.
struct struct_resultats {
    float f0;
    float score;
    float ampl_reelle;
    float coeff_bon_pitch;
};

using ResultRow = struct_resultats[5];

} // namespace VelmoraF0
