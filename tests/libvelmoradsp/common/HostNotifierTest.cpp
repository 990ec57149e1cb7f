/*
 * Checks how HostNotifier keeps its listeners and passes each notification on: registration
 * ignores null and repeats, delivery follows registration order, a list of lines is sent as one
 * notification per line, and a listener that throws ends the delivery.
 */
#include "common/HostNotifier.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using kvx::HostNotifier;
using kvx::String;
using Notification = HostNotifier::Notification;

namespace {

// One delivered notification, tagged with the name of the listener that received it.
struct Received {
    std::string listener;
    Notification kind;
    std::string text;
};

// Appends each notification it gets to a shared log, which must outlive the recorder.
class Recorder : public HostNotifier::Listener {
public:
    Recorder(std::string name, std::vector<Received>& log) : name(std::move(name)), log(log) {}
    void Post(HostNotifier const&, Notification const& kind, String const& text) override
    {
        log.push_back({name, kind, text.ToStdString()});
    }

private:
    std::string name;
    std::vector<Received>& log;
};

// Throws on every notification.
class Thrower : public HostNotifier::Listener {
public:
    void Post(HostNotifier const&, Notification const&, String const&) override { throw std::runtime_error("no"); }
};

std::vector<std::string> whoReceived(std::vector<Received> const& log)
{
    std::vector<std::string> names;
    for (auto const& r : log)
        names.push_back(r.listener);
    return names;
}

} // namespace

TEST(HostNotifier, ListenersRegisterOnceAndHearInOrder)
{
    std::vector<Received> log;
    Recorder a("A", log), b("B", log), c("C", log);
    HostNotifier notifier;
    notifier.AddHostListener(&a);
    notifier.AddHostListener(&b);
    notifier.AddHostListener(&c);
    // Adding a listener that is already registered, or a null one, changes nothing, so the count
    // stays at 3.
    notifier.AddHostListener(&a);
    notifier.AddHostListener(nullptr);
    EXPECT_EQ(notifier.GetNumListeners(), 3u);

    notifier.RemoveHostListener(&b);
    // Removing null, or a listener that was never added, does nothing.
    notifier.RemoveHostListener(nullptr);
    Recorder stranger("X", log);
    notifier.RemoveHostListener(&stranger);
    notifier.SendWarning("careful");
    EXPECT_EQ(whoReceived(log), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(log[0].kind, Notification::warning);
    EXPECT_EQ(log[0].text, "careful");

    // Added twice, removed once: gone.
    notifier.RemoveHostListener(&a);
    log.clear();
    notifier.SendError("e");
    EXPECT_EQ(whoReceived(log), (std::vector<std::string>{"C"}));
}

TEST(HostNotifier, KindsAndLines)
{
    std::vector<Received> log;
    Recorder r("R", log);
    HostNotifier notifier;
    // With no listener the message goes nowhere and nothing fails.
    notifier.SendMessage("nobody listens");
    notifier.AddHostListener(&r);
    notifier.SendMessage(kvx::StringArray::FromCArray({"one", "two", "three"}));
    notifier.SendMessage(kvx::StringArray());
    notifier.SendError("bad");
    notifier.Send(Notification::bugReport, "bug");
    // The three lines give three messages and the empty array gives none, so there are five
    // entries in all.
    ASSERT_EQ(log.size(), 5u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(log[i].kind, Notification::message);
    EXPECT_EQ(log[1].text, "two");
    EXPECT_EQ(log[3].kind, Notification::error);
    // The bug report kind has the value 3.
    EXPECT_EQ(static_cast<int>(log[4].kind), 3);
}

TEST(HostNotifier, AThrowingListenerStopsTheNotification)
{
    std::vector<Received> log;
    Thrower thrower;
    Recorder later("L", log);
    HostNotifier notifier;
    notifier.AddHostListener(&thrower);
    notifier.AddHostListener(&later);
    EXPECT_THROW(notifier.SendMessage("x"), std::runtime_error);
    // The throw leaves Send before the listener registered after the thrower hears anything.
    EXPECT_TRUE(log.empty());
}
