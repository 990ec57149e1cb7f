#pragma once

// The sink of each channel's patch in an embedded run: stores the channel's
// samples into the run handle's output buffer, from which the public
// interface reads them. The last channel's module also sizes the buffer,
// marks the end of the stream and reports how far the output has come in
// input samples. The first delivered samples end the start-up oversampling.

#include "framework/Module.h"

class Ocanal_Mem : public Module {
public:
    Ocanal_Mem(Globals* globals, int channel);

    int run(bool newInput) override;
    void print() override;
    DataFrame* connect(DataFrame* input) override;
    void reset() override;

private:
    bool isLastChannel() const;
};

// Refuses an output format other than 32-bit float samples.
Ocanal_Mem* new_ocanal_mem(Globals* globals, int channel);
char const* version_ocanalmem();
