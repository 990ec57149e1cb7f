#pragma once

#include "maxhost/Events.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace maxhost {

class Session;

// One object created from a box text, as a test sees it: send it messages
// (from any thread), read what its outlets sent and the samples of its
// signal outlets, and set up its patch cords for DSP.
class Box {
public:
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    t_object* object() const { return x; }
    std::uint64_t id() const { return objectId; }
    const std::string& className() const { return name; }
    const std::string& text() const { return boxText; }

    int outletCount() const;
    // The outlet's type ("signal", "multichannelsignal", "long" ...), empty for any message.
    std::string outletType(int outlet) const;

    // A message as a message box holds it: "5" is an int, "1 2" a list,
    // "/open a.wav" the message "/open" with one symbol. Throws HostError for
    // a malformed text. Delivered on the calling thread.
    void send(std::string_view message);
    void send(t_symbol* selector, std::vector<t_atom> atoms);
    // The selector and arguments of such a message text; throws HostError.
    static std::pair<t_symbol*, std::vector<t_atom>> parseMessage(std::string_view message);
    // "FullPacket" with the packet's length and address, valid during the call.
    void sendFullPacket(const std::vector<unsigned char>& packet);
    // The assistance text of an inlet (kind 1) or outlet (kind 2).
    std::string assist(long kind, long index);

    // Every message the object sent, or without Settings::keepEvents those
    // the session has not taken yet.
    std::vector<OutletEvent> events() const;
    std::vector<OutletEvent> eventsAt(int outlet) const;
    // The texts of eventsAt(outlet), in order.
    std::vector<std::string> messagesAt(int outlet) const;

    // Every sample a signal outlet's channel produced since DSP started.
    const std::vector<double>& signal(int outlet, int channel = 0) const;
    int signalChannels(int outlet) const;

    // Patch cords as DSP sees them: channels arriving at a signal inlet
    // (0: unconnected, the default), whether a signal outlet is connected
    // (the default). They take effect at the next DSP start.
    void connectInlet(int inlet, long channels);
    void connectOutlet(int outlet, bool connected);

private:
    friend class Session;
    Box(Session& session, t_object* x, std::string className, std::string text);

    Session& session;
    t_object* x;
    std::uint64_t objectId;
    std::string name;
    std::string boxText;
    std::map<std::pair<int, int>, std::vector<double>> signals;
};

} // namespace maxhost
