/*
 * Creates, reads, sets and frees clock records, and throttles progress reports. PrintTime calls
 * the optional reportProgress callback only when the time has moved by at least a step since the
 * last report, and updates lastReported only then. Nothing here advances the time on its own.
 */
#include "framework/Module_Horloge.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "framework/Globals.h"
#include "grelm/LangMessages.h"
#include "grelm/QVXCallbacks.h"

Module_Horloge* new_horloge(double start, double end, int indentLength, double step)
{
    // Allocated with calloc and freed with free, so only delete_horloge may release it.
    auto* clock = static_cast<Module_Horloge*>(std::calloc(1, sizeof(Module_Horloge)));
    // indentLength tabs and a terminating zero.
    char* indent = clock ? static_cast<char*>(std::calloc(static_cast<std::size_t>(indentLength) + 1, 1)) : nullptr;
    if (!indent) {
        std::free(clock);
        MessageDie("\n*** ERROR: %s\n", LookupMessage("horloge:allocerror"));
    }
    for (int i = 0; i < indentLength; ++i)
        indent[i] = '\t';
    // The sign of step is kept in bit 0 and its magnitude in step.
    clock->flags = step < 0 ? 1 : 0;
    clock->startTime = start;
    clock->currentTime = start;
    // Very negative, so the first PrintTime reports once the time is at least a step above it.
    clock->lastReported = -4.611686018427388e18;
    clock->endTime = end;
    clock->step = std::fabs(step);
    clock->indent = indent;
    return clock;
}

float WhatTimeIsIt(Module_Horloge* clock)
{
    return static_cast<float>(clock->currentTime);
}

float IncrTime(Module_Horloge* clock, float dt)
{
    clock->currentTime += dt;
    return static_cast<float>(clock->currentTime);
}

void HorlogeSetTime(Module_Horloge* clock, float t)
{
    clock->currentTime = t;
}

void HorlogeSetStartTime(Module_Horloge* clock, float t)
{
    clock->startTime = t;
}

void PrintTime(Globals* globals, Module_Horloge* clock)
{
    double const now = clock->currentTime;
    double const last = clock->lastReported;
    // With step 0.5 and last 1.0, now 1.4 reports nothing and 1.5 reports; falling times work the
    // same way.
    if ((now > last && now >= last + clock->step) || (now < last && now <= last - clock->step)) {
        if (gQVXCallbacks.reportProgress)
            gQVXCallbacks.reportProgress(globals, clock->startTime, clock->endTime - clock->startTime, now, clock);
        clock->lastReported = now;
    }
    if (clock->flags & 2)
        std::fputc('\n', stderr);
}

void delete_horloge(Module_Horloge* clock)
{
    if (!clock)
        return;
    std::free(clock->indent);
    std::free(clock);
}

char const* version_horloge()
{
    return "horloge 2.99.94";
}
