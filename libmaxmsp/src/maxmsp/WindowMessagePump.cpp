/*
 * A clock started at construction rearms itself every 20 ms and sets a qelem, which runs on the
 * main thread and dispatches the pending window messages; destruction unsets the clock before
 * freeing it and the qelem.
 */
#include "maxmsp/WindowMessagePump.h"

#include "gui/MessageLoop.h"

namespace {

constexpr double periodMilliseconds = 20.0;

} // namespace

WindowMessagePump::WindowMessagePump()
    : clock(clock_new(this, reinterpret_cast<method>(&WindowMessagePump::tick)))
    , qelem(qelem_new(this, reinterpret_cast<method>(&WindowMessagePump::dispatch)))
{
    clock_fdelay(clock, periodMilliseconds);
}

WindowMessagePump::~WindowMessagePump()
{
    clock_unset(clock);
    clock_free(clock);
    qelem_free(qelem);
}

void WindowMessagePump::tick(WindowMessagePump* pump)
{
    qelem_set(pump->qelem);
    // Rearming here keeps the pump running until the destructor unsets the clock.
    clock_fdelay(pump->clock, periodMilliseconds);
}

void WindowMessagePump::dispatch(WindowMessagePump*)
{
    wimo::DispatchPendingMessages();
}
