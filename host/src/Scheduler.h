#pragma once

#include "ScheduledMessages.h"
#include "ThreadControl.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace maxhost {

// The scheduler thread: clocks and scheduled calls, due at a time in
// milliseconds of audio time. Offline, the main thread asks it to run what is
// due and waits; in real time it runs whatever falls due as time advances.
class Scheduler {
public:
    using Call = std::function<void()>;

    Scheduler() = default;
    ~Scheduler();

    void start();
    void stop();

    // Returns an identifier for cancel(). owner: the object the call is for.
    std::uint64_t add(double delayMs, const void* owner, Call call);
    // schedule_delay(): from any thread, the audio thread included, without
    // allocating or taking the lock (unless the fixed records run out).
    void addMessage(double delayMs, const void* owner, method fn, t_symbol* s, short argc, const t_atom* argv);
    // Removes the entry; when it is running on another thread, waits for it.
    void cancel(std::uint64_t id);
    void purge(const void* owner);
    void clear();

    double now();
    void advanceTo(double ms);
    void resetTime();
    void setAutonomous(bool on);

    // Offline: runs everything due on the scheduler thread and waits; returns how many ran.
    size_t runDue();
    // Whether runDue() would run something now.
    bool hasDue();

private:
    struct Entry {
        const void* owner;
        Call call;
    };
    using Key = std::pair<double, std::uint64_t>;

    void loop();
    size_t runDueLocked(std::unique_lock<std::mutex>& guard);
    std::uint64_t addLocked(double due, const void* owner, Call call);
    // Moves the messages put without the lock into the entries.
    void takeMessagesLocked();
    bool dueLocked() const;

    ThreadControl control;
    std::map<Key, Entry> entries;
    std::map<std::uint64_t, Key> keys;
    std::uint64_t nextId = 1;
    std::uint64_t runningId = 0;
    ScheduledMessages messages;
    // Written under the lock; read without it by addMessage().
    std::atomic<double> time {0};
    bool autonomous = false;
    bool requested = false;
    bool requestDone = false;
    size_t requestCount = 0;
};

} // namespace maxhost
