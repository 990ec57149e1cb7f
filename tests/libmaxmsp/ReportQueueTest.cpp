/*
 * Tests maxmsp::ReportQueue, which takes reports made on any thread and delivers them from the
 * main thread through the object's dump outlet and console. Reports from other threads wait until
 * the main thread either sends a report of its own or runs its queue through session->idle(). They
 * then leave in the order they were made. The tests also count allocations and lock waits around
 * the audio-thread calls, push past the queue's fixed room, and check that Close discards what
 * waits.
 */
#include "AllocationCounter.h"
#include "BindingFixture.h"
#include "WaitCounter.h"

#include "maxmsp/ReportQueue.h"

#include "osc/OscAddressPattern.h"

#include <gmock/gmock.h>

#include <memory>
#include <thread>

using testing::ElementsAre;
using testing::IsEmpty;

namespace maxmsptest {

namespace {

class ReportQueueTest : public BindingFixture {
protected:
    static kvx::OscMessage progress(double value) { return kvx::OscMessage(kvx::OscAddressPattern("/progress"), value); }
};

TEST_F(ReportQueueTest, ReportsFromOtherThreadsWaitForTheMainThreadInOrder)
{
    maxhost::Box& box = probe();
    maxmsp::ReportQueue reports(box.object());
    // Four kinds of report from a thread other than main: messages, a console warning and a bang.
    std::thread producer([&] {
        reports.Send(progress(0));
        reports.Post(kvx::HostNotifier::Notification::warning, "slow disk");
        reports.Send(progress(50));
        reports.Bang();
    });
    producer.join();
    std::vector<maxhost::OutletEvent> const early = events();
    EXPECT_THAT(early, IsEmpty()) << "nothing leaves from the producing thread";

    // A Send from the main thread first delivers everything waiting and then its own message, so
    // the earlier reports keep their place.
    reports.Send(progress(100));
    std::vector<maxhost::OutletEvent> const all = events();
    ASSERT_EQ(all.size(), 4u);
    // Each event records the thread it left on; all four leave on the main thread.
    for (maxhost::OutletEvent const& e : all)
        EXPECT_EQ(e.thread, maxhost::ThreadRole::Main);
    // events() above already drained the log, so sent() finds nothing; the texts come from the
    // saved copy.
    EXPECT_THAT(sent(), IsEmpty());
    std::vector<std::string> texts;
    for (maxhost::OutletEvent const& e : all)
        texts.push_back(e.text());
    EXPECT_THAT(texts, ElementsAre("/progress 0.0", "/progress 50.0", "bang", "/progress 100.0"));
    // The warning goes to the console, prefixed with the class name, and not to the outlet.
    EXPECT_THAT(console(), ElementsAre("bindingprobe: warning: slow disk "));
}

// What the audio thread reports on every block (a number, a whole number,
// a bang, a marker) neither locks nor allocates; it still leaves in order
// with the reports that went the other way. A marker report made beforehand
// is kept by reference, and outlives its maker.
TEST_F(ReportQueueTest, NumbersBangsAndMarkersFromTheAudioThreadAllocateNothingAndKeepTheirPlace)
{
    maxhost::Box& box = probe();
    maxmsp::ReportQueue reports(box.object());
    kvx::OscAddressPattern const buffering("/buffering");
    kvx::OscAddressPattern const latency("/dsp/latency");
    kvx::OscMessage marker{kvx::OscAddressPattern("/marker")};
    marker.Add(7LL);
    marker.Add(1500LL);
    marker.Add(kvx::String("in"));
    auto made = std::make_shared<kvx::OscBundle const>(marker);
    // Both start at -1, so a block that never assigns them fails the checks against 0.
    long allocations = -1;
    long locks = -1;
    std::thread producer([&] {
        reports.Send(progress(0));
        {
            // The counters cover only the four audio-thread calls; the Send calls around them may
            // allocate and lock.
            testing_support::AllocationCounter counter;
            testing_support::WaitCounter waits;
            reports.SendNumber(buffering, 12.5f);
            reports.SendShared(made);
            reports.Bang();
            reports.SendInteger(latency, 512);
            allocations = counter.count();
            locks = waits.locks();
        }
        reports.Send(progress(100));
        reports.SendNumber(buffering, 100.0f);
    });
    producer.join();
    // The test drops its own reference before delivery, so the "/marker" line below relies on the
    // queue's own reference.
    made.reset();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_THAT(events(), IsEmpty());

    // Running the main thread's queue delivers all seven reports in the order they were made,
    // across both paths.
    session->idle();
    EXPECT_THAT(sent(), ElementsAre("0 /progress 0.0", "0 /buffering 12.5", "0 /marker 7 1500 in", "0 bang",
                                    "0 /dsp/latency 512", "0 /progress 100.0", "0 /buffering 100.0"));
}

// A console line made in place on the audio thread takes neither a lock nor
// memory there, and keeps its place among the other reports; beyond the
// room for such lines, they still leave, in order.
TEST_F(ReportQueueTest, LinesMadeInPlaceOnTheAudioThreadAllocateNothingAndKeepTheirPlace)
{
    maxhost::Box& box = probe();
    maxmsp::ReportQueue reports(box.object());
    kvx::OscAddressPattern const buffering("/buffering");
    kvx::FixedText line;
    line.Append("error occurred when processing \"/nothing\"");
    long allocations = -1;
    std::thread producer([&] {
        reports.Send(progress(0));
        {
            testing_support::AllocationCounter counter;
            reports.SendNumber(buffering, 1.0f);
            reports.PostInPlace(kvx::HostNotifier::Notification::error, line);
            reports.SendNumber(buffering, 2.0f);
            allocations = counter.count();
        }
        // A hundred more lines go past the room for in-place lines, and all of them still reach
        // the console.
        for (int i = 0; i < 100; ++i)
            reports.PostInPlace(kvx::HostNotifier::Notification::warning, line);
        reports.Send(progress(100));
    });
    producer.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_THAT(events(), IsEmpty());

    session->idle();
    // Console lines are not outlet events, so only the four messages appear here; the 101 lines
    // are one error and 100 warnings.
    EXPECT_THAT(sent(), ElementsAre("0 /progress 0.0", "0 /buffering 1.0", "0 /buffering 2.0", "0 /progress 100.0"));
    std::vector<std::string> const posted = console();
    ASSERT_EQ(posted.size(), 101u);
    EXPECT_EQ(posted[0], "bindingprobe: error: error occurred when processing \"/nothing\" ");
    EXPECT_EQ(posted[100], "bindingprobe: warning: error occurred when processing \"/nothing\" ");
}

// Far more reports than the lock-free room holds, with the main thread away:
// none is lost and none overtakes another.
TEST_F(ReportQueueTest, ReportsBeyondTheFixedRoomStillLeaveInOrder)
{
    maxhost::Box& box = probe();
    maxmsp::ReportQueue reports(box.object());
    kvx::OscAddressPattern const progressAddress("/progress");
    int const count = 3000;
    // All 3000 reports are queued before idle runs, so the main thread is away the whole time.
    std::thread([&] {
        for (int i = 0; i < count; ++i)
            reports.SendNumber(progressAddress, static_cast<float>(i));
    }).join();
    session->idle();
    std::vector<std::string> const out = sent();
    ASSERT_EQ(out.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(out.front(), "0 /progress 0.0");
    // Checks at the start, the middle and the end show neither loss nor reordering.
    EXPECT_EQ(out[1500], "0 /progress 1500.0");
    EXPECT_EQ(out.back(), "0 /progress 2999.0");
}

TEST_F(ReportQueueTest, TheMainThreadSendsWhatWaitsWhenItRunsItsQueue)
{
    maxhost::Box& box = probe();
    maxmsp::ReportQueue reports(box.object());
    std::thread([&] { reports.Send(progress(25)); }).join();
    session->idle();
    EXPECT_THAT(sent(), ElementsAre("0 /progress 25.0"));
}

TEST_F(ReportQueueTest, AClosedQueueDropsEverything)
{
    maxhost::Box& box = probe();
    maxmsp::ReportQueue reports(box.object());
    std::thread([&] { reports.Send(progress(25)); }).join();
    // Close comes after a report already waits; both that report and the later bang are dropped.
    reports.Close();
    reports.Bang();
    session->idle();
    EXPECT_THAT(sent(), IsEmpty());
}

} // namespace

} // namespace maxmsptest
