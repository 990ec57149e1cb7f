#include "MainQueue.h"

#include "MethodCall.h"
#include "Runtime.h"

namespace maxhost {

void MainQueue::push(Task task, bool front)
{
    {
        std::lock_guard guard(lock);
        if (front)
            queued.push_front(std::move(task));
        else
            queued.push_back(std::move(task));
    }
    changed.notify_all();
}

void MainQueue::setQelem(const std::shared_ptr<QelemState>& state, bool front)
{
    if (state->freed.load() || state->set.exchange(true))
        return; // already queued: a set element runs once
    Task task;
    task.owner = state->object;
    task.qelem = state;
    push(std::move(task), front);
}

size_t MainQueue::runQueued()
{
    {
        std::lock_guard guard(lock);
        for (Task& t : queued)
            running.push_back(std::move(t));
        queued.clear();
    }
    size_t count = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard guard(lock);
            if (running.empty())
                break;
            task = std::move(running.front());
            running.pop_front();
        }
        if (task.qelem) {
            QelemState& q = *task.qelem;
            if (q.freed.load() || !q.set.exchange(false))
                continue; // unset or freed since it was queued
            Runtime::guarded("queue element", [&] { asFunction<void* (*)(void*)>(q.fn)(q.object); });
        } else if (task.run) {
            Runtime::guarded("deferred call", task.run);
        }
        ++count;
    }
    return count;
}

void MainQueue::waitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock guard(lock);
    changed.wait_until(guard, deadline, [&] { return !queued.empty() || woken; });
    woken = false;
}

void MainQueue::wake()
{
    {
        std::lock_guard guard(lock);
        woken = true;
    }
    changed.notify_all();
}

void MainQueue::purge(const void* owner)
{
    std::lock_guard guard(lock);
    auto drop = [owner](std::deque<Task>& tasks) {
        std::erase_if(tasks, [owner](const Task& t) {
            if (t.owner != owner)
                return false;
            if (t.qelem)
                t.qelem->set.store(false);
            return true;
        });
    };
    drop(queued);
    drop(running);
}

void MainQueue::clear()
{
    std::lock_guard guard(lock);
    for (Task& t : queued)
        if (t.qelem)
            t.qelem->set.store(false);
    queued.clear();
    running.clear();
}

bool MainQueue::empty()
{
    std::lock_guard guard(lock);
    return queued.empty() && running.empty();
}

} // namespace maxhost
