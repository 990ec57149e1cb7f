#pragma once

// Binding of a window set's peak estimators into the run record, shared by
// the owners of a peak stage (the analysis method and the synthesis module).

struct Globals;

// When the set's first estimator is still missing, makes one per window of
// the set for FFT size N: oversampling f = max(1, target / (N / L)), table
// size N f, slopes K up to S. Runs under the set's window mutex.
// A table past 2^30 values (it overflows int from a target of about 2^21 and
// holds 800 MB long before) is refused for every owner with a ParameterError
// naming `owner`, whether or not the set is bound already.
void bindPeakEstimators(Globals& globals, int windowSet, int fftSize, int slopeCount, double maxSlope,
                        int oversamplingTarget, char const* owner);
