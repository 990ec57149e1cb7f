#pragma once

#include "framework/Globals.h"
#include "grelm/GrelmVectorDC.h"

// The run's real-time values in the form the parameter handlers read them.
inline grelm::Container::GrelmVectorDC<double> runSlots(Globals const& g)
{
    grelm::Container::GrelmVectorDC<double> slots;
    slots.resize(g.rtParams.size());
    for (int i = 0; i < slots.size(); ++i)
        slots[i] = g.rtParams[i];
    return slots;
}
