#include "Scheduler.h"

#include "MethodCall.h"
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
        takeMessagesLocked();
        id = addLocked(time.load() + (delayMs > 0 ? delayMs : 0), owner, std::move(call));
    }
    control.changed.notify_all();
    return id;
}

std::uint64_t Scheduler::addLocked(double due, const void* owner, Call call)
{
    std::uint64_t const id = nextId++;
    Key key {due, id};
    entries.emplace(key, Entry {owner, std::move(call)});
    keys.emplace(id, key);
    return id;
}

void Scheduler::addMessage(double delayMs, const void* owner, method fn, t_symbol* s, short argc, const t_atom* argv)
{
    double const due = time.load() + (delayMs > 0 ? delayMs : 0);
    if (messages.put(due, owner, fn, s, argc, argv)) {
        // The audio thread wakes the scheduler when it advances the time
        // after its block; any other thread wakes it now.
        if (currentThreadRole() == ThreadRole::Audio)
            return;
        { std::lock_guard guard(control.lock); }
        control.changed.notify_all();
        return;
    }
    std::vector<t_atom> atoms;
    if (argc > 0 && argv != nullptr)
        atoms.assign(argv, argv + argc);
    add(delayMs, owner, [owner, fn, s, atoms]() mutable {
        MethodCall::gimme(fn, const_cast<void*>(owner), s, static_cast<long>(atoms.size()), atoms.data());
    });
}

void Scheduler::takeMessagesLocked()
{
    messages.takeAll([this](const ScheduledMessage& m) {
        addLocked(m.due, m.owner, [call = m]() mutable {
            MethodCall::gimme(call.fn, const_cast<void*>(call.owner), call.s, call.argc, call.argv);
        });
    });
}

bool Scheduler::dueLocked() const
{
    return !entries.empty() && entries.begin()->first.first <= time.load();
}

void Scheduler::cancel(std::uint64_t id)
{
    std::unique_lock guard(control.lock);
    takeMessagesLocked();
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
    takeMessagesLocked();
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
    messages.clear();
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
    takeMessagesLocked();
    // Nothing due: the thread would run nothing, so it is not woken.
    if (!dueLocked())
        return 0;
    requested = true;
    requestDone = false;
    control.changed.notify_all();
    control.changed.wait(guard, [&] { return requestDone; });
    return requestCount;
}

// Called between offline blocks on the audio thread, so it takes nothing
// over (that allocates): a message waiting is reported as due, and the
// main thread's drain takes it.
bool Scheduler::hasDue()
{
    std::lock_guard guard(control.lock);
    return messages.waiting() || dueLocked();
}

size_t Scheduler::runDueLocked(std::unique_lock<std::mutex>& guard)
{
    size_t count = 0;
    takeMessagesLocked();
    while (count < maxCallsPerPass && dueLocked()) {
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
        takeMessagesLocked();
        ++count;
    }
    return count;
}

void Scheduler::loop()
{
    std::unique_lock guard(control.lock);
    for (;;) {
        control.changed.wait(guard, [&] { return control.quit || requested || (autonomous && (messages.waiting() || dueLocked())); });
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
