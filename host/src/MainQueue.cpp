/*
 * Runs the main-thread queue. put pushes links onto two lock-free stacks and rings the bell. The
 * main thread then moves them, under `taking`, into queued and then running, turning each into a
 * Task. Queue elements share a QelemState whose embedded link is reused, so its set, listed and
 * freed flags decide whether a taken element still runs. count and pressing rise before a push and
 * fall when a task is run or dropped, so empty() never reports empty while a put is pending.
 */
#include "MainQueue.h"

#include "MethodCall.h"
#include "Runtime.h"

namespace maxhost {

// A queue element's link stays with the element, which may be set again
// from here on; a deferred call's link was made for the call alone.
MainQueue::Task MainQueue::taskOf(QueuedCall* call)
{
    // Moving the shared pointer out ends the link's hold on the state, and clearing listed lets a
    // later set push the same link again.
    if (std::shared_ptr<QelemState> state = std::move(call->qelem)) {
        state->listed.store(false, std::memory_order_release);
        return {state->object, call->pressing, {}, std::move(state)};
    }
    // A deferred call's link was allocated by push and is freed here once its function has moved
    // into the task.
    std::unique_ptr<QueuedCall> owned(call);
    return {owned->owner, owned->pressing, std::move(owned->run), {}};
}

void MainQueue::put(QueuedCall* call, bool front) noexcept
{
    // The counts rise before the push, so a reader never sees a call in the intake that is not yet
    // counted.
    count.fetch_add(1, std::memory_order_acq_rel);
    if (call->pressing)
        pressing.fetch_add(1, std::memory_order_acq_rel);
    (front ? fronts : backs).push(call);
    bell.ring();
}

void MainQueue::push(void* owner, std::function<void()> run, bool front)
{
    auto call = std::make_unique<QueuedCall>();
    call->owner = owner;
    call->run = std::move(run);
    put(call.release(), front);
}

void MainQueue::setQelem(const std::shared_ptr<QelemState>& state, bool front)
{
    if (state->freed.load() || state->set.exchange(true))
        return; // already queued: a set element runs once
    // The same node must not be pushed twice; set is already true, so the element runs when the
    // link is taken.
    if (state->listed.exchange(true, std::memory_order_acq_rel))
        return; // unset and set again before the main thread took it: it runs from there
    state->link.owner = state->object;
    state->link.pressing = !state->reportsOnly.load(std::memory_order_relaxed);
    state->link.qelem = state;
    put(&state->link, front);
}

void MainQueue::takeIntake()
{
    // The front stack's latest is the one to run first.
    std::deque<Task> first;
    for (QueuedCall* call = fronts.takeAll(); call != nullptr;) {
        QueuedCall* next = call->next;
        // takeAll returns oldest first, so pushing each to the front of first puts the latest
        // front call first: A then B put at the front run as B, A.
        first.push_front(taskOf(call));
        call = next;
    }
    queued.insert(queued.begin(), std::make_move_iterator(first.begin()), std::make_move_iterator(first.end()));
    for (QueuedCall* call = backs.takeAll(); call != nullptr;) {
        QueuedCall* next = call->next;
        queued.push_back(taskOf(call));
        call = next;
    }
}

void MainQueue::uncount(const Task& task) noexcept
{
    if (task.pressing)
        pressing.fetch_sub(1, std::memory_order_acq_rel);
    count.fetch_sub(1, std::memory_order_acq_rel);
}

void MainQueue::drop(Task& task) noexcept
{
    // Clearing set lets a later setQelem queue the element again; taskOf has already cleared
    // listed.
    if (task.qelem)
        task.qelem->set.store(false);
    uncount(task);
}

size_t MainQueue::runQueued()
{
    {
        std::lock_guard guard(taking);
        takeIntake();
        // Only the tasks present now move to running; anything they queue waits for the next call.
        for (Task& t : queued)
            running.push_back(std::move(t));
        queued.clear();
    }
    size_t ran = 0;
    for (;;) {
        Task task;
        {
            // The lock is released while the task runs, so the task may queue more calls or purge
            // without blocking on it.
            std::lock_guard guard(taking);
            if (running.empty())
                break;
            task = std::move(running.front());
            running.pop_front();
        }
        // The counts fall before running, even for an element that turns out to be unset or freed.
        uncount(task);
        if (task.qelem) {
            QelemState& q = *task.qelem;
            // exchange(false) uses up the set, so a set made while the routine runs queues the
            // element again.
            if (q.freed.load() || !q.set.exchange(false))
                continue; // unset or freed since it was queued
            Runtime::guarded("queue element", [&] { asFunction<void* (*)(void*)>(q.fn)(q.object); });
        } else if (task.run) {
            Runtime::guarded("deferred call", task.run);
        }
        ++ran;
    }
    return ran;
}

void MainQueue::waitUntil(std::chrono::steady_clock::time_point deadline)
{
    if (!backs.empty() || !fronts.empty())
        return;
    bell.waitUntil(deadline);
}

void MainQueue::purge(const void* owner)
{
    std::lock_guard guard(taking);
    takeIntake();
    auto dropOwned = [&](std::deque<Task>& tasks) {
        std::erase_if(tasks, [&](Task& t) {
            if (t.owner != owner)
                return false;
            drop(t);
            return true;
        });
    };
    dropOwned(queued);
    // running is purged too, so a freed object's tasks still pending in the current run are
    // skipped.
    dropOwned(running);
}

void MainQueue::clear()
{
    std::lock_guard guard(taking);
    takeIntake();
    for (std::deque<Task>* tasks : {&queued, &running}) {
        for (Task& t : *tasks)
            drop(t);
        tasks->clear();
    }
}

} // namespace maxhost
