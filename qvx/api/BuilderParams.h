#pragma once

// The parameter records from which the builders write argument vectors.

#include <vector>

namespace qvx_2_99_94 {

enum Transposition_Mode_E : int { TRANSPOSE_TIME = 0, TRANSPOSE_AUTO = 1, TRANSPOSE_FREQ = 2 };
enum MeanEnv_Mode_E : int { MEANENV_POWER = 0, MEANENV_ENERGY = 1, MEANENV_MEANLEVEL = 2 };

// The three values of "-oversamp".
struct OSControlParams {
    double anaOversampling = 0;
    double synOversampling = 0;
    double synSkip = 0;
};

// The channel count and the channels (1-based) whose phases are kept together.
struct ICPSParams {
    int channels = 0;
    std::vector<int> list;
};

struct BasicProcessingParams {
    int version = 0;
    int windowSize = 0;
    int fftOver = 0;
    int inputRate = 0;
    int outputRate = 0;
    bool declareInputRate = false;
    ICPSParams icps;
    bool shape = false;
    // 0 time, 1 auto, 2 freq; 3 no transposition.
    int transpositionMode = 3;
    int remixMode = 0;
    bool transientRemix = false;
};

struct TransposeParams {
    double maxTransposition = 0;
    double resS = 50.0;
};

struct TransDetectParams {
    double thresh = 1.4;
    double G = 2.5;
    double minren = 0;
    double minoff = 0;
    double band[2] = {0, -1};
    double nument = 10;
    double mina = 0;
    double hoff = 0.4;
    double his = -1;
    double evexp = 2;
    double durfac = 1;
    double harmbdValues[5] = {1.5, -1, 1, 0.9, 0};
    int int_ = 5;
    int evstre = 1;
    int harmbdMode = 0;
    bool nosync = true;
    // Asks a multi-analysis for transient records with their frequency bands.
    bool extended = false;
};

struct VufParams {
    double vuf = -4;
    double nument = 6;
    double rth = 0.3;
    double fr[2] = {4000, 12000};
    double fac = 1;
};

struct MA_EnvelopeParams {
    double f0max = 2.0;
    int envmo = 513;
    // 0 true envelope, 2 LPC.
    int type = 0;
    bool envp = false;
    bool envscal = false;
    bool envrd = false;
    bool envglmrk = false;
};

// The slots the envelope group hands out; -1 for none.
struct EnvelopeSlots {
    int f0Max = -1;
    int lpcOrder = -1;
    int envScale[2] = {-1, -1};
    int envWarp = -1;
    int rd = -1;
};

} // namespace qvx_2_99_94
