#pragma once

// The sample input of an embedded run: one per channel and input track. It
// reads the interleaved samples that the public interface writes into the
// track's ring in the run handle, cuts one frame (a window centred on the
// read position, or a chunk as long as the step) per step, hands the
// frame the time map's values for its segment, and tells the run handle
// how many new sample frames it needs before the next step.

#include "framework/Module_Canal.h"
#include "grelm/GrelmVectorAR.h"

struct ParametresCanal;

class Canal_Num_Mem : public Module_Canal {
public:
    Canal_Num_Mem(Globals* globals, ParametresCanal* params, int channel, int track);

    int run(bool newInput) override;
    void print() override;
    DataFrame* connect(DataFrame* input) override;
    void reset() override;
    bool is_forward() override { return true; }
    int get_depl(double& displacement) override;

    double mFixedStep = 32;
    grelm::Container::GrelmVectorAR<double, 5> mUserData;
    bool mAtBreakPoint = false;
    double mNextBreakPoint = 0;

private:
    // The first sample of the current frame: the window's start, or the chunk's.
    std::int64_t firstSample() const;
    // Copies the newest mWinLength frames of this channel from the ring; true when all are 0.
    bool readRing();
    // Writes the frames still required as zeros into the ring.
    void padRing();
    // The samples of the current frame before the end of the input; -1 while
    // the end is not known. Silence before the start counts as input.
    int fillCount() const;
    void setFirstFrameValues();
    void setSegmentValues();
    void publishRequiredFrames(int frames);
};

Canal_Num_Mem* new_canal_num_mem(Globals* globals, ParametresCanal* params, int channel, int track);
void delete_canal_num_mem(Module* m);
