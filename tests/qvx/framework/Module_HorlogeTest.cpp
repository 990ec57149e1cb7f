/*
 * Checks the Module_Horloge clock: the fields set at construction, the time setters and getters,
 * and the progress reports PrintTime sends through gQVXCallbacks.reportProgress, collected here
 * into a static list.
 */
#include "framework/Module_Horloge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/Globals.h"
#include "grelm/QVXCallbacks.h"

namespace {

struct Report {
    double start, length, current;
};
std::vector<Report>& reports()
{
    // A function-local static, so record, a plain function fit for the callback slot, can store
    // into it.
    static std::vector<Report> r;
    return r;
}
void record(P_handle*, double start, double length, double current, void*)
{
    reports().push_back({start, length, current});
}

TEST(Module_HorlogeTest, NewClock)
{
    // Start 1.5, end 10, indent 3 and step -0.25: the clock keeps a step of 0.25 and three tabs.
    Module_Horloge* c = new_horloge(1.5, 10, 3, -0.25);
    EXPECT_EQ(c->flags, 1);
    EXPECT_EQ(c->step, 0.25);
    EXPECT_EQ(c->startTime, 1.5);
    EXPECT_EQ(c->currentTime, 1.5);
    EXPECT_EQ(c->lastReported, -4.611686018427388e18);
    EXPECT_STREQ(c->indent, "\t\t\t");
    // IncrTime adds to the current time and returns it: 1.5 + 0.5 = 2.
    EXPECT_EQ(IncrTime(c, 0.5f), 2.0f);
    HorlogeSetTime(c, 4.f);
    EXPECT_EQ(WhatTimeIsIt(c), 4.f);
    HorlogeSetStartTime(c, 0.5f);
    EXPECT_EQ(c->startTime, 0.5);
    delete_horloge(c);
    delete_horloge(nullptr);
}

TEST(Module_HorlogeTest, ReportsOncePerStepOfChange)
{
    auto const saved = gQVXCallbacks.reportProgress;
    // The global callback is swapped in and restored before the asserts, so a failing assert
    // cannot leave record installed.
    gQVXCallbacks.reportProgress = &record;
    reports().clear();
    Module_Horloge* c = new_horloge(1, 9, 0, 0.5);
    // The first call reports 1. The repeat at 1 and the move to 1.25 are less than the 0.5 step
    // and stay silent. 1.5 is reported, and so is the jump back to 0.5, making three reports.
    PrintTime(nullptr, c);
    PrintTime(nullptr, c);
    IncrTime(c, 0.25f);
    PrintTime(nullptr, c);
    IncrTime(c, 0.25f);
    PrintTime(nullptr, c);
    HorlogeSetTime(c, 0.5f);
    PrintTime(nullptr, c);
    gQVXCallbacks.reportProgress = saved;
    ASSERT_EQ(reports().size(), 3u);
    EXPECT_EQ(reports()[0].current, 1);
    EXPECT_EQ(reports()[0].start, 1);
    EXPECT_EQ(reports()[0].length, 8) << "the callback gets start and length";
    EXPECT_EQ(reports()[1].current, 1.5);
    EXPECT_EQ(reports()[2].current, 0.5);
    delete_horloge(c);
}

} // namespace
