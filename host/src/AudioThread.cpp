#include "AudioThread.h"

#include "ThreadRole.h"

namespace maxhost {

AudioThread::AudioThread(Block b) : block(std::move(b)) {}

AudioThread::~AudioThread()
{
    stop();
}

void AudioThread::start()
{
    std::lock_guard guard(lock);
    if (thread.joinable())
        return;
    quit = false;
    thread = std::thread([this] {
        setCurrentThreadRole(ThreadRole::Audio);
        loop();
    });
}

void AudioThread::stop()
{
    {
        std::lock_guard guard(lock);
        if (!thread.joinable())
            return;
        quit = true;
    }
    changed.notify_all();
    thread.join();
}

void AudioThread::runOne()
{
    std::unique_lock guard(lock);
    if (!thread.joinable() || realtime)
        return;
    requested = true;
    done = false;
    changed.notify_all();
    changed.wait(guard, [&] { return done; });
}

void AudioThread::startRealtime(std::chrono::nanoseconds p)
{
    {
        std::lock_guard guard(lock);
        period = p;
        realtime = true;
    }
    changed.notify_all();
}

void AudioThread::stopRealtime()
{
    std::unique_lock guard(lock);
    realtime = false;
    changed.wait(guard, [&] { return !inBlock; });
}

void AudioThread::loop()
{
    std::unique_lock guard(lock);
    auto next = std::chrono::steady_clock::now();
    bool wasRealtime = false;
    for (;;) {
        changed.wait(guard, [&] { return quit || requested || realtime; });
        if (quit)
            break;
        if (realtime) {
            auto now = std::chrono::steady_clock::now();
            if (!wasRealtime)
                next = now;
            wasRealtime = true;
            if (now < next) {
                changed.wait_until(guard, next, [&] { return quit || !realtime; });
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
        changed.notify_all();
    }
}

} // namespace maxhost
