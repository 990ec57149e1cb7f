#include "Scheduler.h"

#include "Console.h"
#include "MethodCall.h"
#include "Runtime.h"
#include "ThreadRole.h"

#include <string>
#include <vector>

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
        std::lock_guard guard(lock);
        takeMessagesLocked();
        id = addLocked(time.load() + (delayMs > 0 ? delayMs : 0), owner, std::move(call));
    }
    control.wake.ring();
    return id;
}

std::uint64_t Scheduler::addLocked(double due, const void* owner, Call call)
{
    std::uint64_t const id = nextId++;
    Key key {due, id};
    entries.emplace(key, Entry {owner, std::move(call)});
    keys.emplace(id, key);
    entriesChangedLocked();
    return id;
}

void Scheduler::entriesChangedLocked() noexcept
{
    earliest.store(entries.empty() ? std::numeric_limits<double>::infinity() : entries.begin()->first.first);
}

void Scheduler::addMessage(double delayMs, const void* owner, method fn, t_symbol* s, short argc, const t_atom* argv)
{
    double const due = time.load() + (delayMs > 0 ? delayMs : 0);
    bool const audio = currentThreadRole() == ThreadRole::Audio;
    if (messages.put(due, owner, fn, s, argc, argv)) {
        // The audio thread wakes the scheduler when it advances the time
        // after its block; any other thread wakes it now.
        if (!audio)
            control.wake.ring();
        return;
    }
    if (audio) {
        lost.fetch_add(1, std::memory_order_relaxed);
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
    messages.takeAll([this](const ScheduledMessages::Message& m) {
        std::vector<t_atom> atoms(m.argv, m.argv + m.argc);
        addLocked(m.due, m.owner, [owner = m.owner, fn = m.fn, s = m.s, atoms = std::move(atoms)]() mutable {
            MethodCall::gimme(fn, const_cast<void*>(owner), s, static_cast<long>(atoms.size()), atoms.data());
        });
    });
}

// Posted from the thread that takes the messages over, never the audio thread.
void Scheduler::reportLostMessages()
{
    long const count = lost.exchange(0);
    if (count > 0)
        Runtime::get().console.postText(ConsoleLine::Kind::Error, nullptr,
                                        "schedule_delay: " + std::to_string(count) +
                                            " message(s) from the audio thread were lost: more than " +
                                            std::to_string(ScheduledMessages::capacity) +
                                            " waiting, or more atoms than the records hold");
}

bool Scheduler::dueLocked() const
{
    return !entries.empty() && entries.begin()->first.first <= time.load();
}

void Scheduler::cancel(std::uint64_t id)
{
    std::unique_lock guard(lock);
    takeMessagesLocked();
    auto it = keys.find(id);
    if (it != keys.end()) {
        entries.erase(it->second);
        keys.erase(it);
        entriesChangedLocked();
    }
    if (currentThreadRole() != ThreadRole::Scheduler)
        changed.wait(guard, [&] { return runningId != id; });
}

void Scheduler::purge(const void* owner)
{
    std::lock_guard guard(lock);
    takeMessagesLocked();
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.owner == owner) {
            keys.erase(it->first.second);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
    entriesChangedLocked();
}

void Scheduler::clear()
{
    std::lock_guard guard(lock);
    messages.clear();
    entries.clear();
    keys.clear();
    entriesChangedLocked();
    lost.store(0);
}

// Offline, the thread runs only when asked: a later time changes nothing it
// waits for, and waking it for every block would cost two context switches.
// In real time it is woken only when something falls due.
void Scheduler::advanceTo(double ms) noexcept
{
    time.store(ms);
    if (autonomous.load(std::memory_order_relaxed) && hasDue())
        control.wake.ring();
}

void Scheduler::resetTime()
{
    std::lock_guard guard(lock);
    time.store(0);
}

void Scheduler::setAutonomous(bool on)
{
    autonomous.store(on);
    control.wake.ring();
}

size_t Scheduler::runDue()
{
    std::unique_lock guard(lock);
    if (!control.running() || currentThreadRole() == ThreadRole::Scheduler)
        return runDueLocked(guard);
    takeMessagesLocked();
    // Nothing due: the thread would run nothing, so it is not woken.
    if (!dueLocked())
        return 0;
    requested = true;
    requestDone = false;
    control.wake.ring();
    changed.wait(guard, [&] { return requestDone; });
    return requestCount;
}

// Called between offline blocks on the audio thread: a message waiting is
// reported as due, and the main thread's drain takes it.
bool Scheduler::hasDue() const noexcept
{
    return messages.waiting() || earliest.load() <= time.load();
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
        entriesChangedLocked();
        runningId = id;
        guard.unlock();
        Runtime::guarded("scheduled call", call);
        guard.lock();
        runningId = 0;
        changed.notify_all();
        takeMessagesLocked();
        ++count;
    }
    guard.unlock();
    reportLostMessages();
    guard.lock();
    return count;
}

void Scheduler::loop()
{
    for (;;) {
        {
            std::unique_lock guard(lock);
            if (control.quit.load())
                break;
            if (requested || (autonomous.load() && (messages.waiting() || dueLocked()))) {
                size_t const count = runDueLocked(guard);
                if (requested) {
                    requested = false;
                    requestCount = count;
                    requestDone = true;
                    changed.notify_all();
                }
                continue;
            }
        }
        control.wake.wait();
    }
    std::lock_guard guard(lock);
    if (requested) {
        requested = false;
        requestCount = 0;
        requestDone = true;
        changed.notify_all();
    }
}

} // namespace maxhost
