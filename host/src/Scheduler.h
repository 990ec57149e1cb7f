#pragma once

#include "ScheduledMessages.h"
#include "ThreadControl.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace maxhost {

// The scheduler thread: clocks and scheduled calls, due at a time in
// milliseconds of audio time. Offline, the main thread asks it to run what is
// due and waits; in real time it runs whatever falls due as time advances.
// The audio thread advances the time, puts messages (schedule_delay) and asks
// whether something is due without a lock or an allocation.
class Scheduler {
public:
    using Call = std::function<void()>;

    Scheduler() = default;
    ~Scheduler();

    void start();
    void stop();

    // Returns an identifier for cancel(). owner: the object the call is for.
    std::uint64_t add(double delayMs, const void* owner, Call call);
    // schedule_delay(): from any thread. The audio thread's messages go into
    // fixed records, without a lock or an allocation; one that does not fit
    // there is lost and reported by the scheduler. Other threads' messages
    // that do not fit are scheduled the ordinary way.
    void addMessage(double delayMs, const void* owner, method fn, t_symbol* s, short argc, const t_atom* argv);
    // Removes the entry; when it is running on another thread, waits for it.
    void cancel(std::uint64_t id);
    void purge(const void* owner);
    void clear();

    double now() const noexcept { return time.load(); }
    // Neither locks nor allocates.
    void advanceTo(double ms) noexcept;
    void resetTime();
    void setAutonomous(bool on);

    // Offline: runs everything due on the scheduler thread and waits; returns how many ran.
    size_t runDue();
    // Whether runDue() would run something now; neither locks nor allocates.
    bool hasDue() const noexcept;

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
    void reportLostMessages();
    bool dueLocked() const;
    // Keeps `earliest` with the entries: called after each change of them.
    void entriesChangedLocked() noexcept;

    ThreadControl control;
    // Guards the entries, their identifiers and the offline request; waiting
    // on `changed` are the threads that wait for the scheduler thread.
    std::mutex lock;
    std::condition_variable changed;
    std::map<Key, Entry> entries;
    std::map<std::uint64_t, Key> keys;
    std::uint64_t nextId = 1;
    std::uint64_t runningId = 0;
    ScheduledMessages messages;
    // Messages of the audio thread that found no record.
    std::atomic<long> lost {0};
    // Written under the lock; read without it.
    std::atomic<double> time {0};
    std::atomic<double> earliest {std::numeric_limits<double>::infinity()};
    std::atomic<bool> autonomous {false};
    bool requested = false;
    bool requestDone = false;
    size_t requestCount = 0;
};

} // namespace maxhost
