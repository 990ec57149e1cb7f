/*
 * Reserves room for the real-time slots and merges slot settings, where NaN means unset.
 */
#include "framework/P_handle.h"

#include <cmath>
#include <limits>

#include "grelm/QVXError.h"

namespace {
// The "@n@" slots of a typical argument vector fit without growing.
constexpr int kRealTimeSlotRoom = 50;
} // namespace

P_handle::P_handle(int, char const*) { rtParams.reserve(kRealTimeSlotRoom); }

P_handle::~P_handle()
{
    outputMutex.reset();
    outputMutexReady = false;
}

void P_handle::mergeRtParams(grelm::Container::GrelmVector<double> const& other)
{
    // Growth fills with NaN so the added slots count as unset.
    if (rtParams.size() < other.size())
        rtParams.resize(other.size(), std::numeric_limits<double>::quiet_NaN());
    for (int i = 0; i < other.size(); ++i) {
        if (std::isnan(other[i]))
            continue;
        // If this slot holds 2 and the other's holds 5, this throws; if this slot is NaN it takes
        // 5; a NaN in the other keeps this value.
        if (!std::isnan(rtParams[i]) && rtParams[i] != other[i])
            throw qvx_2_99_94::InternalError("Conflict between real-time parameters settings\n", -1);
        rtParams[i] = other[i];
    }
}
