#include "AudioThread.h"

#include "ThreadRole.h"

#include <algorithm>

#include <sched.h>

namespace maxhost {

namespace {

// Offline, blocks follow each other as fast as the main thread hands them
// over, and a hand-over takes a few microseconds: less than a futex wait and
// wake-up in each direction. So each side first spins a little while for the
// other, and sleeps on its bell only after that. Not longer: on a loaded
// machine a longer spin takes the processor from the thread it waits for.
constexpr std::chrono::microseconds spinLimit {100};

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The processor the calling thread runs on, or -1 when the system does not say.
int currentProcessor() noexcept
{
    return sched_getcpu();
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

// On a loaded machine the system often runs both threads on one processor,
// where a spin only keeps the other from running until the spin gives up:
// then each side sleeps at once, and the other runs in its place.
bool AudioThread::apart() const noexcept
{
    int const asking = askingProcessor.load(std::memory_order_relaxed);
    return asking < 0 || asking != audioProcessor.load(std::memory_order_relaxed);
}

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
    pending.store(false);
}

bool AudioThread::post(const Request& r)
{
    if (!control.running() || pending.load() || r.blocks <= 0)
        return false;
    request = r;
    pending.store(true, std::memory_order_release);
    control.wake.ring();
    return true;
}

void AudioThread::waitDone()
{
    while (pending.load(std::memory_order_acquire))
        finished.wait();
}

long AudioThread::runMany(long count, const GoOn& goOn)
{
    askingProcessor.store(currentProcessor(), std::memory_order_relaxed);
    if (!post({count, goOn ? &goOn : nullptr, std::chrono::nanoseconds {0}}))
        return 0;
    // A batch that ran longer than the spin last time most likely does so
    // again (a long stretch with no message due): spinning through it would
    // only take a processor from the audio thread, so go straight to sleep.
    auto const asked = std::chrono::steady_clock::now();
    if (!(lastBatchShort && apart() && spinUntil([&] { return !pending.load(std::memory_order_acquire); })))
        waitDone();
    lastBatchShort = std::chrono::steady_clock::now() - asked < spinLimit;
    return ran;
}

void AudioThread::startRealtime(std::chrono::nanoseconds period, long blocks, const GoOn& goOn)
{
    post({blocks, goOn ? &goOn : nullptr, std::max(period, std::chrono::nanoseconds {1})});
}

bool AudioThread::realtimeRunning() const
{
    return pending.load(std::memory_order_acquire);
}

long AudioThread::finishRealtime()
{
    waitDone();
    return ran;
}

void AudioThread::loop()
{
    bool ranOffline = false;
    for (;;) {
        if (ranOffline && apart())
            spinUntil([&] { return pending.load(std::memory_order_acquire) || control.quit.load(); });
        if (control.quit.load())
            break;
        if (!pending.load(std::memory_order_acquire)) {
            control.wake.wait();
            continue;
        }
        Request const r = request;
        ranOffline = r.period.count() == 0;
        ran = ranOffline ? runOffline(r) : runRealtime(r);
        audioProcessor.store(currentProcessor(), std::memory_order_relaxed);
        pending.store(false, std::memory_order_release);
        finished.ring();
    }
}

long AudioThread::runOffline(const Request& r)
{
    wasRealtime = false;
    long count = 0;
    do {
        block();
        ++count;
    } while (count < r.blocks && r.goOn != nullptr && (*r.goOn)());
    return count;
}

// Between two blocks the thread sleeps until the next one is due; it waits
// for no other thread.
long AudioThread::runRealtime(const Request& r)
{
    if (!wasRealtime)
        next = std::max(next, std::chrono::steady_clock::now());
    wasRealtime = true;
    long count = 0;
    while (count < r.blocks && !control.quit.load()) {
        if (std::chrono::steady_clock::now() < next) {
            control.wake.waitUntil(next);
            continue;
        }
        next += r.period;
        block();
        ++count;
        if (r.goOn != nullptr && !(*r.goOn)())
            break;
    }
    return count;
}

} // namespace maxhost
