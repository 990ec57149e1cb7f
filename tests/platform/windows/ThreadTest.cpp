/*
 * Exercises the start, stop and event logic of the thread wrapper through three small subclasses
 * whose bodies differ. One sleeps a fixed time and ignores the exit request, one waits on its
 * event until asked to exit, and one asks for its own stop. Because the body runs on another
 * thread, the tests poll atomic counters through waitFor rather than reading them once. They check
 * that a stop with a budget reports whether the body finished within it, that a running thread is
 * not started twice but can be restarted, and that the event resets itself.
 */
#include "concurrency/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using kvx::Thread;
using Ms = Thread::Milliseconds;

namespace {

// A body that runs for a set time whatever the exit flag says, counting its runs.
class Stubborn : public Thread {
public:
    explicit Stubborn(double ms) : Thread("stubborn body"), length(ms) {}
    // Each destructor stops with a negative timeout, which the table of cases shows waits without
    // limit, so the body has ended before the members it touches are destroyed.
    ~Stubborn() override { StopThread(Ms(-1.0)); }
    void Run() override
    {
        ++runs;
        // Sleeps for the whole length whatever ThreadShouldExit says, so a stop cannot end it
        // early.
        Sleep(Ms(length));
        // Set last, so a true value proves the body ran to its end.
        ended = true;
    }
    double length;
    std::atomic<int> runs{0};
    std::atomic<bool> ended{false};
};

// A body that waits until it is asked to stop.
class Polite : public Thread {
public:
    Polite() : Thread("polite") {}
    ~Polite() override { StopThread(Ms(-1.0)); }
    void Run() override
    {
        ++runs;
        // Waiting with a negative timeout blocks until a notification; the 500 ms stops in the
        // tests succeed only if stopping also wakes this wait.
        while (!ThreadShouldExit())
            Wait(Ms(-1.0));
    }
    std::atomic<int> runs{0};
};

// A body that asks for its own stop.
class SelfStopping : public Thread {
public:
    SelfStopping() : Thread(kvx::String()) {}
    ~SelfStopping() override { StopThread(Ms(-1.0)); }
    // A stop asked from inside the body cannot wait for that same body, so the test expects 0
    // here; -1 marks that Run has not answered yet.
    void Run() override { answer = StopThread(Ms(1000.0)) ? 1 : 0; }
    std::atomic<int> answer{-1};
};

template <typename Condition>
void waitFor(Condition condition)
{
    // Polls at most 2000 times, 5 ms apart, about 10 s in all, then returns anyway, so a condition
    // that never holds shows as a failed expectation rather than a hang.
    for (int i = 0; i < 2000 && !condition(); ++i)
        Thread::Sleep(Ms(5.0));
}

} // namespace

TEST(WindowsThreadTest, StoppingFollowsTheBudgetAndNeverKills)
{
    Stubborn never(0.0);
    // A thread that was never started stops successfully even with a zero budget.
    EXPECT_TRUE(never.StopThread(Ms(0.0))) << "a thread never started";

    Polite polite;
    polite.StartThread();
    waitFor([&] { return polite.runs.load() == 1; });
    EXPECT_TRUE(polite.StopThread(Ms(500.0)));
    EXPECT_FALSE(polite.IsThreadRunning());

    struct {
        double timeout;
        bool inTime;
    } const cases[] = {{0.0, false}, {12.0, false}, {-1.0, true}};
    for (auto const& c : cases) {
        Stubborn late(300.0);
        late.StartThread();
        waitFor([&] { return late.runs.load() == 1; });
        EXPECT_EQ(late.StopThread(Ms(c.timeout)), c.inTime) << c.timeout;
        // Late or not, the body ended by itself before the stop returned.
        EXPECT_TRUE(late.ended.load()) << c.timeout;
        EXPECT_FALSE(late.IsThreadRunning());
    }
}

TEST(WindowsThreadTest, StartingAgain)
{
    Polite polite;
    polite.StartThread();
    // The second start comes while the first body is running and must be ignored; the 20 ms pause
    // gives a wrongly started second body time to raise runs.
    polite.StartThread();
    waitFor([&] { return polite.runs.load() >= 1; });
    Thread::Sleep(Ms(20.0));
    EXPECT_EQ(polite.runs.load(), 1) << "a running thread is not started twice";
    EXPECT_TRUE(polite.StopThread(Ms(500.0)));
    polite.StartThread();
    waitFor([&] { return polite.runs.load() == 2; });
    EXPECT_EQ(polite.runs.load(), 2) << "a stopped thread starts again";

    // A body that ended by itself is joined and its handle closed before the next start.
    Stubborn quick(0.0);
    for (int i = 1; i <= 3; ++i) {
        quick.StartThread();
        waitFor([&] { return quick.runs.load() == i && quick.ended.load(); });
        // The pause lets the ended body's thread finish before the next start; ended is cleared so
        // that the next round waits for a fresh end.
        Thread::Sleep(Ms(10.0));
        quick.ended = false;
    }
    EXPECT_EQ(quick.runs.load(), 3);
}

TEST(WindowsThreadTest, ABodyStoppingItselfIsNotKeptWaiting)
{
    SelfStopping body;
    body.StartThread();
    waitFor([&] { return body.answer.load() != -1; });
    EXPECT_EQ(body.answer.load(), 0);
}

TEST(WindowsThreadTest, EventsResetThemselves)
{
    Polite idle;
    // A zero timeout polls the event without blocking.
    EXPECT_FALSE(idle.Wait(Ms(0.0)));
    idle.Notify();
    EXPECT_TRUE(idle.Wait(Ms(0.0)));
    EXPECT_FALSE(idle.Wait(Ms(0.0)));
    idle.Notify();
    idle.Notify();
    EXPECT_TRUE(idle.Wait(Ms(0.0)));
    // Signals do not accumulate: the one successful wait above consumed both notifications.
    EXPECT_FALSE(idle.Wait(Ms(10.0))) << "two signals before one wait count once";
}
