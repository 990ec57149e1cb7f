#pragma once

// The F0 analysis method ("-Af0"): the phase-vocoder analysis it inherits
// gives each frame's amplitude spectrum, the F0 estimator ranks candidates
// on it, a running median optionally smooths the chosen results, and each
// output data frame (data kind 6) holds four floats per reported candidate:
// F0, score, harmonic amplitude and a quality value.

#include <memory>
#include <string>
#include <utility>

#include "analysis/Fft.h"
#include "envelope/ConfidenceRater.h"
#include "envelope/F0.h"
#include "grelm/GrelmVector.h"
#include "grelm/QVXQueue.h"

class analyseurf0 : public Fft {
public:
    using Entry = std::pair<VelmoraF0::struct_resultats, double>;

    // The confidence rater's settings as the options give them.
    struct RaterSettings {
        bool requested = false;
        bool demodulate = false;
        int windowFactor = 4;
        int partials = 10;
        double quantStep = 1.2;
    };

    // The values of the option string, with their defaults.
    struct Options {
        double anaMin = -1.0;
        double anaMax = 3500.0;
        double erbFreq = 229.0;
        double antiWeight = 1.0;
        double preExp = 1.0;
        bool preExpGiven = false;
        double iprimesWeight = 1.0;
        double diffStatWeight = 1.0;
        double maxAbsFreqDif = 0.9;
        double dfStd = 0.3;
        double envWeight = 0.14;
        double matchWeight = 0.26;
        double f0Min = 50.0;
        double centroidNorm = 40.0;
        double f0Max = 1000.0;
        double wfExp = 0.5;
        bool peakSalience = false;
        bool peakSalienceGiven = false;
        bool dip = false;
        bool viterbi = false;
        bool histogram = true;
    };

    analyseurf0(Module_Analyseur* owner, int channel);
    ~analyseurf0() override;

    void init(ParametresAnalyseur* params) override;
    int run_analysis(DataFrame* in, DataFrame* out) override;
    DataFrame* fct_connect(Module_Analyseur* module, DataFrame* in) override;
    void fct_print(Module_Analyseur* module) override;
    void reset() override;

    // The settings the option string gave (the F0 limits as connection
    // narrowed them), the estimator they set and the rater, for observing.
    Options const& options() const { return mOptions; }
    RaterSettings const& raterSettings() const { return mRater; }
    int smoothLength() const { return mSmoothLength; }
    int candidates() const { return mCandidates; }
    VelmoraF0::F0 const& estimator() const { return *mEstimator; }
    ConfidenceRater const* rater() const { return mRaterObject.get(); }

private:
    void parseOptions(std::string const& text);
    // One token of the option string, by kind: the estimator's settings,
    // the module's own (smoothing, threshold, candidates, subdivision) and
    // the confidence rater's; false when the token is not of the kind.
    static bool estimatorOption(Options& o, std::string const& t);
    bool moduleOption(std::string const& t);
    static bool raterOption(RaterSettings& r, std::string const& t);
    // The row of the tables that the frame reports.
    int chosenRow() const;
    void writeResults(DataFrame* out, int row) const;
    // The smoothing's output for this step; the status to return.
    int smoothedOutput(DataFrame* out, int status);
    Entry& entryAt(int index);
    void queueEntry(VelmoraF0::struct_resultats const& result, double time);

    DataFrame* mAnaFrame = nullptr;
    grelm::Container::GrelmVector<float> mSpectrum;
    qvx_2_99_94::QVXQueue<Entry> mSmoothQueue;
    // The read cursor: entries from the front of the smoothing queue.
    int mCursor = 0;
    grelm::Container::GrelmVector<float> mMedianWork;
    grelm::Container::GrelmVector<int> mMedianOrder;
    int mSmoothLength = 1;
    int mQueued = 0;
    int mOutputCount = 0;
    int mCandidates = 1;
    double mSubdivision = 4.0;
    std::unique_ptr<VelmoraF0::F0> mEstimator;
    VelmoraF0::ResultRow mTable[3];
    VelmoraF0::ResultRow mTable2[3];
    RaterSettings mRater;
    Options mOptions;
    std::unique_ptr<ConfidenceRater> mRaterObject;
};

char const* version_f0();
