#include "Scheduler.h"

#include "Runtime.h"
#include "ThreadRole.h"

namespace maxhost {

namespace {
// A clock that keeps re-setting itself for the same instant must not hold
// the thread forever: the rest waits for the next pass.
constexpr size_t maxCallsPerPass = 10000;
}

Scheduler::~Scheduler()
{
    stop();
}

void Scheduler::start()
{
    control.start(ThreadRole::Scheduler, [this] { loop(); });
}

void Scheduler::stop()
{
    control.stop();
}

std::uint64_t Scheduler::add(double delayMs, const void* owner, Call call)
{
    std::uint64_t id;
    {
        std::lock_guard guard(control.lock);
        id = nextId++;
        Key key {time + (delayMs > 0 ? delayMs : 0), id};
        entries.emplace(key, Entry {owner, std::move(call)});
        keys.emplace(id, key);
    }
    control.changed.notify_all();
    return id;
}

void Scheduler::cancel(std::uint64_t id)
{
    std::unique_lock guard(control.lock);
    auto it = keys.find(id);
    if (it != keys.end()) {
        entries.erase(it->second);
        keys.erase(it);
    }
    if (currentThreadRole() != ThreadRole::Scheduler)
        control.changed.wait(guard, [&] { return runningId != id; });
}

void Scheduler::purge(const void* owner)
{
    std::lock_guard guard(control.lock);
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.owner == owner) {
            keys.erase(it->first.second);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

void Scheduler::clear()
{
    std::lock_guard guard(control.lock);
    entries.clear();
    keys.clear();
}

double Scheduler::now()
{
    std::lock_guard guard(control.lock);
    return time;
}

// Offline, the thread runs only when asked: a later time changes nothing it
// waits for, and waking it for every block would cost two context switches.
void Scheduler::advanceTo(double ms)
{
    bool wake;
    {
        std::lock_guard guard(control.lock);
        time = ms;
        wake = autonomous;
    }
    if (wake)
        control.changed.notify_all();
}

void Scheduler::resetTime()
{
    std::lock_guard guard(control.lock);
    time = 0;
}

void Scheduler::setAutonomous(bool on)
{
    {
        std::lock_guard guard(control.lock);
        autonomous = on;
    }
    control.changed.notify_all();
}

size_t Scheduler::runDue()
{
    std::unique_lock guard(control.lock);
    if (!control.thread.joinable() || currentThreadRole() == ThreadRole::Scheduler)
        return runDueLocked(guard);
    // Nothing due: the thread would run nothing, so it is not woken.
    if (entries.empty() || entries.begin()->first.first > time)
        return 0;
    requested = true;
    requestDone = false;
    control.changed.notify_all();
    control.changed.wait(guard, [&] { return requestDone; });
    return requestCount;
}

bool Scheduler::hasDue()
{
    std::lock_guard guard(control.lock);
    return !entries.empty() && entries.begin()->first.first <= time;
}

size_t Scheduler::runDueLocked(std::unique_lock<std::mutex>& guard)
{
    size_t count = 0;
    while (count < maxCallsPerPass && !entries.empty() && entries.begin()->first.first <= time) {
        auto it = entries.begin();
        std::uint64_t id = it->first.second;
        Call call = std::move(it->second.call);
        keys.erase(id);
        entries.erase(it);
        runningId = id;
        guard.unlock();
        Runtime::guarded("scheduled call", call);
        guard.lock();
        runningId = 0;
        control.changed.notify_all();
        ++count;
    }
    return count;
}

void Scheduler::loop()
{
    std::unique_lock guard(control.lock);
    for (;;) {
        control.changed.wait(guard, [&] {
            bool due = !entries.empty() && entries.begin()->first.first <= time;
            return control.quit || requested || (autonomous && due);
        });
        if (control.quit)
            break;
        size_t count = runDueLocked(guard);
        if (requested) {
            requested = false;
            requestCount = count;
            requestDone = true;
            control.changed.notify_all();
        }
    }
    if (requested) {
        requested = false;
        requestCount = 0;
        requestDone = true;
        control.changed.notify_all();
    }
}

} // namespace maxhost
