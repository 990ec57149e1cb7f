#pragma once

// What one call of the option parser remembers while it walks the argument
// vector, for the steps that derive settings once every option is read.

#include <optional>
#include <string>

struct LeccmdState {
    // Per analysis track (0 main input, 1 second input).
    bool envelopeKind[2] = {};
    // The window size came as "auto" or as a break-point file.
    bool windowAutoOrFile[2] = {};
    bool fftSizeGiven[2] = {};
    // "-P"/"-p": 0 not given, +1 given, -1 given as "n".
    int phaseChoice[2] = {};
    // Which of "-envscal" (1) and "-envscal-no" (2) came last; 0 neither.
    int envScaleLast = 0;
    int transpositionMode = 0;
    bool transncGiven = false;
    bool dilationGiven = false;
    std::optional<std::string> avSfac, avAlpha, avBeta, avRelax, avDet;
    int avGamma = 1;
    bool envpFlags[2] = {};
};
