#pragma once

// Times every transform size of a range, ours through a one-entry cache beside FFTW's
// planned with FFTW_MEASURE, in both precisions and the four kinds, and prints the worst
// ratios of ours over FFTW's, each measured again before it is printed.
int runFftSweep(int first, int last, int every, int worst);
