#include "framework/P_handle.h"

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
