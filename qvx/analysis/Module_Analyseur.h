#pragma once

// The analysis step of a patch: owns one analysis method, hands it every
// input frame and adapts it to the patch protocol (output header, end of
// data, status codes, window tables, printing).

#include "analysis/AnalysisMethod.h"
#include "framework/Module.h"
#include "grelm/CodeNames.h"

class Module_Analyseur : public Module, public DelaySource {
public:
    Module_Analyseur(ParametresAnalyseur* params, Globals* globals, int channel, int track, ModuleTypesE type);
    ~Module_Analyseur() override;

    int run(bool newInput) override;
    void print() override;
    DataFrame* connect(DataFrame* input) override;
    void reset() override;
    void reserveForRange() override
    {
        if (mMethod)
            mMethod->reserveForRange();
    }
    AnalysisDelay analysisDelay() const override { return mMethod ? mMethod->delayInfo() : AnalysisDelay{}; }

    double mDisplacement = 0.0;
    char const* mRunName = nullptr;
    AnalysisMethod* mMethod = nullptr;
    char const* mParamName = nullptr;
    bool mNormalise = false;
    bool mFirstRun = true;
    bool mAnalysisOnly = false;
};

// A module with no method attached yet; the method factories attach theirs.
// A construction failure is fatal.
Module_Analyseur* new_analyseur(ParametresAnalyseur* params, Globals* globals, int channel, int track,
                                ModuleTypesE type);

// The status of the patch protocol for a method's status.
int analysisModuleStatus(int methodStatus);

char const* version_analyse();
