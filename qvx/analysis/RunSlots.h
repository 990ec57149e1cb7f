#pragma once

#include "framework/Globals.h"
#include "grelm/GrelmVectorDC.h"
#include "grelm/ParameterHandler.h"

// The run's real-time values in the form the parameter handlers read them.
inline grelm::Container::GrelmVectorDC<double> runSlots(Globals const& g)
{
    grelm::Container::GrelmVectorDC<double> slots;
    slots.resize(g.rtParams.size());
    for (int i = 0; i < slots.size(); ++i)
        slots[i] = g.rtParams[i];
    return slots;
}

// Grows the run's real-time values to every slot that handlers initialised
// from slots name (new ones with the handlers' first values), so that the
// frames carry those slots, where the handlers read them, and the setters
// reach them.
inline void publishSlots(Globals& g, grelm::Container::GrelmVectorDC<double> const& slots)
{
    for (int i = g.rtParams.size(); i < slots.size(); ++i)
        g.rtParams.push_back(slots[i]);
}

// A handler counts as active when it varies or starts above 0.
inline bool startsActive(ParameterHandler<false> const& h, grelm::Container::GrelmVectorDC<double> const& slots)
{
    return h.mValid && (h.mSlot >= 0 || h.mTimes.size() > 1 || h(0.0, slots) > 0.0f);
}
