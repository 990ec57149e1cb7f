/*
 * Exercises Thread's lifecycle through TestThread, whose body is a lambda that each test supplies.
 * The tests cover stopping a thread that never started, the start handshake, clearing a pending
 * exit by starting again, restarting after a stop or after the body returned, how a late stop is
 * reported, and thread naming. A test and its body coordinate through the thread's own Wait and
 * Notify, and through WaitableEvents such as started, which the body signals once it is running.
 * StderrPipe lets a test block until Thread's log line reaches standard error. A ScopedLock test
 * closes the file.
 */
#include "concurrency/ScopedLock.h"
#include "concurrency/Thread.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

using kvx::Thread;
using kvx::WaitableEvent;
using Ms = Thread::Milliseconds;

namespace {

// A thread whose body is given by the test; it stops itself before its members go.
class TestThread : public Thread {
public:
    // The name defaults to "test thread" and is passed on to Thread, which uses it in log text and
    // as the OS thread name.
    explicit TestThread(std::function<void(TestThread&)> b, kvx::String const& name = "test thread")
        : Thread(name), body(std::move(b))
    {
    }
    // A limit of -1 waits without bound, so the body has ended before body, runs and started are
    // destroyed.
    ~TestThread() override { StopThread(Ms(-1)); }
    void Run() override
    {
        // Counting here lets the tests tell a fresh run apart from the same run continuing.
        ++runs;
        body(*this);
    }

    std::function<void(TestThread&)> body;
    std::atomic<int> runs{0};
    WaitableEvent started;
};

// Standard error read through a pipe, so a test can block until a line arrives.
class StderrPipe {
public:
    // Flushing before the dup2 sends any text already buffered to the old stderr. saved keeps that
    // descriptor so the destructor can put it back on fd 2.
    StderrPipe()
    {
        EXPECT_EQ(pipe(fds), 0);
        std::fflush(stderr);
        saved = dup(2);
        dup2(fds[1], 2);
    }
    ~StderrPipe()
    {
        // Flushing first lets the last buffered text reach the pipe before fd 2 is restored.
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        close(fds[0]);
        close(fds[1]);
    }
    // Reads until the text has been written.
    void waitFor(std::string const& text)
    {
        // The pipe is read one byte at a time so reading stops right after the text appears. The
        // loop also ends if read returns 0 or an error.
        char c;
        while (seen.find(text) == std::string::npos && read(fds[0], &c, 1) == 1)
            seen.push_back(c);
    }
    std::string seen;

private:
    int fds[2] = {-1, -1};
    int saved = -1;
};

} // namespace

TEST(Thread, StoppingAThreadThatNeverStartedSucceedsAtOnce)
{
    TestThread thread([](TestThread&) {});
    EXPECT_FALSE(thread.IsThreadRunning());
    // A thread that never started reports success with both a zero and a finite limit, and its
    // body never runs.
    EXPECT_TRUE(thread.StopThread(Ms(0)));
    EXPECT_TRUE(thread.StopThread(Ms(3000)));
    EXPECT_EQ(thread.runs.load(), 0);
}

TEST(Thread, BodyRunsAfterTheHandshakeAndStopsWhenWoken)
{
    std::atomic<bool> runningSeenByBody{false};
    TestThread thread([&](TestThread& self) {
        runningSeenByBody = self.IsThreadRunning();
        self.started.Signal();
        // Without limit: only the stop's own wake-up lets this body end.
        while (!self.ThreadShouldExit())
            self.Wait(Ms(-1));
    });
    // Waiting on started ensures the IsThreadRunning checks below happen after the body has begun.
    thread.StartThread();
    ASSERT_TRUE(thread.started.Wait(Ms(-1)));
    EXPECT_TRUE(runningSeenByBody.load());
    EXPECT_TRUE(thread.IsThreadRunning());

    EXPECT_TRUE(thread.StopThread(Ms(3000)));
    EXPECT_FALSE(thread.IsThreadRunning());
    EXPECT_EQ(thread.runs.load(), 1);
}

TEST(Thread, StartingARunningThreadOnlyCancelsAPendingExit)
{
    WaitableEvent flagSeen;
    std::atomic<bool> exitFlagAfterWake{true};
    TestThread thread([&](TestThread& self) {
        self.started.Signal();
        self.Wait(Ms(-1));
        exitFlagAfterWake = self.ThreadShouldExit();
        flagSeen.Signal();
        while (!self.ThreadShouldExit())
            self.Wait(Ms(-1));
    });
    thread.StartThread();
    ASSERT_TRUE(thread.started.Wait(Ms(-1)));
    // A second StartThread while the body still runs clears the exit request instead of starting
    // another run. Notify then wakes the body's unlimited Wait so it can read the cleared flag.
    thread.SignalThreadShouldExit();
    thread.StartThread();
    thread.Notify();
    ASSERT_TRUE(flagSeen.Wait(Ms(-1)));
    EXPECT_FALSE(exitFlagAfterWake.load());
    EXPECT_TRUE(thread.StopThread(Ms(-1)));
    // The restart reused the running body, so there was only one run.
    EXPECT_EQ(thread.runs.load(), 1);
}

TEST(Thread, CanBeStartedAgainAfterItStoppedOrItsBodyReturned)
{
    TestThread thread([](TestThread& self) { self.started.Signal(); });
    thread.StartThread();
    ASSERT_TRUE(thread.started.Wait(Ms(-1)));
    EXPECT_TRUE(thread.StopThread(Ms(-1)));
    thread.StartThread();
    ASSERT_TRUE(thread.started.Wait(Ms(-1)));
    // Polls until the body has returned on its own, with no stop from the test.
    while (thread.IsThreadRunning())
        std::this_thread::yield();
    // The body returned on its own: the next start reclaims it and runs anew.
    thread.StartThread();
    ASSERT_TRUE(thread.started.Wait(Ms(-1)));
    EXPECT_TRUE(thread.StopThread(Ms(-1)));
    // The three runs are the first start, the start after StopThread and the start after the body
    // returned.
    EXPECT_EQ(thread.runs.load(), 3);
}

// A body that overruns its time-out is reported and waited for, never killed:
// it runs to its own end, so whatever it holds is released.
TEST(Thread, ALateBodyIsLoggedAndWaitedForNeverCancelled)
{
    LogCapture logToStderr;
    // The pipe lets the test block until Thread's warning has actually been written.
    StderrPipe log;
    WaitableEvent gate;
    kvx::CriticalSection heldByBody;
    std::atomic<bool> bodyFinished{false};
    TestThread thread(
        [&](TestThread& self) {
            kvx::ScopedLock lock(heldByBody);
            self.started.Signal();
            gate.Wait(Ms(-1));
            bodyFinished = true;
        },
        "late body");
    thread.StartThread();
    ASSERT_TRUE(thread.started.Wait(Ms(-1)));

    std::atomic<int> stopResult{-1};
    // StopThread blocks until the body ends, so it runs on its own thread. A stopResult of -1
    // means the call has not returned yet.
    std::thread owner([&] { stopResult = thread.StopThread(Ms(20)) ? 1 : 0; });
    log.waitFor("did not stop within 20 ms");
    EXPECT_NE(log.seen.find("\"late body\""), std::string::npos);
    // The warning was logged while StopThread was still waiting, so the time-out did not end the
    // wait.
    EXPECT_EQ(stopResult.load(), -1);
    gate.Signal();
    owner.join();

    // StopThread returns false when the body overran its time-out, even though it then waited for
    // the body to finish.
    EXPECT_EQ(stopResult.load(), 0);
    EXPECT_TRUE(bodyFinished.load());
    EXPECT_FALSE(thread.IsThreadRunning());
    // The body's lock was released by its own scope.
    ASSERT_TRUE(heldByBody.TryEnter());
    heldByBody.Exit();
}

TEST(Thread, ZeroTimeOutDoesNotWaitBeforeCallingTheBodyLate)
{
    LogCapture logToStderr;
    StderrPipe log;
    WaitableEvent gate;
    TestThread thread([&](TestThread& self) {
        self.started.Signal();
        gate.Wait(Ms(-1));
    });
    thread.StartThread();
    ASSERT_TRUE(thread.started.Wait(Ms(-1)));
    std::atomic<int> stopResult{-1};
    // With a zero limit the late warning says "0 ms", and the stop still waits for the body.
    std::thread owner([&] { stopResult = thread.StopThread(Ms(0)) ? 1 : 0; });
    log.waitFor("did not stop within 0 ms");
    gate.Signal();
    owner.join();
    EXPECT_EQ(stopResult.load(), 0);
}

// Linux keeps at most 15 bytes of a thread name plus its NUL. "kvx::AudioFileP" is the first 15
// bytes of the long name.
TEST(Thread, NamesItsThreadCutToWhatLinuxAllows)
{
    struct Case {
        kvx::String name;
        std::string expected;
    } const cases[] = {
        {"buffering", "buffering"},
        {"kvx::AudioFilePlayer::BufferingThread", "kvx::AudioFileP"},
        // 14 ASCII bytes and a two-byte letter: cut before the letter, not inside it.
        {"abcdefghijklmn\xc3\xa9xyz", "abcdefghijklmn"},
    };
    for (auto const& c : cases) {
        std::string seen;
        TestThread thread(
            [&](TestThread& self) {
                // The 32-byte buffer is larger than the 16 bytes Linux can return, so the name
                // read back is never cut by the buffer.
                char name[32] = {};
                pthread_getname_np(pthread_self(), name, sizeof name);
                seen = name;
                self.started.Signal();
            },
            c.name);
        thread.StartThread();
        ASSERT_TRUE(thread.started.Wait(Ms(-1)));
        EXPECT_TRUE(thread.StopThread(Ms(-1)));
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

TEST(ScopedLock, IsRecursiveAndReleasedWhenTheScopeThrows)
{
    kvx::CriticalSection section;
    try {
        kvx::ScopedLock outer(section);
        // Entering the same section again on the same thread must not block. The throw then
        // unwinds both locks.
        kvx::ScopedLock inner(section);
        throw std::runtime_error("leaving");
    } catch (std::runtime_error const&) {
    }
    bool takenElsewhere = false;
    // TryEnter runs on another thread because a recursive section would let its owner in anyway.
    // Success there shows that both entries were released.
    std::thread other([&] {
        takenElsewhere = section.TryEnter();
        if (takenElsewhere)
            section.Exit();
    });
    other.join();
    EXPECT_TRUE(takenElsewhere);
}
