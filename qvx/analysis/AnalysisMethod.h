#pragma once

// What an analysis module runs on every frame: the phase-vocoder analysis and
// the envelope and pitch methods derive from it.

#include "framework/DelaySource.h"

class DataFrame;
class Module_Analyseur;
struct ParametresAnalyseur;

// Run statuses of the analysis methods; their module translates them.
enum AnalysisStatus : int { ISEOF = -1, ISZERO = 0, ISACTIV = 1, ISSKIP = 2, ISLOOP = 3, ISSYNC = 4 };

class AnalysisMethod {
public:
    AnalysisMethod() = default;
    AnalysisMethod(AnalysisMethod const&) = delete;
    AnalysisMethod& operator=(AnalysisMethod const&) = delete;
    virtual ~AnalysisMethod() = default;

    virtual void init(ParametresAnalyseur* params) = 0;
    // in is null when the module asks the method to drain what it holds.
    virtual int run_analysis(DataFrame* in, DataFrame* out) = 0;
    virtual DataFrame* fct_connect(Module_Analyseur* module, DataFrame* in) = 0;
    virtual void fct_print(Module_Analyseur* module) = 0;
    virtual void reset() = 0;
    // What a widened range of the run needs (Module::reserveForRange).
    virtual void reserveForRange() {}
    // What the run's delay computation needs to know of the method.
    virtual DelaySource::AnalysisDelay delayInfo() const { return {}; }

    // The representation code that the module gives its output frames.
    int mCode = 0;
};
