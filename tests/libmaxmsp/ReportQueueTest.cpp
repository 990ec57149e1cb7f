#include "BindingFixture.h"

#include "ReportQueue.h"

#include "osc/OscAddressPattern.h"

#include <gmock/gmock.h>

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
    std::thread producer([&] {
        reports.Send(progress(0));
        reports.Post(kvx::HostNotifier::Notification::warning, "slow disk");
        reports.Send(progress(50));
        reports.Bang();
    });
    producer.join();
    std::vector<maxhost::OutletEvent> const early = events();
    EXPECT_THAT(early, IsEmpty()) << "nothing leaves from the producing thread";

    reports.Send(progress(100));
    std::vector<maxhost::OutletEvent> const all = events();
    ASSERT_EQ(all.size(), 4u);
    for (maxhost::OutletEvent const& e : all)
        EXPECT_EQ(e.thread, maxhost::ThreadRole::Main);
    EXPECT_THAT(sent(), IsEmpty());
    std::vector<std::string> texts;
    for (maxhost::OutletEvent const& e : all)
        texts.push_back(e.text());
    EXPECT_THAT(texts, ElementsAre("/progress 0.0", "/progress 50.0", "bang", "/progress 100.0"));
    EXPECT_THAT(console(), ElementsAre("bindingprobe: warning: slow disk "));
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
    reports.Close();
    reports.Bang();
    session->idle();
    EXPECT_THAT(sent(), IsEmpty());
}

} // namespace

} // namespace maxmsptest
