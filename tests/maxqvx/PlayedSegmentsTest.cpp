#include "PlayedSegments.h"
#include "ScheduledMarkers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using maxqvx::PlayedSegments;
using maxqvx::PlaySegment;
using maxqvx::ScheduledMarkers;
using maxqvx::SegmentQueue;
using maxqvx::SegmentValues;

SegmentValues values(double begin)
{
    return {.begin = begin, .end = begin + 100, .loop = 0, .stretch = 1 + begin / 1000};
}

// The begins of the segments the queue holds, oldest first, taken off it.
std::vector<double> drain(SegmentQueue& queue)
{
    std::vector<double> begins;
    queue.applyCommands([](const PlaySegment&) {});
    while (PlaySegment* s = queue.takeOldest()) {
        begins.push_back(s->begin);
        queue.release(s);
    }
    return begins;
}

// A frame maps to the segment it was fed in and to the first marker
// scheduled after it; the segments read after it go back in front of the
// queue, in order, before what was still queued.
TEST(PlayedSegmentsTest, TheSegmentsReadAfterTheFrameHeardGoBackInFrontOfTheQueue)
{
    SegmentQueue queue;
    for (double begin : {1000.0, 2000.0, 3000.0, 4000.0})
        queue.append(begin, begin + 100, -1, false);
    queue.applyCommands([](const PlaySegment&) {});
    PlayedSegments played(queue);
    played.restart(0, values(0));
    for (int64_t at : {100, 200, 300}) {
        played.marked(at, at / 100);
        PlaySegment* record = queue.takeOldest();
        ASSERT_NE(record, nullptr);
        played.switched(at, static_cast<int32_t>(record->begin), values(record->begin), record);
    }
    played.heard(150);
    PlayedSegments::Heard heard {};
    struct Case {
        double index;
        double begin;
        bool newest;
        int64_t firstMarker;
    };
    // Before the oldest kept segment (let go once heard past), its own.
    const Case cases[] = {{50, 1000, false, 2}, {150, 1000, false, 2}, {200, 2000, false, 3},
                          {250, 2000, false, 3}, {300, 3000, true, -1}, {1e9, 3000, true, -1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(played.segmentAt(c.index, heard)) << c.index;
        EXPECT_EQ(heard.values.begin, c.begin) << c.index;
        EXPECT_EQ(heard.values.stretch, 1 + c.begin / 1000) << c.index;
        EXPECT_EQ(heard.newest, c.newest) << c.index;
        EXPECT_EQ(heard.firstMarker, c.firstMarker) << c.index;
    }
    played.putBackAfter(150);
    EXPECT_EQ(drain(queue), (std::vector<double> {2000, 3000, 4000}));
}

// A jump forgets the segments played before it, and the records held go
// back to the queue's spares, not to its front. A frame heard before the
// jump maps to the jump's target, from its first buffer frame, and to the
// markers scheduled before the jump that have not been heard: a new run
// made then plays the target and takes those markers back.
TEST(PlayedSegmentsTest, AJumpGivesTheRecordsBackAndKeepsTheMarkersNotHeard)
{
    SegmentQueue queue;
    queue.append(1000, 1100, -1, false);
    queue.applyCommands([](const PlaySegment&) {});
    {
        PlayedSegments played(queue);
        played.restart(0, values(0));
        played.marked(100, 7);
        played.switched(100, 44100, values(1000), queue.takeOldest());
        played.marked(300, 8);
        played.jumped(500, 220500, values(5000));
        played.heard(200);
        PlayedSegments::Heard heard {};
        ASSERT_TRUE(played.segmentAt(200, heard));
        EXPECT_EQ(heard.values.begin, 5000);
        EXPECT_EQ(heard.start, 500);
        EXPECT_EQ(heard.position, 220500);
        EXPECT_TRUE(heard.newest);
        EXPECT_EQ(heard.firstMarker, 8);
        played.switched(600, 44100, values(1000), nullptr);
        played.putBackAfter(200);
    }
    EXPECT_TRUE(drain(queue).empty());
}

// Empty segments read past take no record of their own, however many there
// are: a frame of the segment before them is still found, not the newest
// even where only empty ones follow it, and they go back to the queue in
// the order read, between the segments around them.
TEST(PlayedSegmentsTest, EmptySegmentsReadPastGoWithTheSegmentBeforeThem)
{
    SegmentQueue queue;
    for (int i = 0; i < 200; ++i)
        queue.append(10000 + i, 0, -1, false);
    queue.append(3000, 3100, -1, false);
    for (int i = 0; i < 3; ++i)
        queue.append(20000 + i, 0, -1, false);
    queue.applyCommands([](const PlaySegment&) {});
    PlayedSegments played(queue);
    played.restart(0, values(0));
    auto readPast = [&](int count) {
        for (int i = 0; i < count; ++i)
            played.skipped(queue.takeOldest());
    };
    readPast(200);
    PlaySegment* record = queue.takeOldest();
    played.switched(500, 132300, values(3000), record);
    PlayedSegments::Heard heard {};
    ASSERT_TRUE(played.segmentAt(100, heard));
    EXPECT_EQ(heard.values.begin, 0);
    EXPECT_FALSE(heard.newest);
    ASSERT_TRUE(played.segmentAt(600, heard));
    EXPECT_TRUE(heard.newest);
    readPast(3);
    ASSERT_TRUE(played.segmentAt(600, heard));
    EXPECT_FALSE(heard.newest);

    played.putBackAfter(100);
    std::vector<double> expected;
    for (int i = 0; i < 200; ++i)
        expected.push_back(10000 + i);
    expected.push_back(3000);
    for (int i = 0; i < 3; ++i)
        expected.push_back(20000 + i);
    EXPECT_EQ(drain(queue), expected);
}

// Markers go out in the order they were issued: one due before a marker
// issued earlier sends that one first, and a marker already sent so is not
// sent again at its own time. One whose kind is no longer kept when it is
// overtaken, with more than 4096 issued after it, goes out at its own time.
TEST(PlayedSegmentsTest, MarkersGoOutInTheOrderTheyWereIssued)
{
    struct Case {
        const char* name;
        std::vector<int32_t> kinds;  // issued, serial 0 first
        std::vector<int64_t> due;    // the serials in the order they fall due
        std::vector<int64_t> passed; // what the marker calls pass on, in order
    };
    const Case cases[] = {
        {"in order", {1, 2, 4}, {0, 1, 2}, {0, 1, 2}},
        {"the last first", {2, 2, 4}, {2, 0, 1}, {0, 1, 2}},
        {"the middle first", {1, 1, 1, 1}, {2, 0, 3, 1}, {0, 1, 2, 3}},
        {"two overtake one", {2, 1, 3}, {1, 2, 0}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScheduledMarkers markers;
        for (int32_t kind : c.kinds)
            markers.issue(kind);
        std::vector<int64_t> passed;
        for (int64_t serial : c.due)
            markers.due(serial, c.kinds[static_cast<size_t>(serial)], [&](int32_t kind, int64_t s) {
                EXPECT_EQ(kind, c.kinds[static_cast<size_t>(s)]) << s;
                passed.push_back(s);
            });
        EXPECT_EQ(passed, c.passed);
    }

    ScheduledMarkers flood;
    for (int i = 0; i < 5000; ++i)
        flood.issue(1);
    std::vector<int64_t> passed;
    auto pass = [&](int32_t, int64_t s) { passed.push_back(s); };
    flood.due(4999, 4, pass);
    ASSERT_EQ(passed.size(), 4096u);
    EXPECT_EQ(passed.front(), 5000 - 4096);
    EXPECT_EQ(passed.back(), 4999);
    passed.clear();
    for (int64_t serial : {5, 4000, 903, 904})
        flood.due(serial, 1, pass);
    EXPECT_EQ(passed, (std::vector<int64_t> {5, 903}));
}

// Markers taken back stay taken back through later ranges; the ones before
// and after a range go out.
TEST(PlayedSegmentsTest, MarkersTakenBackAreTheRangeFromTheFirstToTheLastIssued)
{
    ScheduledMarkers markers;
    for (int i = 0; i < 5; ++i)
        markers.issue(1);
    markers.takeBackFrom(2);
    markers.takeBackFrom(7); // nothing issued from 7 on yet
    for (int i = 0; i < 3; ++i)
        markers.issue(1);
    markers.takeBackFrom(6);
    for (int64_t serial = 0; serial < 9; ++serial)
        EXPECT_EQ(markers.takenBack(serial), serial == 2 || serial == 3 || serial == 4 || serial == 6 || serial == 7)
            << serial;
}

} // namespace
