#pragma once

// Set-up steps that every input channel of a track takes when it is built:
// the FFT size that its windows need, the run's default output description
// and the track's voiced/unvoiced curves.

struct Globals;
struct ParametresAnalyseur;
struct ParametresCanal;
class MBPF;

// Raises the FFT size to the smallest power of two of at least windowLength
// samples, times the oversampling factor asked for (which is then used up,
// and refused with the range error of "-Np" when the size would pass 2^30);
// a negative oversampling exponent only warns, showing shownLength.
void fitFftSizeToWindow(ParametresAnalyseur& analysis, int windowLength, int shownLength);
// The output description a run takes when it asks for none: every input
// channel, or the one channel chosen.
void setDefaultOutputFile(Globals& globals, ParametresCanal& params, bool oneChannel);
// Channel 0 reads the track's voiced/unvoiced file (fatal when it gives no
// points); every channel maps itself into it, and a single negative constant
// tells the run to estimate the limit itself.
void readVufFile(Globals& globals, MBPF& curves, char const* name, int channel);
