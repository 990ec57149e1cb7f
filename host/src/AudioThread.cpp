#include "AudioThread.h"

#include "ThreadRole.h"

#include <algorithm>

namespace maxhost {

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

void AudioThread::runOne()
{
    std::unique_lock guard(control.lock);
    if (!control.thread.joinable() || realtime)
        return;
    requested = true;
    done = false;
    control.changed.notify_all();
    control.changed.wait(guard, [&] { return done; });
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
    for (;;) {
        control.changed.wait(guard, [&] { return control.quit || requested || realtime; });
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
        guard.unlock();
        block();
        guard.lock();
        inBlock = false;
        if (requested) {
            requested = false;
            done = true;
        }
        if (wasRealtime && --realtimeLeft <= 0) {
            realtime = false;
            wasRealtime = false;
        }
        control.changed.notify_all();
    }
}

} // namespace maxhost
