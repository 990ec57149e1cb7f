#pragma once

#include "ext_mess.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace maxhost {

// A queue element's state, shared with the tasks that may still be queued
// for it, so that freeing the element never leaves a task pointing nowhere.
struct QelemState {
    void* object = nullptr;
    method fn = nullptr;
    std::atomic<bool> set {false};
    std::atomic<bool> freed {false};
};

// The main thread's queue of deferred calls and set queue elements.
class MainQueue {
public:
    struct Task {
        void* owner = nullptr; // the object the call is for; dropped when it is freed
        std::function<void()> run;
        std::shared_ptr<QelemState> qelem;
    };

    void push(Task task, bool front = false);
    void setQelem(const std::shared_ptr<QelemState>& state, bool front);

    // Runs the tasks queued before the call (on the calling thread, the main
    // thread); tasks they queue wait for the next call. Returns how many ran.
    size_t runQueued();
    // Waits until a task is queued, wake() is called or the deadline passes.
    void waitUntil(std::chrono::steady_clock::time_point deadline);
    void wake();

    void purge(const void* owner);
    void clear();
    bool empty();

private:
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Task> queued;
    std::deque<Task> running;
    bool woken = false;
};

} // namespace maxhost
