#pragma once

// The last bin that a frame's sinusoid spectrum covers, from its cut-off;
// with widenToPeaks (shape invariance transposing in the spectrum) at least
// up to the frame's last peak bin.

class DataFrame;

int lastSinBin(DataFrame const& in, double binWidth, bool widenToPeaks);
