#include "AudioThread.h"

#include "ThreadRole.h"

#include <algorithm>

namespace maxhost {

namespace {

// Offline, blocks follow each other as fast as the main thread hands them
// over, and a hand-over takes a few microseconds: less than a futex wait and
// wake-up in each direction. So each side first spins a little while for the
// other, and sleeps on the condition variable only after that. Not longer:
// on a loaded machine a longer spin takes the processor from the thread it
// waits for.
constexpr std::chrono::microseconds spinLimit {100};

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

template <typename Ready>
bool spinUntil(Ready&& ready)
{
    auto const until = std::chrono::steady_clock::now() + spinLimit;
    for (unsigned int i = 1;; ++i) {
        if (ready())
            return true;
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= until)
            return false;
        relax();
    }
}

} // namespace

AudioThread::AudioThread(Block b) : block(std::move(b)) {}

AudioThread::~AudioThread()
{
    stop();
}

void AudioThread::start()
{
    control.start(ThreadRole::Audio, [this] { loop(); });
}

void AudioThread::stop()
{
    control.stop();
}

long AudioThread::runMany(long count, const GoOn& goOn)
{
    {
        std::lock_guard guard(control.lock);
        if (!control.thread.joinable() || realtime || count <= 0)
            return 0;
        batchSize = count;
        batchGoOn = goOn ? &goOn : nullptr;
        batchRan = 0;
        requested.store(true);
        done.store(false);
    }
    control.changed.notify_all();
    // A batch that ran longer than the spin last time most likely does so
    // again (a long stretch with no message due): spinning through it would
    // only take a processor from the audio thread, so go straight to sleep.
    auto const asked = std::chrono::steady_clock::now();
    if (!(lastBatchShort && spinUntil([&] { return done.load(std::memory_order_acquire); }))) {
        std::unique_lock guard(control.lock);
        control.changed.wait(guard, [&] { return done.load(); });
    }
    lastBatchShort = std::chrono::steady_clock::now() - asked < spinLimit;
    // Written before `done`, which was read with acquire.
    return batchRan;
}

void AudioThread::startRealtime(std::chrono::nanoseconds p, long blocks)
{
    {
        std::lock_guard guard(control.lock);
        if (!control.thread.joinable() || blocks <= 0)
            return;
        period = p;
        realtimeLeft = blocks;
        realtime = true;
    }
    control.changed.notify_all();
}

bool AudioThread::realtimeRunning()
{
    std::lock_guard guard(control.lock);
    return realtime;
}

void AudioThread::finishRealtime()
{
    std::unique_lock guard(control.lock);
    control.changed.wait(guard, [&] { return !realtime && !inBlock; });
}

void AudioThread::loop()
{
    std::unique_lock guard(control.lock);
    auto next = std::chrono::steady_clock::now();
    bool wasRealtime = false;
    bool ranOffline = false;
    for (;;) {
        auto const woken = [&] { return control.quit || requested.load() || realtime; };
        if (ranOffline && !woken()) {
            guard.unlock();
            spinUntil([&] { return requested.load(std::memory_order_acquire); });
            guard.lock();
        }
        control.changed.wait(guard, woken);
        if (control.quit)
            break;
        if (realtime) {
            auto now = std::chrono::steady_clock::now();
            if (!wasRealtime)
                next = std::max(next, now); // back-to-back runs keep their pace
            wasRealtime = true;
            if (now < next) {
                control.changed.wait_until(guard, next, [&] { return control.quit || !realtime; });
                continue;
            }
            next += period;
        } else {
            wasRealtime = false;
        }
        inBlock = true;
        bool const offline = !wasRealtime;
        long const wanted = offline ? batchSize : 1;
        const GoOn* goOn = offline ? batchGoOn : nullptr;
        guard.unlock();
        long ran = 0;
        do {
            block();
            ++ran;
        } while (ran < wanted && goOn != nullptr && (*goOn)());
        guard.lock();
        inBlock = false;
        ranOffline = requested.load();
        if (ranOffline) {
            batchRan = ran;
            requested.store(false);
            done.store(true);
        }
        if (wasRealtime && --realtimeLeft <= 0) {
            realtime = false;
            wasRealtime = false;
        }
        control.changed.notify_all();
    }
}

} // namespace maxhost
