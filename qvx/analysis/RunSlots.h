#pragma once

#include <algorithm>
#include <cmath>
#include <string>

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
// reach them. A slot that another stage's handlers passed over (still NaN
// in the run) takes the first value given here.
inline void publishSlots(Globals& g, grelm::Container::GrelmVectorDC<double> const& slots)
{
    int const published = std::min(g.rtParams.size(), slots.size());
    for (int i = 0; i < published; ++i)
        if (std::isnan(g.rtParams[i]))
            g.rtParams[i] = slots[i];
    for (int i = g.rtParams.size(); i < slots.size(); ++i)
        g.rtParams.push_back(slots[i]);
}

// A handler counts as active when it varies or starts above 0.
inline bool startsActive(ParameterHandler<false> const& h, grelm::Container::GrelmVectorDC<double> const& slots)
{
    return h.mValid && (h.mSlot >= 0 || h.mTimes.size() > 1 || h(0.0, slots) > 0.0f);
}

// Gives a handler its text. An empty text makes fallback the handler's
// constant with constantFallback, and leaves it unset without.
inline void initHandler(ParameterHandler<false>& h, std::string const& text,
                        grelm::Container::GrelmVectorDC<double>& slots, int channel, float fallback,
                        bool constantFallback)
{
    h.mText = text;
    if (constantFallback)
        h.init_from_local(slots, channel, fallback);
    else
        h.init_nosc_from_local(slots, channel, fallback);
}
