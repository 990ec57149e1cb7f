#pragma once

// What a module of a built run tells the run's delay computation about
// itself. The run record lies below the analysis and the resampler, so it
// asks them through this interface, which their modules implement.

class DelaySource {
public:
    struct AnalysisDelay {
        bool preservesTransients = false;
        // The transient look-ahead, in seconds per window sample.
        double lookahead = 0.0;
        bool estimatesVuf = false;
    };

    virtual ~DelaySource() = default;
    virtual AnalysisDelay analysisDelay() const { return {}; }
    // The resampler's filter half length, in samples.
    virtual int filterHalfLength() const { return 0; }
};
