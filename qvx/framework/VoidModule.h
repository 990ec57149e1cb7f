#pragma once

// A pass-through: its output is a copy of its input at every step.

#include "framework/Module.h"

class VoidModule : public Module {
public:
    VoidModule(Globals* globals, int channel, int track);

    int run(bool newInput) override;
    void print() override;
    DataFrame* connect(DataFrame* input) override;
};
