/*
 * Reports from other threads wait here for the main thread. Numbers and bangs go into a fixed ring
 * and in-place texts into another, both without a lock. Everything else goes into a locked deque.
 * Every report takes a number from one shared counter. A qelem wakes the main thread, whose Flush
 * keeps taking the lowest-numbered head among the three queues and delivers it to the owner's
 * outlet or console. Reports made on the main thread are delivered at once, after a flush; those
 * made on the timer thread are delivered at once without one. After Close every report is dropped.
 */
#include "maxmsp/ReportQueue.h"

#include "maxmsp/Console.h"
#include "maxmsp/MaxWrapperOsc.h"

#include "ext_systhread.h"

// The host stand-in's own call (maxhost/QelemHints.h); the real host has no
// such call, hence the weak reference.
extern "C" void maxhost_qelem_reportsonly(void* q) __attribute__((weak));

namespace maxmsp {

// Both qelems run the same flush; the only difference is which one gets set.
ReportQueue::ReportQueue(t_object* owner)
    : owner(owner), qelem(qelem_new(this, reinterpret_cast<method>(&ReportQueue::flushFromHost))),
      patientQelem(qelem_new(this, reinterpret_cast<method>(&ReportQueue::flushFromHost)))
{
    // A weak symbol nobody defines is null, so the patient qelem is marked only where that call
    // exists.
    if (maxhost_qelem_reportsonly != nullptr)
        maxhost_qelem_reportsonly(patientQelem);
}

ReportQueue::~ReportQueue()
{
    // Closing first makes any flush still under way find the queue closed and deliver nothing
    // more.
    Close();
    qelem_free(patientQelem);
    qelem_free(qelem);
}

void* ReportQueue::flushFromHost(ReportQueue* queue)
{
    queue->Flush();
    return nullptr;
}

void ReportQueue::Bang()
{
    // A default QuickReport has a null address and no bundle, which deliver turns into a bang.
    submitInPlace(quick, QuickReport{});
}

void ReportQueue::SendNumber(kvx::OscAddressPattern const& address, float value)
{
    submitInPlace(quick, QuickReport{&address, value, std::nullopt, nullptr});
}

void ReportQueue::SendInteger(kvx::OscAddressPattern const& address, std::int32_t value)
{
    // The float stays 0 and is ignored, because deliver prefers `whole` when it is set.
    submitInPlace(quick, QuickReport{&address, 0.0f, value, nullptr});
}

void ReportQueue::SendShared(std::shared_ptr<kvx::OscBundle const> const& bundle)
{
    // A null bundle is dropped without a report.
    if (bundle != nullptr)
        submitInPlace(quick, QuickReport{nullptr, 0.0f, std::nullopt, bundle});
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

void ReportQueue::PostInPlace(kvx::HostNotifier::Notification kind, kvx::FixedText const& text)
{
    submitInPlace(texts, ConsoleText{kind, text});
}

void ReportQueue::Close() noexcept
{
    // The flag is set before the lock, so producers arriving later drop their reports. Ring
    // contents are not cleared, but Flush stops on the flag.
    closed.store(true);
    std::lock_guard guard(lock);
    waiting.clear();
}

ReportQueue::Report ReportQueue::asReport(QuickReport&& report)
{
    return std::move(report);
}

ReportQueue::Report ReportQueue::asReport(ConsoleText&& line)
{
    // Copying the fixed text into a String allocates, so this happens only on popping or on the
    // path that already locks.
    return ConsoleReport{line.kind, kvx::String(line.text.View())};
}

template <typename Payload, std::size_t capacity>
void ReportQueue::submitInPlace(ReportRing<Payload, capacity>& ring, Payload&& payload)
{
    // The main and timer threads may deliver at once, and after Close submit drops the report.
    // Only other threads use the ring.
    if (closed.load() || systhread_ismainthread() || systhread_istimerthread()) {
        submit(asReport(std::move(payload)));
        return;
    }
    // A failed push wastes its number; submit draws a fresh one, so the report still follows
    // everything numbered before it.
    if (!ring.Push(nextOrder.fetch_add(1), payload)) {
        // The main thread has fallen far behind: the report still goes out,
        // by the queue that can grow.
        submit(asReport(std::move(payload)));
        return;
    }
    // Past half of the room the main thread is wanted now, before the ring
    // fills and reports take the way that locks and allocates.
    qelem_set(ring.Size() * 2 < capacity ? patientQelem : qelem);
}

void ReportQueue::submit(Report&& report)
{
    if (closed.load())
        return;
    // Flushing first means everything made earlier leaves before this report.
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
        // The number is drawn under the lock, so the deque stays sorted by order.
        waiting.push_back(Waiting{nextOrder.fetch_add(1), std::move(report)});
    }
    qelem_set(qelem);
}

// The report numbered first among the heads of the rings and of the queue that can grow.
bool ReportQueue::popNext(Report& next)
{
    std::uint64_t quickOrder = 0;
    std::uint64_t textOrder = 0;
    bool const quickReady = quick.Ready(quickOrder);
    bool const textReady = texts.Ready(textOrder);
    {
        std::lock_guard guard(lock);
        // The deque's head wins only if it is older than every ready ring head. For example, with
        // deque 7, quick 5 and texts 9, quick's 5 goes first.
        if (!waiting.empty() && (!quickReady || waiting.front().order < quickOrder)
            && (!textReady || waiting.front().order < textOrder)) {
            next = std::move(waiting.front().report);
            waiting.pop_front();
            return true;
        }
    }
    // Numbers are never shared, so no tie between the rings can arise.
    if (quickReady && (!textReady || quickOrder < textOrder)) {
        QuickReport report;
        quick.Pop(report);
        next = asReport(std::move(report));
        return true;
    }
    if (!textReady)
        return false;
    ConsoleText line;
    texts.Pop(line);
    next = asReport(std::move(line));
    return true;
}

void ReportQueue::Flush()
{
    // One at a time: a report sent from here may cause another (a patch cord
    // back into the object), which must come after those already waiting.
    Report report = QuickReport{};
    // Closed is checked before each report, so a Close during a delivery stops the rest.
    while (!closed.load() && popNext(report))
        deliver(report);
}

void ReportQueue::deliver(Report const& report)
{
    struct Deliver {
        t_object* owner;
        void operator()(QuickReport const& quick) const
        {
            // A bundle comes first, then a bang for a null address. Otherwise one message carries
            // the whole number if set, else the float; for example, SendInteger with 64 leaves as
            // the address followed by integer 64.
            if (quick.bundle != nullptr) {
                DumpOsc(owner, *quick.bundle, false);
                return;
            }
            if (quick.address == nullptr) {
                DumpBang(owner);
                return;
            }
            kvx::OscMessage message(*quick.address);
            if (quick.whole)
                message.Add(*quick.whole);
            else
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
