#pragma once

#include "Doorbell.h"
#include "IntrusiveStack.h"

#include "ext_mess.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace maxhost {

struct QelemState;

// One call waiting in the main queue's intake: a deferred call, or a set
// queue element (held by the link while it waits).
struct QueuedCall {
    QueuedCall* next = nullptr;
    void* owner = nullptr; // the object the call is for; dropped when it is freed
    // False for an element marked as sending reports only (see hasPressing).
    bool pressing = true;
    std::function<void()> run;
    std::shared_ptr<QelemState> qelem;
};

// A queue element's state, shared with the queue while it waits there, so
// that freeing the element never leaves the queue pointing nowhere. Its link
// into the queue is made with it: setting it, which perform routines do,
// takes neither a lock nor memory.
struct QelemState {
    void* object = nullptr;
    method fn = nullptr;
    std::atomic<bool> set {false};
    std::atomic<bool> freed {false};
    // Its routine only sends what the object reported: it may wait (see hasPressing).
    std::atomic<bool> reportsOnly {false};
    // Whether `link` is in the intake: a set after an unset finds it there.
    std::atomic<bool> listed {false};
    QueuedCall link;
};

// The main thread's queue of deferred calls and set queue elements. Any
// thread, the audio thread included, puts calls into a lock-free intake and
// rings the main thread's bell; the thread that runs the queue takes the
// intake over, in order, under a lock of its own that the putting side never
// takes.
class MainQueue {
public:
    // A deferred call; owner: the object it is for (it is dropped when the
    // object is freed), or null. Allocates the call's link: not for the
    // audio thread.
    void push(void* owner, std::function<void()> run, bool front = false);
    // Neither locks nor allocates.
    void setQelem(const std::shared_ptr<QelemState>& state, bool front);

    // Runs the tasks queued before the call (on the calling thread, the main
    // thread); tasks they queue wait for the next call. Returns how many ran.
    size_t runQueued();
    // Waits until a task is queued, wake() is called or the deadline passes.
    void waitUntil(std::chrono::steady_clock::time_point deadline);
    // Neither locks nor allocates.
    void wake() noexcept { bell.ring(); }

    void purge(const void* owner);
    void clear();
    // Neither locks nor allocates.
    bool empty() const noexcept { return count.load(std::memory_order_acquire) == 0; }
    // Whether anything waits besides elements marked as sending reports
    // only, which change nothing the audio thread reads. Neither locks nor
    // allocates.
    bool hasPressing() const noexcept { return pressing.load(std::memory_order_acquire) != 0; }

private:
    struct Task {
        void* owner = nullptr;
        bool pressing = true;
        std::function<void()> run;
        std::shared_ptr<QelemState> qelem;
    };

    // A link taken from the intake becomes a task.
    static Task taskOf(QueuedCall* call);
    void put(QueuedCall* call, bool front) noexcept;
    // Moves the intake into `queued`: the calls put at the front before
    // everything, the latest first, the others after, in their order.
    void takeIntake();
    // Forgets a task that will not run.
    void drop(Task& task) noexcept;
    // A task taken out of the counts, to run or to drop.
    void uncount(const Task& task) noexcept;

    // The intake: the calls put at the back, and those put at the front.
    IntrusiveStack<QueuedCall> backs;
    IntrusiveStack<QueuedCall> fronts;
    // Tasks put and not yet run or dropped.
    std::atomic<size_t> count {0};
    // Those of them that are not marked as reports only.
    std::atomic<size_t> pressing {0};
    Doorbell bell;

    std::mutex taking; // guards what follows; the putting side never takes it
    std::deque<Task> queued;
    std::deque<Task> running;
};

} // namespace maxhost
