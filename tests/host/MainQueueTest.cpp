// The main thread's queue: deferred calls and queue elements in the order the
// host gives them, elements set from other threads without a lock, and
// elements freed while they wait.

#include "MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using maxhost::MainQueue;
using maxhost::QelemState;

std::vector<std::string> order;

struct Element {
    std::string name;
    std::shared_ptr<QelemState> state = std::make_shared<QelemState>();

    explicit Element(std::string n) : name(std::move(n))
    {
        state->object = this;
        state->fn = reinterpret_cast<method>(&Element::ran);
    }

    static void* ran(Element* e)
    {
        order.push_back(e->name);
        return nullptr;
    }
};

std::function<void()> call(const std::string& name)
{
    return [name] { order.push_back(name); };
}

class MainQueueOrder : public testing::Test {
protected:
    MainQueueOrder() { order.clear(); }

    MainQueue queue;
};

// Calls at the front go before everything queued, the latest first; the
// others follow in their order, elements and calls alike.
TEST_F(MainQueueOrder, FrontCallsGoFirstLatestFirstAndTheOthersInTheirOrder)
{
    Element q1("q1"), q2("q2");
    queue.push(nullptr, call("a"));
    queue.setQelem(q1.state, false);
    queue.push(nullptr, call("b"), true);
    queue.setQelem(q2.state, true);
    queue.push(nullptr, call("c"));
    EXPECT_FALSE(queue.empty());
    EXPECT_EQ(queue.runQueued(), 5u);
    EXPECT_EQ(order, (std::vector<std::string> {"q2", "b", "a", "q1", "c"}));
    EXPECT_TRUE(queue.empty());
}

// Elements marked as sending reports only wait like any other task, but
// only the other tasks press; a task dropped or run presses no more.
TEST_F(MainQueueOrder, EverythingButElementsMarkedAsReportsOnlyPresses)
{
    Element report("report"), other("other");
    report.state->reportsOnly.store(true);
    queue.setQelem(report.state, false);
    EXPECT_FALSE(queue.empty());
    EXPECT_FALSE(queue.hasPressing());
    queue.setQelem(other.state, false);
    EXPECT_TRUE(queue.hasPressing());
    EXPECT_EQ(queue.runQueued(), 2u);
    EXPECT_FALSE(queue.hasPressing());
    queue.push(nullptr, call("a"));
    queue.setQelem(report.state, false);
    EXPECT_TRUE(queue.hasPressing());
    queue.clear();
    EXPECT_FALSE(queue.hasPressing());
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(order, (std::vector<std::string> {"report", "other"}));
}

TEST_F(MainQueueOrder, AnElementSetUnsetAndSetAgainRunsOnceWhereItWasFirstSet)
{
    Element q("q");
    queue.setQelem(q.state, false);
    queue.push(nullptr, call("a"));
    q.state->set.store(false); // qelem_unset
    queue.setQelem(q.state, false);
    queue.runQueued();
    EXPECT_EQ(order, (std::vector<std::string> {"q", "a"}));
    queue.runQueued();
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(MainQueueOrder, AnElementFreedWhileItWaitsNeverRuns)
{
    auto* q = new Element("q");
    queue.setQelem(q->state, false);
    q->state->freed.store(true); // qelem_free
    q->state->set.store(false);
    delete q;
    EXPECT_EQ(queue.runQueued(), 0u);
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(queue.empty());
}

TEST_F(MainQueueOrder, PurgeDropsAnOwnersCallsAndElements)
{
    Element q("q");
    int other = 0;
    queue.push(&q, call("mine"));
    queue.setQelem(q.state, false);
    queue.push(&other, call("theirs"));
    queue.purge(&q);
    EXPECT_FALSE(q.state->set.load());
    EXPECT_EQ(queue.runQueued(), 1u);
    EXPECT_EQ(order, (std::vector<std::string> {"theirs"}));
    EXPECT_TRUE(queue.empty());
}

// Threads set one element over and over while the main thread runs the
// queue: a set is never lost, so the element's last run sees the last set.
TEST(MainQueueThreads, AnElementSetFromOtherThreadsRunsAfterItsLastSet)
{
    MainQueue queue;
    std::atomic<long> sets {0};
    struct Watch {
        std::atomic<long>* sets;
        long seen = -1;
        long runs = 0;
        static void* ran(Watch* w)
        {
            w->seen = w->sets->load();
            ++w->runs;
            return nullptr;
        }
    } watch {&sets};
    auto state = std::make_shared<QelemState>();
    state->object = &watch;
    state->fn = reinterpret_cast<method>(&Watch::ran);

    constexpr int threads = 3;
    constexpr long perThread = 20000;
    std::atomic<int> done {0};
    std::vector<std::thread> setters;
    for (int t = 0; t < threads; ++t)
        setters.emplace_back([&] {
            for (long i = 0; i < perThread; ++i) {
                sets.fetch_add(1);
                queue.setQelem(state, i % 7 == 0);
            }
            ++done;
        });
    while (done.load() < threads)
        queue.runQueued();
    for (auto& s : setters)
        s.join();
    queue.runQueued();
    EXPECT_EQ(watch.seen, threads * perThread);
    EXPECT_GE(watch.runs, 1);
    EXPECT_LE(watch.runs, threads * perThread);
    EXPECT_TRUE(queue.empty());
}

} // namespace
