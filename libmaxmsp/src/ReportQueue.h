#pragma once

#include "MaxWrapperTypes.h"

#include "common/HostNotifier.h"
#include "common/String.h"
#include "osc/OscBundle.h"
#include "osc/OscMessage.h"

#include <atomic>
#include <deque>
#include <mutex>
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

    // Any thread.
    void Bang();
    void Send(kvx::OscMessage const& message);
    // A bundle of one message as that message, any other as one "FullPacket".
    void Send(kvx::OscBundle const& bundle);
    // Posted on the owner's console with the kind's host call.
    void Post(kvx::HostNotifier::Notification kind, kvx::String const& text);

    // From now on reports are dropped, so that the owner can be taken apart
    // while its threads may still be reporting.
    void Close() noexcept;
    // On the main thread: sends everything waiting, in order.
    void Flush();

private:
    struct BangReport {};
    struct ConsoleReport {
        kvx::HostNotifier::Notification kind;
        kvx::String text;
    };
    using Report = std::variant<BangReport, kvx::OscMessage, kvx::OscBundle, ConsoleReport>;

    static void* flushFromHost(ReportQueue* queue);
    void submit(Report&& report);
    void deliver(Report const& report);

    t_object* const owner;
    t_qelem* qelem;
    std::atomic<bool> closed{false};
    std::mutex lock;
    std::deque<Report> waiting;
};

} // namespace maxmsp
