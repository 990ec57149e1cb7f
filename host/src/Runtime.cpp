/*
 * Holds the process-wide runtime and drives its audio blocks. The audio thread calls block() for
 * each block; block() has the engine process it, advances the frame count and the scheduler's
 * time, and wakes the main queue. runBlocks and runRealtime give the audio thread a goOn predicate
 * that decides whether the next block runs. Offline, that predicate stops the run as soon as the
 * main thread or the scheduler has work, or the capture is full. In real time, it stops only at
 * the stop time or when the caller's serving loop has failed.
 */
#include "Runtime.h"

#include <atomic>
#include <exception>

namespace maxhost {

Runtime& Runtime::get()
{
    // A function-local static is built once, on the first call from any thread, and is destroyed
    // at process exit.
    static Runtime runtime;
    return runtime;
}

// The audio thread is given a callback into block(), so every block it runs goes through the
// runtime's time keeping.
Runtime::Runtime() : audio([this] { block(); }) {}

// At the end of the process: the host's own objects go while everything they
// touch on their way out is still there.
Runtime::~Runtime()
{
    // Threads stop first, so no block or scheduled call runs while the chain object and the
    // buffers are released.
    stopThreads();
    engine.releaseChainObject();
    buffers.releaseAll();
}

void Runtime::guarded(const char* what, const std::function<void()>& fn)
{
    try {
        // Anything thrown, whether a std::exception or not, ends as one Bug line that begins with
        // `what`; since this method is static, the console is reached through get().
        fn();
    } catch (const std::exception& e) {
        get().console.postText(ConsoleLine::Kind::Bug, nullptr, std::string(what) + " threw: " + e.what());
    } catch (...) {
        get().console.postText(ConsoleLine::Kind::Bug, nullptr, std::string(what) + " threw an unknown exception");
    }
}

void Runtime::startThreads()
{
    // The scheduler starts before the audio thread, whose blocks advance its time and may wake it;
    // stopThreads stops them in the reverse order.
    scheduler.start();
    audio.start();
}

void Runtime::stopThreads()
{
    audio.stop();
    scheduler.stop();
}

long Runtime::runBlocks(long count, double stopAtMs)
{
    // Read once, so the predicate keeps one rule for the whole run: with reports allowed to wait,
    // only pressing queue items stop it, otherwise any queued item does.
    bool const waiting = reportsMayWait.load();
    AudioThread::GoOn const goOn = [this, stopAtMs, waiting] {
        bool const queueIdle = waiting ? !mainQueue.hasPressing() : mainQueue.empty();
        // At 44100 Hz and 64 frames, a block is about 1.451 ms. With stopAtMs 10, the seventh
        // block brings the time to about 10.16 ms, and no further block runs.
        return audioTimeMs() < stopAtMs && queueIdle && !scheduler.hasDue() && !engine.captureFull();
    };
    return audio.runMany(count, goOn);
}

long Runtime::runRealtime(long blocks, double stopAtMs, const std::function<void()>& serve)
{
    // Autonomous mode has the scheduler thread run what falls due by itself, since the main thread
    // only runs the serve loop here.
    scheduler.setAutonomous(true);
    // For example, 64 frames at 44100 Hz gives a period of about 1.451 ms between blocks.
    auto period = std::chrono::duration<double>(vectorSize.load() / sampleRate.load());
    // The flag lives on this frame and is captured by reference, so the blocks must be finished
    // before this function leaves by either path.
    std::atomic<bool> abandoned {false};
    AudioThread::GoOn const goOn = [this, stopAtMs, &abandoned] { return !abandoned.load() && audioTimeMs() < stopAtMs; };
    audio.startRealtime(std::chrono::duration_cast<std::chrono::nanoseconds>(period), blocks, goOn);
    try {
        while (audio.realtimeRunning()) {
            // Returns after at most 5 ms, or sooner when block() wakes the main queue, so serve
            // runs at least that often while blocks continue.
            mainQueue.waitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
            serve();
        }
    } catch (...) {
        // The audio thread asks goOn after every block, and what serve()
        // failed on may go with the caller: the blocks end before either goes.
        abandoned.store(true);
        finishRealtime();
        throw;
    }
    return finishRealtime();
}

long Runtime::finishRealtime()
{
    // Autonomous mode is turned off only after the audio thread has finished its blocks; the count
    // of blocks run is passed back.
    long const ran = audio.finishRealtime();
    scheduler.setAutonomous(false);
    return ran;
}

double Runtime::audioTimeMs() const
{
    // Frames to milliseconds: for example, 22050 frames at 44100 Hz is 500 ms.
    return static_cast<double>(frameCount.load()) * 1000.0 / sampleRate.load();
}

void Runtime::resetTime()
{
    frameCount.store(0);
    scheduler.resetTime();
}

// Takes no lock and allocates nothing.
void Runtime::block()
{
    std::int64_t first = frameCount.load();
    int frames = engine.process(first);
    // When the engine reports zero or fewer frames, the time still advances by one vector, so the
    // clock keeps moving even with no DSP chain.
    frameCount.store(first + (frames > 0 ? frames : vectorSize.load()));
    // The scheduler sees the new time before the main queue is woken, so a woken main thread
    // already finds any newly due work visible.
    scheduler.advanceTo(audioTimeMs());
    mainQueue.wake();
}

void Runtime::forget(t_object* x)
{
    // Leaving the DSP chain comes first, so no later block reaches the object; the queue, the
    // scheduler and the buffer owners follow.
    engine.remove(x);
    mainQueue.purge(x);
    scheduler.purge(x);
    buffers.forgetOwner(x);
}

} // namespace maxhost
