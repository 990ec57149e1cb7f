#include "maxmsp/ReportQueue.h"

#include "maxmsp/Console.h"
#include "maxmsp/MaxWrapperOsc.h"

#include "ext_systhread.h"

namespace maxmsp {

ReportQueue::ReportQueue(t_object* owner)
    : owner(owner)
    , qelem(qelem_new(this, reinterpret_cast<method>(&ReportQueue::flushFromHost)))
    , slots(new Slot[quickCapacity])
{
    for (std::size_t i = 0; i < quickCapacity; ++i)
        slots[i].turn.store(i, std::memory_order_relaxed);
}

ReportQueue::~ReportQueue()
{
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
    submitQuick(QuickReport{});
}

void ReportQueue::SendNumber(kvx::OscAddressPattern const& address, float value)
{
    submitQuick(QuickReport{&address, value, nullptr});
}

void ReportQueue::SendShared(std::shared_ptr<kvx::OscBundle const> const& bundle)
{
    if (bundle != nullptr)
        submitQuick(QuickReport{nullptr, 0.0f, bundle});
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

void ReportQueue::submitQuick(QuickReport&& report)
{
    if (closed.load() || systhread_ismainthread() || systhread_istimerthread()) {
        submit(std::move(report));
        return;
    }
    if (!pushQuick(nextOrder.fetch_add(1), report)) {
        // The main thread has fallen far behind: the report still goes out,
        // by the queue that can grow.
        submit(std::move(report));
        return;
    }
    qelem_set(qelem);
}

void ReportQueue::submit(Report&& report)
{
    if (closed.load())
        return;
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
        waiting.push_back(Waiting{nextOrder.fetch_add(1), std::move(report)});
    }
    qelem_set(qelem);
}

bool ReportQueue::pushQuick(std::uint64_t order, QuickReport& report) noexcept
{
    std::size_t position = quickEnd.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = slots[position % quickCapacity];
        std::size_t const turn = slot.turn.load(std::memory_order_acquire);
        auto const lead = static_cast<std::ptrdiff_t>(turn - position);
        if (lead == 0) {
            if (quickEnd.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        } else if (lead < 0) {
            return false;
        } else {
            position = quickEnd.load(std::memory_order_relaxed);
        }
    }
    Slot& slot = slots[position % quickCapacity];
    slot.order = order;
    slot.report = std::move(report);
    slot.turn.store(position + 1, std::memory_order_release);
    return true;
}

bool ReportQueue::popNext(Report& next)
{
    Slot& slot = slots[quickStart % quickCapacity];
    bool const quickReady = slot.turn.load(std::memory_order_acquire) == quickStart + 1;
    {
        std::lock_guard guard(lock);
        if (!waiting.empty() && (!quickReady || waiting.front().order < slot.order)) {
            next = std::move(waiting.front().report);
            waiting.pop_front();
            return true;
        }
    }
    if (!quickReady)
        return false;
    next = std::move(slot.report);
    slot.turn.store(quickStart + quickCapacity, std::memory_order_release);
    ++quickStart;
    return true;
}

void ReportQueue::Flush()
{
    // One at a time: a report sent from here may cause another (a patch cord
    // back into the object), which must come after those already waiting.
    Report report = QuickReport{};
    while (!closed.load() && popNext(report))
        deliver(report);
}

void ReportQueue::deliver(Report const& report)
{
    struct Deliver {
        t_object* owner;
        void operator()(QuickReport const& quick) const
        {
            if (quick.bundle != nullptr) {
                DumpOsc(owner, *quick.bundle, false);
                return;
            }
            if (quick.address == nullptr) {
                DumpBang(owner);
                return;
            }
            kvx::OscMessage message(*quick.address);
            message.Add(quick.value);
            DumpOsc(owner, message);
        }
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
    std::visit(Deliver{owner}, report);
}

} // namespace maxmsp
