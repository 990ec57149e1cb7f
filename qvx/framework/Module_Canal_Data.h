#pragma once

// An input channel that takes analysis data instead of sound: a source at
// the head of its patch whose frames hold spectra. Only the memory kind
// (Module_Canal_Data_Mem) is built; the file kind is absent from this build.

#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/Module_Canal_Base.h"

class ModulationState;
struct Module_Horloge;

class Module_Canal_Data : public Module_Canal_Base {
public:
    static ModuleID mCanalDataID;
    static constexpr std::int64_t kOpenEnd = std::int64_t{1} << 62;

    Module_Canal_Data(Globals* globals, int type, int channel, int track);
    ~Module_Canal_Data() override;

    Module* matchesType(ModuleID const& id) override;
    DataFrame* connect(DataFrame* input) override;
    void reset() override;
    bool is_forward() override { return true; }

    Module_Horloge* mClock = nullptr;
    int mFirstRun = 1;
    double mRangeStart = 0;
    std::int64_t mRangeStartSamples = 0;
    double mRangeEnd = static_cast<double>(kOpenEnd);
    std::int64_t mRangeEndSamples = kOpenEnd;
    std::int64_t mReadPos = 0;
    float mHop = 0;
    int mWindow = 0;
    int mFftSize = 0;
    std::FILE* mFile = nullptr;
    std::string mDataName;
    ModulationState* mModulation = nullptr;
};
