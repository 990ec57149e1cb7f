#pragma once

#include "maxmsp/MaxWrapperTypes.h"
#include "maxmsp/ReportRing.h"

#include "common/FixedText.h"
#include "common/HostNotifier.h"
#include "common/String.h"
#include "osc/OscBundle.h"
#include "osc/OscMessage.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace maxmsp {

// What an object reports (out of its dump outlet, or on the console) from
// whatever thread produced it. The host expects its outlets to be called from
// its main or scheduler thread, so reports from the audio thread and the
// object's own threads wait here, in order, until the main thread sends them.
// Reports made on the main thread first let everything waiting go out, so
// the order in which reports were produced is the order in which they leave.
class ReportQueue {
public:
    // On the main thread.
    explicit ReportQueue(t_object* owner);
    // On the main thread; what is still waiting is dropped.
    ~ReportQueue();
    ReportQueue(ReportQueue const&) = delete;
    ReportQueue& operator=(ReportQueue const&) = delete;

    // Any thread. A bang and a message of one number are what the audio
    // thread reports block after block: they take neither a lock nor memory
    // while the queue's fixed room lasts. `address` must outlive the queue.
    void Bang();
    void SendNumber(kvx::OscAddressPattern const& address, float value);
    // The same with a whole number (a latency in samples).
    void SendInteger(kvx::OscAddressPattern const& address, std::int32_t value);
    // A bundle made beforehand (a marker report), kept by reference until it
    // is sent: it takes the fixed room as numbers and bangs do.
    void SendShared(std::shared_ptr<kvx::OscBundle const> const& bundle);
    void Send(kvx::OscMessage const& message);
    // A bundle of one message as that message, any other as one "FullPacket".
    void Send(kvx::OscBundle const& bundle);
    // Posted on the owner's console with the kind's host call.
    void Post(kvx::HostNotifier::Notification kind, kvx::String const& text);
    // The same for a text formatted in place: from the audio thread it takes
    // neither a lock nor memory while the fixed room for texts lasts.
    void PostInPlace(kvx::HostNotifier::Notification kind, kvx::FixedText const& text);

    // From now on reports are dropped, so that the owner can be taken apart
    // while its threads may still be reporting.
    void Close() noexcept;
    // On the main thread: sends everything waiting, in order.
    void Flush();

private:
    // A shared bundle when `bundle` is set, else a number (whole when
    // `whole` is set), or a bang when `address` is null. Moved in and out of
    // the ring, so that the audio thread never lets go of the last reference
    // to a bundle.
    struct QuickReport {
        kvx::OscAddressPattern const* address = nullptr;
        float value = 0.0f;
        std::optional<std::int32_t> whole;
        std::shared_ptr<kvx::OscBundle const> bundle;
    };
    struct ConsoleReport {
        kvx::HostNotifier::Notification kind;
        kvx::String text;
    };
    using Report = std::variant<QuickReport, kvx::OscMessage, kvx::OscBundle, ConsoleReport>;
    struct Waiting {
        std::uint64_t order;
        Report report;
    };
    struct ConsoleText {
        kvx::HostNotifier::Notification kind = kvx::HostNotifier::Notification::message;
        kvx::FixedText text;
    };

    static void* flushFromHost(ReportQueue* queue);
    void submit(Report&& report);
    // What leaves the rings, as the queue that can grow holds it.
    static Report asReport(QuickReport&& report);
    static Report asReport(ConsoleText&& line);
    // Into the ring, or (full, or the main thread's own) by the queue that can grow.
    template <typename Payload, std::size_t capacity>
    void submitInPlace(ReportRing<Payload, capacity>& ring, Payload&& payload);
    bool popNext(Report& next);
    void deliver(Report const& report);

    t_object* const owner;
    t_qelem* qelem;
    // Set instead while the rings have room to spare: it sends reports only,
    // so a host that runs its blocks offline may let it wait (see
    // maxhost_qelem_reportsonly).
    t_qelem* patientQelem;
    std::atomic<bool> closed{false};
    // Reports leave in the order in which they were made, whichever of the
    // two queues they waited in.
    std::atomic<std::uint64_t> nextOrder{0};
    ReportRing<QuickReport, 1024> quick;
    ReportRing<ConsoleText, 64> texts;
    std::mutex lock;
    std::deque<Waiting> waiting;
};

} // namespace maxmsp
