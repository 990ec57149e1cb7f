#pragma once

#include "ext.h"

// While an object has windows, the host's main thread runs JUCE's waiting
// messages (the windows' timers and repaints, and the window messages handed
// over from other threads) every 20 ms of host time: the scheduler's clock
// sets a qelem, and the qelem runs on the main thread. Made and freed on the
// main thread.
class WindowMessagePump {
public:
    WindowMessagePump();
    ~WindowMessagePump();
    WindowMessagePump(WindowMessagePump const&) = delete;
    WindowMessagePump& operator=(WindowMessagePump const&) = delete;

private:
    static void tick(WindowMessagePump* pump);
    static void dispatch(WindowMessagePump* pump);

    t_clock* clock;
    t_qelem* qelem;
};
