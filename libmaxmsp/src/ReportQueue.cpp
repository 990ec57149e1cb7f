/*
 * Routes an object's dump-outlet output and console posts to the host's main thread. A single
 * submit decides by thread. Main-thread reports first flush the queue and then go out directly.
 * Scheduler-thread reports go out directly. Reports from any other thread are queued under the
 * mutex, and a qelem is set so that Flush later runs on the main thread. deliver dispatches each
 * variant to the matching dump or console call.
 */
#include "ReportQueue.h"

#include "Console.h"
#include "MaxWrapperOsc.h"

#include "ext_systhread.h"

namespace maxmsp {

ReportQueue::ReportQueue(t_object* owner)
    : owner(owner)
    , qelem(qelem_new(this, reinterpret_cast<method>(&ReportQueue::flushFromHost)))
{
}

ReportQueue::~ReportQueue()
{
    // Close runs first, so other threads stop adding reports before the qelem is freed and the
    // waiting reports are cleared.
    Close();
    qelem_free(qelem);
}

void* ReportQueue::flushFromHost(ReportQueue* queue)
{
    queue->Flush();
    return nullptr;
}

void ReportQueue::Bang()
{
    submit(BangReport{});
}

void ReportQueue::Send(kvx::OscMessage const& message)
{
    submit(message);
}

void ReportQueue::Send(kvx::OscBundle const& bundle)
{
    submit(bundle);
}

void ReportQueue::Post(kvx::HostNotifier::Notification kind, kvx::String const& text)
{
    submit(ConsoleReport{kind, text});
}

void ReportQueue::Close() noexcept
{
    closed.store(true);
    std::lock_guard guard(lock);
    waiting.clear();
}

void ReportQueue::submit(Report&& report)
{
    if (closed.load())
        return;
    // Flushing before delivering keeps this report behind every report queued earlier by other
    // threads.
    if (systhread_ismainthread()) {
        Flush();
        deliver(report);
        return;
    }
    if (systhread_istimerthread()) {
        deliver(report);
        return;
    }
    {
        std::lock_guard guard(lock);
        waiting.push_back(std::move(report));
    }
    // The qelem is set outside the lock. Setting an element that is already set schedules it only
    // once, and one Flush drains everything queued by then.
    qelem_set(qelem);
}

void ReportQueue::Flush()
{
    // One at a time: a report sent from here may cause another (a patch cord
    // back into the object), which must come after those already waiting.
    for (;;) {
        std::unique_lock guard(lock);
        if (waiting.empty())
            return;
        Report report = std::move(waiting.front());
        waiting.pop_front();
        // The lock is released before delivering because std::mutex is not recursive. Without the
        // unlock, a delivery that reports back on the main thread would reach Flush again and
        // deadlock.
        guard.unlock();
        deliver(report);
    }
}

void ReportQueue::deliver(Report const& report)
{
    struct Deliver {
        t_object* owner;
        void operator()(BangReport const&) const { DumpBang(owner); }
        void operator()(kvx::OscMessage const& message) const { DumpOsc(owner, message); }
        void operator()(kvx::OscBundle const& bundle) const { DumpOsc(owner, bundle, false); }
        void operator()(ConsoleReport const& line) const
        {
            switch (line.kind) {
            case kvx::HostNotifier::Notification::message:
                Console::postMessage(owner, line.text);
                break;
            case kvx::HostNotifier::Notification::warning:
                Console::postWarning(owner, line.text);
                break;
            case kvx::HostNotifier::Notification::error:
                Console::postError(owner, line.text);
                break;
            case kvx::HostNotifier::Notification::bugReport:
                Console::postBug(owner, line.text);
                break;
            }
        }
    };
    // std::visit picks the operator matching the variant's current alternative. A ConsoleReport
    // whose kind is none of the four cases posts nothing.
    std::visit(Deliver{owner}, report);
}

} // namespace maxmsp
