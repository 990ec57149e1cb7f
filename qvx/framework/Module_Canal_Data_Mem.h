#pragma once

// The analysis-data input whose spectra the caller writes, one per step,
// into the track's input data vector. Its frames advance by the track's
// step in samples and carry the time map of a window of the track's size.

#include "framework/Module_Canal_Data.h"

struct ParametresAnalyseur;
struct ParametresCanal;

class Module_Canal_Data_Mem : public Module_Canal_Data {
public:
    Module_Canal_Data_Mem(Globals* globals, ParametresCanal* pc, ParametresAnalyseur* pa, int channel, int track);

    int run(bool newInput) override;
    void print() override;
    void reset() override;
};

Module_Canal_Data_Mem* new_canal_data_mem(Globals* globals, ParametresCanal* pc, ParametresAnalyseur* pa, int channel,
                                          int track);
char const* version_datamem();
