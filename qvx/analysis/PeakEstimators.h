#pragma once

// Binding of a window set's peak estimators into the run record, shared by
// the owners of a peak stage (the analysis method and the synthesis module).

struct Globals;

// When the set's first estimator is still missing, makes one per window of
// the set for FFT size N: oversampling f = max(1, target / (N / L)), table
// size N f, slopes K up to S. Runs under the set's window mutex.
void bindPeakEstimators(Globals& globals, int windowSet, int fftSize, int slopeCount, double maxSlope,
                        int oversamplingTarget);
