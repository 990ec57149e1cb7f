#pragma once

// A clock record for outside callers: a time between a start and an end,
// and a rule that reports progress through the library's callback table at
// most once per step of change. Nothing in the library advances it.

struct Globals;

struct Module_Horloge {
    double startTime;
    double step;
    double endTime;
    double currentTime;
    double lastReported;
    char* indent;
    // Bit 0: the configured step was negative; bit 1: a line feed to standard error after each report.
    int flags;
};

Module_Horloge* new_horloge(double start, double end, int indentLength, double step);
float WhatTimeIsIt(Module_Horloge* clock);
float IncrTime(Module_Horloge* clock, float dt);
void HorlogeSetTime(Module_Horloge* clock, float t);
void HorlogeSetStartTime(Module_Horloge* clock, float t);
// Reports the time when it has moved by at least a step since the last report.
void PrintTime(Globals* globals, Module_Horloge* clock);
void delete_horloge(Module_Horloge* clock);
char const* version_horloge();
